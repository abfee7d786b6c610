// SPDX-License-Identifier: MIT
#include "tests/support/CliRun.h"

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {

// Runs the CLI synchronously and reports failure through the result: exitCode stays -1 unless the
// process exits by itself.
CliResult RunCli(const QStringList& args, const CliRunOptions& options) {
  CliResult result;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : options.env) {
    // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
    const qsizetype equals = entry.indexOf(u'=');
    if (equals < 0)
      env.remove(entry);
    else
      env.insert(entry.left(equals), entry.mid(equals + 1));
  }
  QProcess cli;
  cli.setProcessEnvironment(env);
  if (!options.workingDirectory.isEmpty()) cli.setWorkingDirectory(options.workingDirectory);
  const QString program = QString::fromStdString(BinPath("sonvelle-cli"));
  if (options.runAs.isEmpty())
    cli.start(program, args);
  else
    cli.start(options.runAs.first(), options.runAs.mid(1) + QStringList{program} + args);
  // With runAs set, this only proves that the wrapper program started, not the CLI behind it.
  if (!cli.waitForStarted(10000)) {
    result.err = "[did not start: " + cli.errorString().toUtf8() + "]";
    return result;
  }
  cli.write(options.input);
  // Closing takes effect after the buffered input is written; a CLI that reads to end of input
  // would otherwise wait until the timeout.
  cli.closeWriteChannel();
  const bool ended = cli.waitForFinished(options.timeoutMs);
  if (!ended) {
    cli.kill();
    cli.waitForFinished(5000);
  }
  // Read after a kill too, so partial output is kept.
  result.out = cli.readAllStandardOutput();
  result.err = cli.readAllStandardError();
  if (!ended)
    result.err += "\n[killed: did not end in time]";
  else if (cli.exitStatus() == QProcess::NormalExit)
    result.exitCode = cli.exitCode();
  return result;
}

}  // namespace sonvelle::test
