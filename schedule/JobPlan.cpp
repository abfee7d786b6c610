// SPDX-License-Identifier: MIT
#include "schedule/JobPlan.h"

namespace schedule {

namespace {

// Room for the requests themselves on top of any wait: a slow fleet of cameras, or
// speech made and uploaded to each camera before it plays.
constexpr int kPlayRequestsSeconds = 5 * 60;
constexpr int kAnnounceSeconds = 15 * 60;

}  // namespace

JobPlan PlanJob(const Schedule& schedule, const QString& cliProgram) {
  JobPlan plan;
  plan.condition = {cliProgram,
                    QStringLiteral("schedule"),
                    QStringLiteral("due"),
                    QStringLiteral("--at"),
                    schedule.calendar,
                    QStringLiteral("--catch-up"),
                    QString::number(schedule.catchUpSeconds)};
  plan.environment = schedule.environment;
  if (const auto* play = std::get_if<PlayAction>(&schedule.action)) {
    plan.steps.append(QStringList{cliProgram, QStringLiteral("play")}
                      << schedule.cameras << QStringLiteral("--slot")
                      << QString::number(play->slot));
    if (play->stopAfterSeconds > 0) {
      plan.steps.append(
          {QString::fromUtf16(kSleepProgram), QString::number(play->stopAfterSeconds)});
      plan.closing.append(QStringList{cliProgram, QStringLiteral("schedule"),
                                      QStringLiteral("closing"), QStringLiteral("--"), cliProgram,
                                      QStringLiteral("stop")}
                          << schedule.cameras);
    }
    return plan;
  }
  const auto& announce = std::get<AnnounceAction>(schedule.action);
  QStringList words = QStringList{cliProgram, QStringLiteral("announce")} << schedule.cameras;
  if (!announce.voice.isEmpty()) words << QStringLiteral("--voice") << announce.voice;
  if (announce.chime) words << QStringLiteral("--chime");
  if (announce.repeat != 1) words << QStringLiteral("--repeat") << QString::number(announce.repeat);
  if (announce.slot != 0) words << QStringLiteral("--slot") << QString::number(announce.slot);
  // The text may start with '-'; after "--" it is never read as an option.
  words << QStringLiteral("--") << announce.text;
  plan.steps.append(words);
  return plan;
}

int StepsTimeLimitSeconds(const ScheduleAction& action) {
  if (const auto* play = std::get_if<PlayAction>(&action)) {
    return play->stopAfterSeconds + kPlayRequestsSeconds;
  }
  return kAnnounceSeconds;
}

}  // namespace schedule
