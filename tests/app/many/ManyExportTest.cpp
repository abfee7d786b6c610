// SPDX-License-Identifier: MIT
// "Export report..." where the file cannot be written as asked: a full disk (a small tmpfs in
// a private mount namespace of the test's thread, which is the window's), a FIFO, a link. The
// old report stays whole or no file appears, and the message says why.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "tests/app/many/ManyPageSupport.h"

namespace testmany {
namespace {

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes the tmpfs away again, whatever the test's end.
struct Unmount {
  QByteArray where;
  ~Unmount() {
    if (!where.isEmpty()) ::umount2(where.constData(), MNT_DETACH);
  }
};

// A full tmpfs over folder, seen by this thread alone; empty, or why it cannot be had.
QString MountFullDisk(const QString& folder, const QByteArray& oldReport) {
  if (::geteuid() != 0) return QStringLiteral("a private mount namespace with a tmpfs takes root");
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return QStringLiteral("no private mount namespace here");
  const QByteArray where = QFile::encodeName(folder);
  if (::mount("sonvelle-full", where.constData(), "tmpfs", 0, "size=128k,mode=0700") != 0)
    return QStringLiteral("no tmpfs here");
  QFile report(folder + QStringLiteral("/report.csv"));
  if (!report.open(QIODevice::WriteOnly) || report.write(oldReport) != oldReport.size())
    return QStringLiteral("the old report cannot be put on the disk");
  report.close();
  QFile filler(folder + QStringLiteral("/.filler"));
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return QStringLiteral("no filler");
  const QByteArray block(4096, '\0');
  while (filler.write(block) == block.size()) {
  }
  return {};
}

TEST_F(ManyPageTest, ExportOnAFullDiskKeepsTheOldReportAndSaysWhy) {
  CamSimProcess sim({"--name", "Hall"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  const QString disk = m_dir.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkdir(disk));
  const QByteArray oldReport = "name,mac\nold,report\n";
  Unmount unmount{QFile::encodeName(disk)};
  if (const QString skipped = MountFullDisk(disk, oldReport); !skipped.isEmpty())
    GTEST_SKIP() << skipped.toStdString();
  const QString report = disk + QStringLiteral("/report.csv");
  const QString fresh = disk + QStringLiteral("/fresh.csv");
  for (const QString& path : {report, fresh}) {
    const QString expected = QStringLiteral(
                                 "The report could not be written to '%1': %1 cannot be written: "
                                 "No space left on device; it was left as it was")
                                 .arg(path);
    m_script->QueueFile(path);
    m_script->QueueAnswer(expected, IDOK);
    ClickPage(kExportButton);
    ASSERT_FALSE(Messages().isEmpty()) << path.toStdString();
    EXPECT_EQ(Messages().last(), expected);
  }
  EXPECT_EQ(Bytes(report), oldReport);
  EXPECT_EQ(Entries(disk), (QStringList{".filler", "report.csv"}));
}

TEST_F(ManyPageTest, ExportRefusesAFifoAtOnceAndWritesThroughALink) {
  CamSimProcess sim({"--name", "Hall"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  const QString fifo = m_dir.filePath(QStringLiteral("pipe.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString refused = QStringLiteral(
                              "The report could not be written to '%1': %1 is a FIFO (named "
                              "pipe), not a regular file; it was not opened and nothing was "
                              "changed")
                              .arg(fifo);
  m_script->QueueFile(fifo);
  m_script->QueueAnswer(refused, IDOK);
  ClickPage(kExportButton);
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_EQ(Messages().last(), refused);
  struct stat info {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A link the user chose is written through: the file it names gets the report, mode kept.
  const QString target = m_dir.filePath(QStringLiteral("kept.csv"));
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  const QString link = m_dir.filePath(QStringLiteral("link.csv"));
  ASSERT_EQ(::symlink("kept.csv", QFile::encodeName(link).constData()), 0);
  const qsizetype messages = Messages().size();
  m_script->QueueFile(link);
  ClickPage(kExportButton);
  EXPECT_EQ(Messages().size(), messages) << Messages().last().toStdString();
  EXPECT_TRUE(Bytes(target).startsWith("Name,")) << Bytes(target).constData();
  ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace testmany
