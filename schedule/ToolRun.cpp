// SPDX-License-Identifier: MIT
#include "schedule/ToolRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace schedule {

// Tests run in the order a run can fail, since a program that never started has no exit code or
// output. Standard output serves as the reason only when standard error is blank.
QString ToolRun::Failure(const QString& program, const QStringList& args) const {
  const QString command = (program + u' ' + args.join(u' ')).trimmed();
  if (!started) return QStringLiteral("%1: could not be started").arg(command);
  if (timedOut) return QStringLiteral("%1: gave no answer in time").arg(command);
  QString why = QString::fromUtf8(err).trimmed().section(u'\n', 0, 0);
  if (why.isEmpty()) why = QString::fromUtf8(out).trimmed().section(u'\n', 0, 0);
  return QStringLiteral("%1: ended with status %2%3")
      .arg(command)
      .arg(exitCode)
      .arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
}

ToolRun RunTool(const QString& program, const QStringList& args, int timeLimitMs) {
  ToolRun run;
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(timeLimitMs)) {
    // A name with a slash is looked up as a path, any other in PATH. A program that exists but
    // cannot be started leaves missing false.
    run.missing = program.contains(u'/') ? !QFileInfo::exists(program)
                                         : QStandardPaths::findExecutable(program).isEmpty();
    return run;
  }
  run.started = true;
  // This wait gets the full limit again, apart from the one for starting. After a kill, up to
  // another second is allowed for the process to end; a crash keeps exitCode at -1.
  if (!process.waitForFinished(timeLimitMs)) {
    run.timedOut = true;
    process.kill();
    process.waitForFinished(1000);
  } else if (process.exitStatus() == QProcess::NormalExit) {
    run.exitCode = process.exitCode();
  }
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

}  // namespace schedule
