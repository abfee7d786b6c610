// SPDX-License-Identifier: MIT
// The inventory file through the real sonvelle-cli in a hostile world: many adds at once,
// adds killed half-way, a full disk, a FIFO, a link to someone else's file, a planted lock and
// a folder others may write to. Each run changes the whole file or nothing and says why.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "tests/cli/stores/StoreRuns.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

CliResult RunWith(const QString& inventory, const QStringList& args) {
  CliRunOptions options;
  options.env = {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                 QStringLiteral("SONVELLE_INVENTORY_FILE=") + inventory};
  options.timeoutMs = 20000;  // a hang shows as a failure, not as a stuck suite
  return RunCli(args, options);
}

class CliInventoryStore : public testing::Test {
 protected:
  QString File() const { return m_dir.filePath(QStringLiteral("cameras.json")); }
  QStringList Env() const {
    return {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
            QStringLiteral("SONVELLE_INVENTORY_FILE=") + File()};
  }
  CliResult Run(const QStringList& args) const { return RunWith(File(), args); }
  // The hosts of the inventory, read by the CLI itself.
  std::set<QString> Hosts() const {
    const CliResult run = Run({"cameras", "export", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::set<QString> hosts;
    for (const QJsonValue& camera : QJsonDocument::fromJson(run.out).array())
      hosts.insert(camera.toObject()["host"].toString());
    return hosts;
  }

  QTemporaryDir m_dir;
};

TEST_F(CliInventoryStore, TwentyAddsAtOnceAreAllKept) {
  std::vector<QStringList> runs;
  for (int i = 1; i <= 20; ++i)
    runs.push_back({"cameras", "add", QStringLiteral("10.7.1.%1").arg(i), "--name",
                    QStringLiteral("c%1").arg(i)});
  const std::vector<CliResult> results = RunAllAtOnce(runs, Env());
  const std::set<QString> hosts = Hosts();
  for (int i = 1; i <= 20; ++i) {
    const CliResult& r = results[size_t(i - 1)];
    const QString host = QStringLiteral("10.7.1.%1").arg(i);
    EXPECT_EQ(r.exitCode, 0) << host.toStdString() << ": " << r.err.constData();
    EXPECT_EQ(hosts.count(host), 1u) << host.toStdString() << " was lost";
  }
  EXPECT_EQ(hosts.size(), 20u);
  EXPECT_EQ(Entries(m_dir.path()), (QStringList{"cameras.json", "cameras.json.lock"}));
}

TEST_F(CliInventoryStore, KilledAddsLeaveAWholeFileAndTheNextAddSweeps) {
  // Many cameras make each write long enough for kills to land inside it.
  QByteArray many = "{\"version\": 1, \"cameras\": [\n";
  for (int i = 0; i < 3000; ++i)
    many += QStringLiteral("%1{\"host\": \"10.6.%2.%3\", \"port\": 80, \"name\": \"m%4\"}")
                .arg(i == 0 ? "" : ",\n")
                .arg(i / 200)
                .arg(i % 200 + 1)
                .arg(i)
                .toLatin1();
  many += "\n]}\n";
  {
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(many);
  }
  const size_t start = Hosts().size();
  ASSERT_EQ(start, 3000u);
  std::mt19937 random(11);
  size_t before = start;
  for (int i = 1; i <= 20; ++i) {
    RunAndKill({"cameras", "add", QStringLiteral("10.8.2.%1").arg(i)}, Env(),
               int(random() % 80000));
    const size_t now = Hosts().size();  // the CLI reads it whole, or the export fails
    EXPECT_TRUE(now == before || now == before + 1) << "kill " << i << ": " << now;
    before = now;
  }
  const QString planted = QStringLiteral("cameras.json.tmp-%1-Abc123").arg(DeadPid());
  {
    QFile f(m_dir.filePath(planted));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"version\": 1, \"cam");
  }
  const CliResult last = Run({"cameras", "add", "10.8.3.1"});
  EXPECT_EQ(last.exitCode, 0) << last.err.constData();
  EXPECT_EQ(Entries(m_dir.path()), (QStringList{"cameras.json", "cameras.json.lock"}));
  EXPECT_EQ(Hosts().size(), before + 1);
}

TEST_F(CliInventoryStore, AFullDiskFailsTheAddByNameAndKeepsTheOldFile) {
  ASSERT_EQ(Run({"cameras", "add", "10.9.2.1", "--name", "Seed"}).exitCode, 0);
  const QByteArray seed = Bytes(File());
  const FullDiskRun run = RunOnFullDisk(QStringLiteral("cameras.json"), seed,
                                        "SONVELLE_INVENTORY_FILE", {"cameras", "add", "10.9.2.2"});
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  EXPECT_EQ(run.result.exitCode, 1) << run.result.err.constData();
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(run.result.err.contains("cameras.json cannot be written: No space left on device"))
      << run.result.err.constData();
  EXPECT_EQ(run.after, seed);
  EXPECT_EQ(run.entries, (QStringList{"cameras.json", "cameras.json.lock"}));
}

// A FIFO where the inventory should be: every command that reads it ends at once, naming it.
TEST_F(CliInventoryStore, AFifoIsRefusedAtOnceByEveryCommand) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(File()).constData(), 0600), 0);
  for (const QStringList& args :
       {QStringList{"cameras", "list"}, QStringList{"cameras", "export"},
        QStringList{"cameras", "add", "10.9.3.1"}, QStringList{"cameras", "remove", "name:X"},
        QStringList{"play", "--camera", "name:X", "--slot", "1"}}) {
    const CliResult run = Run(args);
    EXPECT_GT(run.exitCode, 0) << args.join(' ').toStdString() << ": " << run.err.constData();
    EXPECT_TRUE(run.err.contains(QFile::encodeName(File()) + " is a FIFO (named pipe)"))
        << run.err.constData();
  }
  EXPECT_EQ(Entries(m_dir.path()), QStringList{"cameras.json"});
}

// The inventory's name is a link to a file of the system's (here a stand-in with its own
// folder): that file and its folder are left exactly as they were; no lock appears beside it.
TEST_F(CliInventoryStore, ALinkToAnotherFileLeavesThatFileAndItsFolderAlone) {
  QTemporaryDir system;
  const QString database = system.filePath(QStringLiteral("passwd"));
  {
    QFile f(database);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root:x:0:0:root:/root:/bin/bash\n");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(system.path()).constData(), 0755), 0);
  ASSERT_EQ(
      ::symlink(QFile::encodeName(database).constData(), QFile::encodeName(File()).constData()), 0);
  for (const QStringList& args :
       {QStringList{"cameras", "list"}, QStringList{"cameras", "add", "10.9.4.1", "--name", "x"},
        QStringList{"cameras", "remove", "name:x"}}) {
    const CliResult run = Run(args);
    EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString() << ": " << run.err.constData();
    EXPECT_TRUE(run.err.contains("not JSON")) << run.err.constData();
  }
  EXPECT_EQ(Bytes(database), "root:x:0:0:root:/root:/bin/bash\n");
  EXPECT_EQ(Entries(system.path()), QStringList{"passwd"});
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(File()).constData(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Places another user could have prepared: refused by name, nothing created or changed.
TEST_F(CliInventoryStore, HostileFoldersAndLocksAreRefusedByName) {
  struct Case {
    const char* what;
    void (*make)(const QString& folder);
    const char* says;
  };
  const Case cases[] = {
      {"a folder everybody may write to",
       [](const QString& folder) {
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
       },
       "may be changed by other users (mode 0777, not sticky)"},
      {"a folder its group may write to",
       [](const QString& folder) {
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
       },
       "may be changed by other users (mode 0770, not sticky)"},
      {"a lock planted as a link",
       [](const QString& folder) {
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
         ASSERT_EQ(::symlink(QFile::encodeName(folder + "/victim").constData(),
                             QFile::encodeName(folder + "/cameras.json.lock").constData()),
                   0);
       },
       "cameras.json.lock is a symbolic link, which is never followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    c.make(dir.path());
    const QString file = dir.filePath(QStringLiteral("cameras.json"));
    const QStringList before = Entries(dir.path());
    const bool lockCase = QByteArray(c.what).contains("lock");
    for (const QStringList& args :
         {QStringList{"cameras", "add", "10.9.5.1"}, QStringList{"cameras", "list"}}) {
      if (lockCase && args[1] == "list") continue;  // a read takes no lock
      const CliResult run = RunWith(file, args);
      EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString() << run.err.constData();
      EXPECT_TRUE(run.err.contains(QFile::encodeName(dir.path()))) << run.err.constData();
      EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    EXPECT_EQ(Entries(dir.path()), before);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
  }
}

}  // namespace
}  // namespace sonvelle::test
