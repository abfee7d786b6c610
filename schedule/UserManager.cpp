// SPDX-License-Identifier: MIT
#include "schedule/UserManager.h"

#include <pwd.h>
#include <unistd.h>

#include "schedule/ToolRun.h"
#include "schedule/UnitText.h"

namespace schedule {

namespace {

// The answers of is-system-running that mean a manager is there to talk to.
constexpr const char16_t* kLiveStates[] = {u"initializing", u"starting",    u"running",
                                           u"degraded",     u"maintenance", u"stopping"};

// A uid without a passwd entry, as in some containers, gives the number instead, which loginctl
// takes as well.
QString UserName() {
  if (const passwd* entry = getpwuid(getuid())) return QString::fromLocal8Bit(entry->pw_name);
  return QString::number(getuid());
}

}  // namespace

UserManager::UserManager(const QString& program, int timeLimitMs)
    : m_program(program), m_timeLimitMs(timeLimitMs) {
  // The order is argument, environment variable, default. A variable that is set but empty falls
  // through to systemctl like an unset one.
  if (m_program.isEmpty()) m_program = qEnvironmentVariable("SONVELLE_SYSTEMCTL");
  if (m_program.isEmpty()) m_program = QStringLiteral("systemctl");
}

bool UserManager::IsRunning() const {
  const ToolRun run = RunTool(
      m_program, {QStringLiteral("--user"), QStringLiteral("is-system-running")}, m_timeLimitMs);
  // The exit code is left out of the decision on purpose: systemctl exits non-zero for states such
  // as degraded, where a manager does answer.
  if (!run.started || run.timedOut) return false;
  // Just the first line counts, without its line end, so "running\n" compares equal to "running".
  const QString state = QString::fromUtf8(run.out).trimmed().section(u'\n', 0, 0);
  for (const char16_t* live : kLiveStates) {
    if (state == live) return true;
  }
  return false;
}

ScheduleStatus UserManager::Call(const QStringList& args) const {
  QString answer;
  return Ask(args, &answer);
}

// The answer is filled before success is judged, so the caller has the output of a failed call
// too. The pointer must not be null.
ScheduleStatus UserManager::Ask(const QStringList& args, QString* answer) const {
  const QStringList all = QStringList{QStringLiteral("--user")} + args;
  const ToolRun run = RunTool(m_program, all, m_timeLimitMs);
  *answer = QString::fromUtf8(run.out);
  if (run.Succeeded()) return {};
  return ScheduleStatus::Fail(ScheduleError::ToolFailed, run.Failure(m_program, all));
}

// Returns two separate commands, the first chaining the reload and the enabling so that the second
// half runs only if the reload worked.
QStringList EnableCommands(const QString& name) {
  return {QStringLiteral("systemctl --user daemon-reload && systemctl --user enable --now %1")
              .arg(TimerFileName(name)),
          QStringLiteral("loginctl enable-linger %1").arg(UserName())};
}

}  // namespace schedule
