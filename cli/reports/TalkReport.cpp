// SPDX-License-Identifier: MIT
#include "cli/reports/TalkReport.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/reports/JsonLine.h"
#include "cli/reports/Messages.h"
#include "cli/running/SignalWatch.h"
#include "fleet/ShownText.h"

// Reports the end of each camera's talk as it happens, one line per camera on standard output, as
// JSON or for a person, and sums up the whole job at the end. OnEnded turns an outcome into a row,
// prints it and keeps it; Finish, called when the talks are over, counts the kept rows. The mutex
// guards the rows and keeps printed lines whole when outcomes arrive from several threads. The
// signal watch is asked anew each time, as a signal may come midway.
QByteArray TalkJsonLine(const CameraOutcome& row, const StreamCamera& camera,
                        const talk::TalkOutcome& outcome) {
  QJsonObject object{
      {"camera", row.name},
      {"url", camera.url},
      {"reached", "live"},
      {"format",
       outcome.format.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(outcome.format))},
      {"status", row.status},
      {"packets", static_cast<qint64>(outcome.packets)},
      {"bytes", static_cast<qint64>(row.bytes)},
      {"soundMs", static_cast<qint64>(outcome.soundMs)},
      {"ms", static_cast<qint64>(row.ms)},
      {"error", row.error.isEmpty() ? QJsonValue() : QJsonValue(row.error)}};
  // The key is left out when no MAC is known, unlike format and error, which are then null.
  if (!row.mac.isEmpty()) object.insert(QStringLiteral("mac"), row.mac);
  return JsonLine(object);
}

QString TalkHumanLine(const CameraOutcome& row, const char* signalName) {
  QString detail = row.detail;
  // The signal's name takes the place of the first 7 characters, the length of "stopped", so the
  // detail of a stopped row has to begin with that word. Without a signal the detail stays as it
  // is.
  if (row.end == CameraOutcome::End::Stopped && signalName != nullptr)
    detail.replace(0, 7, QStringLiteral("stopped by %1").arg(QString::fromLatin1(signalName)));
  return ShownText(row.name) + QStringLiteral(": ") + detail;
}

TalkReport::TalkReport(const CommandDescriptor& command, std::vector<StreamCamera> cameras,
                       bool json, QString done, const SignalWatch& watch)
    : m_command(command),
      m_cameras(std::move(cameras)),
      m_json(json),
      m_done(std::move(done)),
      m_began(std::chrono::steady_clock::now()),
      m_watch(watch) {}

void TalkReport::OnEnded(const talk::TalkOutcome& outcome) {
  // The index picks the camera below, so an outcome with one outside the list is dropped. The
  // negative test comes first because the cast to size_t would turn -1 into a huge number.
  if (outcome.index < 0 || size_t(outcome.index) >= m_cameras.size()) return;
  const StreamCamera& camera = m_cameras[size_t(outcome.index)];
  // The row is built before the lock is taken, which then covers only storing and printing.
  const CameraOutcome row = TalkRow(outcome.index, camera, outcome, m_done);
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_ended.push_back(row);
  if (m_json)
    std::printf("%s\n", TalkJsonLine(row, camera, outcome).constData());
  else
    std::printf("%s\n", TalkHumanLine(row, m_watch.Signal() != 0 ? m_watch.SignalName() : nullptr)
                            .toLocal8Bit()
                            .constData());
  std::fflush(stdout);
}

int TalkReport::Finish() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  const char* signalName = m_watch.Signal() != 0 ? m_watch.SignalName() : nullptr;
  int succeeded = 0;
  int stopped = 0;
  for (const CameraOutcome& row : m_ended) {
    succeeded += row.end == CameraOutcome::End::Succeeded ? 1 : 0;
    stopped += row.end == CameraOutcome::End::Stopped ? 1 : 0;
  }
  // Whatever neither succeeded nor was stopped counts as failed: of 5 ended rows with 3 successes
  // and 1 stopped, 1 is left.
  const int failed = int(m_ended.size()) - succeeded - stopped;
  QString total = QStringLiteral("%1 stream camera(s): %2 %3, %4 failed")
                      .arg(m_cameras.size())
                      .arg(succeeded)
                      .arg(m_done)
                      .arg(failed);
  if (signalName != nullptr)
    total += QStringLiteral(", %1 stopped by %2").arg(stopped).arg(QString::fromLatin1(signalName));
  total +=
      QStringLiteral(" in %1 s")
          .arg(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_began).count(), 0,
               'f', 1);
  // The total and the failed rows go to standard error, so standard output holds nothing but the
  // rows printed by OnEnded.
  SayToUser(m_command, total);
  for (const CameraOutcome& row : m_ended)
    if (row.end == CameraOutcome::End::Failed)
      std::fprintf(stderr, "  %s\n", TalkHumanLine(row, signalName).toLocal8Bit().constData());
  // Counted from the cameras asked for, not the rows that ended, so stopped cameras and those that
  // never reported count too. With 5 cameras and 3 successes it is 2; 0 means that all succeeded.
  return int(m_cameras.size()) - succeeded;
}
