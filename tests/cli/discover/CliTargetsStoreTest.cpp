// SPDX-License-Identifier: MIT
// The settings store through the real sonvelle-cli targets command in a hostile world: many
// writers at once, writers killed half-way, a full disk, a FIFO, a link and a lock planted by
// someone else, a folder others may write to. Each run changes the whole list or nothing, and
// a failure says why with the file's name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <set>

#include "tests/cli/stores/StoreRuns.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

class CliTargetsStore : public testing::Test {
 protected:
  QString Store() const { return m_dir.filePath(QStringLiteral("registry")); }
  QStringList Env() const {
    return {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
            QStringLiteral("SONVELLE_REGISTRY_FILE=") + Store()};
  }
  CliResult Run(const QStringList& args) const {
    CliRunOptions options;
    options.env = Env();
    options.timeoutMs = 20000;  // a hang shows as a failure, not as a stuck suite
    return RunCli(args, options);
  }
  std::set<QString> Listed() const {
    const CliResult run = Run({"targets", "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::set<QString> listed;
    for (const QByteArray& line : run.out.split('\n'))
      if (!line.isEmpty()) listed.insert(QString::fromLatin1(line));
    return listed;
  }
  QByteArray Bytes(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir m_dir;
};

TEST_F(CliTargetsStore, TwentyAddsAtOnceAreAllListed) {
  std::vector<QStringList> runs;
  for (int i = 1; i <= 20; ++i)
    runs.push_back({"targets", "add", QStringLiteral("10.7.0.%1").arg(i)});
  const std::vector<CliResult> results = RunAllAtOnce(runs, Env());
  const std::set<QString> listed = Listed();
  for (int i = 1; i <= 20; ++i) {
    const CliResult& r = results[size_t(i - 1)];
    const QString target = QStringLiteral("10.7.0.%1").arg(i);
    EXPECT_EQ(r.exitCode, 0) << target.toStdString() << ": " << r.err.constData();
    EXPECT_EQ(r.out, "added " + target.toLatin1() + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listed.count(target), 1u) << target.toStdString() << " printed added but is lost";
  }
  EXPECT_EQ(listed.size(), 20u);
  EXPECT_EQ(Leftovers(m_dir.path(), QStringLiteral("registry")), QStringList());
}

// Kills land anywhere in a write (the store carries a large value so that writes take a
// while); after each the store is the old or the new one whole, and the next writer removes
// whatever copies the killed ones left.
TEST_F(CliTargetsStore, KilledWritersLeaveAWholeStoreAndTheNextWriterSweeps) {
  const QByteArray big = "value Other big 3 " + QByteArray(1 << 20, 'a').toHex() + "\n";
  {
    QFile f(Store());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SONVELLE-REGISTRY 1\nkey Other\n" + big + "end\n");
  }
  std::mt19937 random(7);
  std::set<QString> before = Listed();
  for (int i = 1; i <= 30; ++i) {
    RunAndKill({"targets", "add", QStringLiteral("10.8.0.%1").arg(i)}, Env(),
               int(random() % 60000));
    const QByteArray stored = Bytes(Store());
    ASSERT_TRUE(stored.startsWith("SONVELLE-REGISTRY 1\n")) << "kill " << i;
    ASSERT_TRUE(stored.endsWith("end\n")) << "kill " << i;
    ASSERT_TRUE(stored.contains(big)) << "kill " << i;
    const std::set<QString> now = Listed();
    // Only the killed run's target can have come in, and nothing that was there went away.
    for (const QString& t : before) EXPECT_EQ(now.count(t), 1u) << t.toStdString();
    EXPECT_LE(now.size(), before.size() + 1);
    before = now;
  }
  // One certain leftover of a writer that is gone, beside those the kills may have left.
  const QString planted = QStringLiteral("registry.tmp-%1-Abc123").arg(DeadPid());
  {
    QFile f(m_dir.filePath(planted));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half a store");
  }
  const CliResult last = Run({"targets", "add", "10.8.1.1"});
  EXPECT_EQ(last.exitCode, 0) << last.err.constData();
  EXPECT_EQ(last.out, "added 10.8.1.1\n");
  EXPECT_EQ(Leftovers(m_dir.path(), QStringLiteral("registry")), QStringList());
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"registry", "registry.lock"}));
  EXPECT_TRUE(Bytes(Store()).contains(big));
  EXPECT_EQ(Listed().count(QStringLiteral("10.8.1.1")), 1u);
}

TEST_F(CliTargetsStore, AFullDiskFailsTheAddByNameAndKeepsTheOldStore) {
  ASSERT_EQ(Run({"targets", "add", "10.9.0.1"}).exitCode, 0);
  const QByteArray seed = Bytes(Store());
  const FullDiskRun run = RunOnFullDisk(QStringLiteral("registry"), seed, "SONVELLE_REGISTRY_FILE",
                                        {"targets", "add", "10.9.0.2"});
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  EXPECT_EQ(run.result.exitCode, 1) << run.result.err.constData();
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(run.result.err.contains("registry cannot be written: No space left on device"))
      << run.result.err.constData();
  EXPECT_FALSE(run.result.err.contains("code")) << run.result.err.constData();
  EXPECT_EQ(run.after, seed);
  EXPECT_EQ(run.entries, (QStringList{"registry", "registry.lock"}));
}

// Places another user could have prepared: each fails at once, names the file, creates
// nothing and leaves what was there as it was.
TEST_F(CliTargetsStore, HostilePlacesAreRefusedByNameAndChangeNothing) {
  struct Case {
    const char* what;
    void (*make)(const QString& folder);
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO in the store's place",
       [](const QString& folder) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/registry").constData(), 0600), 0);
       },
       "registry is a FIFO (named pipe), not a regular file"},
      {"a folder everybody may write to",
       [](const QString& folder) {
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
       },
       "may be changed by other users (mode 0777, not sticky)"},
      {"a lock planted as a link",
       [](const QString& folder) {
         ASSERT_EQ(::symlink(QFile::encodeName(folder + "/victim").constData(),
                             QFile::encodeName(folder + "/registry.lock").constData()),
                   0);
       },
       "registry.lock is a symbolic link, which is never followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    c.make(dir.path());
    const QStringList before =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QStringList& args :
         {QStringList{"targets", "list"}, QStringList{"targets", "add", "10.9.1.1"},
          QStringList{"targets", "remove", "10.9.1.1"}}) {
      CliRunOptions options;
      options.env = {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                     QStringLiteral("SONVELLE_REGISTRY_FILE=") + dir.filePath("registry")};
      options.timeoutMs = 20000;
      const CliResult run = RunCli(args, options);
      EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString() << run.err.constData();
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.contains(QFile::encodeName(dir.path()))) << run.err.constData();
      EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              before);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
  }
}

}  // namespace
}  // namespace sonvelle::test
