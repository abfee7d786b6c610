// SPDX-License-Identifier: MIT
// schedule add on a file system that is full: a real tmpfs, small and filled to the last page,
// mounted in a private mount namespace (so it needs root; CI runs as root). Nothing is
// published half-written: the command fails naming the file and the cause, an existing
// schedule's units stay byte for byte, and list and remove still know it once space is back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstdlib>

#include "tests/cli/schedule/ScheduleCli.h"

namespace {

using sonvelle::test::Args;
using sonvelle::test::CliResult;
using sonvelle::test::CliScheduleTest;
using sonvelle::test::FakeSystemctl;
using sonvelle::test::FileBytes;

constexpr const char* kInside = "SONVELLE_TEST_PRIVATE_MOUNTS";

// Writes a file until the file system says it is full; true when it did.
bool FillUp(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const QByteArray chunk(4096, 'f');
  int error = 0;
  while (error == 0) {
    if (::write(fd, chunk.constData(), size_t(chunk.size())) < 0) error = errno;
  }
  // The last partial page too, a byte at a time.
  while (::write(fd, "f", 1) == 1) {
  }
  ::close(fd);
  return error == ENOSPC;
}

TEST_F(CliScheduleTest, OnAFullDiskAddFailsAndLeavesTheOldUnitsAsTheyWere) {
  if (std::getenv(kInside) == nullptr) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs in a private namespace needs root";
    // The same test again, inside a mount namespace of its own, where it may mount.
    QProcess inner;
    inner.setProcessChannelMode(QProcess::MergedChannels);
    QStringList environment = QProcess::systemEnvironment();
    environment << QStringLiteral("%1=1").arg(QLatin1String(kInside));
    inner.setEnvironment(environment);
    inner.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                 QStringLiteral("private"), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 QStringLiteral("--gtest_filter=CliScheduleTest."
                                "OnAFullDiskAddFailsAndLeavesTheOldUnitsAsTheyWere")});
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QByteArray said = inner.readAll();
    // A root without a mount of its own (a chroot) has no private namespace to give.
    if (inner.exitCode() != 0 && said.startsWith("unshare:"))
      GTEST_SKIP() << "no private mount namespace here: " << said.trimmed().constData();
    EXPECT_EQ(inner.exitCode(), 0) << said.constData();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.constData();
    return;
  }

  const QString disk = m_dir.path() + QStringLiteral("/config");
  ASSERT_TRUE(QDir().mkpath(disk));
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k,mode=0700"),
            0)
      << std::strerror(errno);
  UseSystemctl({QStringLiteral("offline"), 0});
  const CliResult kept =
      Schedule(Args({"add", "kept", "--at", "daily", "--camera", "10.0.0.7", "--play", "1"}));
  ASSERT_EQ(kept.exitCode, 0) << kept.err.constData();
  const QString service = UnitFolder() + QStringLiteral("/sonvelle-kept.service");
  const QString timer = UnitFolder() + QStringLiteral("/sonvelle-kept.timer");
  const QByteArray serviceBefore = FileBytes(service);
  const QByteArray timerBefore = FileBytes(timer);
  ASSERT_FALSE(serviceBefore.isEmpty());
  ASSERT_FALSE(timerBefore.isEmpty());

  const QString filler = disk + QStringLiteral("/filler");
  ASSERT_TRUE(FillUp(filler));
  const struct {
    QStringList args;
    const char* file;
  } cases[] = {
      {Args({"add", "kept", "--at", "weekly", "--camera", "10.0.0.8", "--announce", "Closing",
             "--replace"}),
       "sonvelle-kept.service"},
      {Args({"add", "fresh", "--at", "daily", "--camera", "10.0.0.7", "--play", "2"}),
       "sonvelle-fresh.service"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const CliResult r = Schedule(c.args);
    EXPECT_NE(r.exitCode, 0) << r.out.constData();
    EXPECT_TRUE(
        r.err.contains(QByteArray(c.file) + " could not be written: No space left on device"))
        << r.err.constData();
    EXPECT_EQ(FileBytes(service), serviceBefore);
    EXPECT_EQ(FileBytes(timer), timerBefore);
    // No temporary file and no half of the new schedule is left behind.
    EXPECT_EQ(UnitEntries(), QStringList({"sonvelle-kept.service", "sonvelle-kept.timer"}));
  }

  ASSERT_TRUE(QFile::remove(filler));
  const CliResult listed = Schedule(Args({"list"}));
  EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
  EXPECT_TRUE(listed.out.contains("kept")) << listed.out.constData();
  const CliResult removed = Schedule(Args({"remove", "kept"}));
  EXPECT_EQ(removed.exitCode, 0) << removed.err.constData();
  EXPECT_EQ(UnitEntries(), QStringList());
  ::umount(QFile::encodeName(disk).constData());
}

}  // namespace
