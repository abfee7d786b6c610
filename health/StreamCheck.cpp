// SPDX-License-Identifier: MIT
#include "health/StreamCheck.h"

#include <QDateTime>
#include <string>

#include "talk/RtspSession.h"
#include "talk/TalkCredentials.h"

namespace health {

namespace {

// The few words a state shows, as a slot camera's check gives them.
QString CauseOf(const talk::RtspSession& session) {
  // The order decides the wording: the status codes with a meaning of their own come before the
  // general test, or 551 would read "status 551".
  const int status = session.Status();
  if (status == 401 || status == 403) return QStringLiteral("wrong credentials");
  if (status == 551) return QStringLiteral("no talk track");
  const std::string& error = session.Error();
  // An exact match on the session's error wording, as the next test matches parts of it; if that
  // wording changes, the raw error text is shown instead.
  if (error == "connection refused") return QStringLiteral("refused");
  if (status == 0 && (error.find("not answered") != std::string::npos ||
                      error.find("not reached") != std::string::npos))
    return QStringLiteral("no answer");
  // Reached by the codes not named above, so 404 gives "status 404"; anything below 300 falls
  // through to the session's own error text.
  if (status >= 300) return QStringLiteral("status %1").arg(status);
  return QString::fromStdString(error);
}

}  // namespace

CheckedCamera CheckStreamCamera(const CheckTarget& target, int32_t timeLimitMs,
                                const std::atomic<bool>* cancel) {
  CheckedCamera row;
  row.target = target;
  row.outcome.camera = target.address;
  talk::TalkTarget talkTarget;
  talkTarget.url = target.streamUrl.toStdString();
  std::string why;
  // Started before the credentials are loaded, so the measured time includes reading them; a
  // steady clock keeps it right when the system time is changed.
  const auto started = std::chrono::steady_clock::now();
  if (!talk::LoadTalkCredentials(target.credentialsFile.toStdString(), &talkTarget.credentials,
                                 &why)) {
    // Ours to mend, not the camera's fault: said, but no check of the camera.
    row.outcome.end = CameraOutcome::End::Failed;
    row.outcome.error = QString::fromStdString(why);
    row.check = CheckResult{false, QStringLiteral("credentials unreadable")};
    row.at = QDateTime::currentDateTimeUtc();
    return row;
  }
  talk::RtspSession session(talkTarget, talk::Transport::Tcp, timeLimitMs, cancel);
  const bool ok = session.Describe();
  row.outcome.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
  row.at = QDateTime::currentDateTimeUtc();
  row.outcome.status = session.Status();
  // Any status counts as an answer, so a camera replying 401 has answered although its check
  // fails.
  row.outcome.answered = session.Status() != 0;
  // Success is tested before the cancel flag, so a description that completed still counts when
  // the cancel comes late.
  if (ok) {
    row.outcome.end = CameraOutcome::End::Succeeded;
    row.outcome.detail = QString::fromStdString("talk track " + session.Format().Name());
    row.check = CheckResult{true, {}};
    return row;
  }
  // With the flag set, any failure is taken as the cancel's doing, and row.check keeps its
  // default; the time and status are already filled in.
  if (cancel != nullptr && cancel->load()) {
    row.outcome.end = CameraOutcome::End::Stopped;
    return row;  // a cancelled check counts for nothing
  }
  row.outcome.end = CameraOutcome::End::Failed;
  row.outcome.error = QString::fromStdString(session.Error());
  row.check = CheckResult{false, CauseOf(session)};
  return row;
}

}  // namespace health
