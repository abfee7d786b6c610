/*
 * Runs the command line tool once as a child process, feeds it the given stdin and returns its
 * output with its exit code.
 */
#include "tests/cli_music/CliRun.h"

#include <QProcess>

#include "tests/support/CamSimProcess.h"

CliResult RunCli(const QStringList& args, const QByteArray& stdinBytes,
                 const QProcessEnvironment& env, int timeoutMs) {
  CliResult result;
  QProcess cli;
  cli.setProcessEnvironment(env);
  cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")), args);
  if (!cli.waitForStarted(10000)) return result;
  cli.write(stdinBytes);
  cli.closeWriteChannel();
  if (!cli.waitForFinished(timeoutMs)) {
    cli.kill();
    cli.waitForFinished(5000);
    return result;
  }
  result.out = cli.readAllStandardOutput();
  result.err = cli.readAllStandardError();
  // A crash is reported as -1 too, because exitCode() means nothing after an abnormal end.
  result.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  return result;
}
