// SPDX-License-Identifier: MIT
#include "tests/cli/stores/StoreRuns.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {

namespace {

QProcessEnvironment Environment(const QStringList& changes) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& change : changes) {
    const qsizetype eq = change.indexOf(u'=');
    if (eq < 0)
      env.remove(change);
    else
      env.insert(change.left(eq), change.mid(eq + 1));
  }
  return env;
}

QString Cli() { return QString::fromStdString(BinPath("sonvelle-cli")); }

// Everything happens on the tmpfs inside the namespace, so the script copies out what the
// test looks at; the filler fills the disk to the last page.
constexpr const char* kFullDiskScript = R"(set -u
disk=$1 out=$2 name=$3
shift 3
mount -t tmpfs -o size=256k,mode=0700 sonvelle-full "$disk" || exit 97
cp "$out/seed" "$disk/$name" || exit 96
dd if=/dev/zero of="$disk/.filler" bs=4096 2>/dev/null
"$@"
status=$?
cp "$disk/$name" "$out/after" 2>/dev/null
ls -A "$disk" > "$out/entries"
exit $status
)";

}  // namespace

std::vector<CliResult> RunAllAtOnce(const std::vector<QStringList>& runs, const QStringList& env) {
  std::vector<std::unique_ptr<QProcess>> processes;
  for (const QStringList& args : runs) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment(env));
    process->start(Cli(), args);
    processes.push_back(std::move(process));
  }
  std::vector<CliResult> results;
  for (auto& process : processes) {
    CliResult result;
    if (process->waitForStarted(10000) && process->waitForFinished(60000) &&
        process->exitStatus() == QProcess::NormalExit)
      result.exitCode = process->exitCode();
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    results.push_back(result);
  }
  return results;
}

void RunAndKill(const QStringList& args, const QStringList& env, int delayUs) {
  QProcess process;
  process.setProcessEnvironment(Environment(env));
  process.start(Cli(), args);
  if (!process.waitForStarted(10000)) return;
  ::usleep(useconds_t(delayUs));
  ::kill(pid_t(process.processId()), SIGKILL);
  process.waitForFinished(10000);
}

QStringList Leftovers(const QString& folder, const QString& fileName) {
  return QDir(folder).entryList({fileName + QStringLiteral(".tmp-*")},
                                QDir::AllEntries | QDir::Hidden | QDir::System);
}

qint64 DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

FullDiskRun RunOnFullDisk(const QString& fileName, const QByteArray& seed, const char* envName,
                          const QStringList& args) {
  FullDiskRun run;
  if (::geteuid() != 0) {
    run.skipped = QStringLiteral("a private mount namespace with a tmpfs takes root");
    return run;
  }
  QTemporaryDir out;
  const QString disk = out.filePath(QStringLiteral("disk"));
  QDir().mkdir(disk);
  QFile seedFile(out.filePath(QStringLiteral("seed")));
  if (!seedFile.open(QIODevice::WriteOnly) || seedFile.write(seed) != seed.size()) {
    run.skipped = QStringLiteral("the seed file cannot be written");
    return run;
  }
  seedFile.close();
  CliRunOptions options;
  options.env = {QString::fromLatin1(envName) + u'=' + disk + u'/' + fileName,
                 QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1")};
  options.runAs = {QStringLiteral("unshare"),
                   QStringLiteral("--mount"),
                   QStringLiteral("--propagation"),
                   QStringLiteral("private"),
                   QStringLiteral("sh"),
                   QStringLiteral("-c"),
                   QString::fromLatin1(kFullDiskScript),
                   QStringLiteral("sh"),
                   disk,
                   out.path(),
                   fileName};
  options.timeoutMs = 30000;
  run.result = RunCli(args, options);
  if (run.result.exitCode == 97 || run.result.err.startsWith("unshare:")) {
    run.skipped = QStringLiteral("no private mount namespace here: ") +
                  QString::fromLocal8Bit(run.result.err);
    return run;
  }
  QFile after(out.filePath(QStringLiteral("after")));
  if (after.open(QIODevice::ReadOnly)) run.after = after.readAll();
  QFile entries(out.filePath(QStringLiteral("entries")));
  if (entries.open(QIODevice::ReadOnly))
    for (const QByteArray& line : entries.readAll().split('\n'))
      if (!line.isEmpty() && line != ".filler") run.entries << QString::fromLocal8Bit(line);
  return run;
}

}  // namespace sonvelle::test
