// SPDX-License-Identifier: MIT
// Stores that cannot be written: a dangling link, a link loop, a file its owner made
// read-only, a FIFO in the file's place, a folder others may write to, a lock another
// user planted. Every write and the receive time-out's process hold fail at once with a
// text that names the path and the cause, and nothing on disk changes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <functional>

#include "platform/receive_timeout.h"
#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

namespace reg = platform::registry;

QByteArray FaultNative(const QString& path) { return QFile::encodeName(path); }

// What a test can see of the store's path: link text, file bytes and mode.
QByteArray Footprint(const QString& path) {
  struct stat info;
  if (::lstat(FaultNative(path).constData(), &info) != 0) return "<missing>";
  // Opening a FIFO to look at it would wait for a writer.
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISLNK(info.st_mode)) {
    char text[4096];
    const ssize_t n = ::readlink(FaultNative(path).constData(), text, sizeof text);
    return "link " + QByteArray(text, n < 0 ? 0 : n);
  }
  QFile f(path);
  return QByteArray::number(info.st_mode & 0777, 8) + " " +
         (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
}

long SetDword(const QString& keyPath, const QString& name, uint32_t value) {
  reg::HKey key = nullptr;
  const long opened = reg::RegCreateKey(reg::CurrentUser(), keyPath, &key);
  if (opened != reg::ErrorSuccess) return opened;
  const long rc = reg::RegSetValueEx(key, name, reg::RegDword,
                                     reinterpret_cast<const uint8_t*>(&value), sizeof value);
  reg::RegCloseKey(key);
  return rc;
}

struct Fault {
  const char* label;
  std::function<void(const PrivateRegistry&)> make;
  long code;
  const char* cause;  // a part of the text that says why
};

const Fault kFaults[] = {
    {"dangling link",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::symlink("gone/registry", FaultNative(r.path()).constData()), 0);
     },
     reg::ErrorCantResolveFilename, "is a symbolic link to nothing"},
    {"link loop",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::symlink("registry", FaultNative(r.path()).constData()), 0);
     },
     reg::ErrorCantResolveFilename, "is a loop of symbolic links"},
    {"read-only file",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(SetDword(QStringLiteral("Software\\Kept"), QStringLiteral("v"), 7), 0);
       ASSERT_EQ(::chmod(FaultNative(r.path()).constData(), 0400), 0);
     },
     reg::ErrorAccessDenied, "is read-only"},
    {"FIFO in the store's place",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::mkfifo(FaultNative(r.path()).constData(), 0600), 0);
     },
     reg::ErrorAccessDenied, "is a FIFO (named pipe), not a regular file"},
    {"link to a FIFO",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::mkfifo(FaultNative(r.folder() + QStringLiteral("/pipe")).constData(), 0600), 0);
       ASSERT_EQ(::symlink("pipe", FaultNative(r.path()).constData()), 0);
     },
     reg::ErrorAccessDenied, "is a FIFO (named pipe), not a regular file"},
    {"folder others may write to",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::chmod(FaultNative(r.folder()).constData(), 0777), 0);
     },
     reg::ErrorAccessDenied, "may be changed by other users (mode 0777, not sticky)"},
    {"lock planted as a link",
     [](const PrivateRegistry& r) {
       ASSERT_EQ(::symlink(FaultNative(r.folder() + QStringLiteral("/victim")).constData(),
                           FaultNative(r.path() + QStringLiteral(".lock")).constData()),
                 0);
     },
     reg::ErrorAccessDenied, "is a symbolic link, which is never followed"},
    {"lock with a second name",
     [](const PrivateRegistry& r) {
       QFile other(r.folder() + QStringLiteral("/victim"));
       ASSERT_TRUE(other.open(QIODevice::WriteOnly));
       ASSERT_EQ(::link(FaultNative(other.fileName()).constData(),
                        FaultNative(r.path() + QStringLiteral(".lock")).constData()),
                 0);
     },
     reg::ErrorAccessDenied, "is not a plain file of this user"},
};

TEST(StoreFaultTest, WritesFailWithPathAndCauseAndChangeNothing) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.label);
    PrivateRegistry registry;
    f.make(registry);
    const QString lock = registry.path() + QStringLiteral(".lock");
    const QString victim = registry.folder() + QStringLiteral("/victim");
    const QByteArray before = Footprint(registry.path());
    const QByteArray lockBefore = Footprint(lock);
    const QByteArray victimBefore = Footprint(victim);

    EXPECT_EQ(SetDword(QStringLiteral("Software\\New"), QStringLiteral("n"), 1), f.code);
    const QString why = reg::LastStoreError();
    EXPECT_TRUE(why.contains(registry.path())) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(f.cause))) << why.toStdString();
    EXPECT_FALSE(why.contains(QLatin1String("code"))) << why.toStdString();

    const platform::receive_timeout::ProcessHold hold =
        platform::receive_timeout::HoldForProcess(30000000);
    EXPECT_FALSE(hold.Held());
    EXPECT_EQ(hold.Error(), f.code);
    EXPECT_TRUE(hold.ErrorText().contains(QLatin1String(f.cause)))
        << hold.ErrorText().toStdString();

    EXPECT_EQ(Footprint(registry.path()), before);
    EXPECT_EQ(Footprint(lock), lockBefore);
    EXPECT_EQ(Footprint(victim), victimBefore);
    ::chmod(FaultNative(registry.folder()).constData(), 0700);
  }
}

// Reading still works where it can, and a success leaves no stale text behind.
TEST(StoreFaultTest, AReadOnlyStoreIsStillReadAndTheTextClears) {
  PrivateRegistry registry;
  ASSERT_EQ(SetDword(QStringLiteral("Software\\Kept"), QStringLiteral("v"), 7), 0);
  ASSERT_EQ(::chmod(FaultNative(registry.path()).constData(), 0400), 0);
  ASSERT_NE(SetDword(QStringLiteral("Software\\Kept"), QStringLiteral("v"), 8), 0);
  ASSERT_FALSE(reg::LastStoreError().isEmpty());
  const RawStoredValue kept = ReadRawValue(QStringLiteral("Software\\Kept"), QStringLiteral("v"));
  EXPECT_EQ(kept, (RawStoredValue{reg::ErrorSuccess, reg::RegDword, QByteArray("\x07\0\0\0", 4)}));
  EXPECT_TRUE(reg::LastStoreError().isEmpty()) << reg::LastStoreError().toStdString();
  // Given back its write permission by its owner, the store takes writes again.
  ASSERT_EQ(::chmod(FaultNative(registry.path()).constData(), 0600), 0);
  EXPECT_EQ(SetDword(QStringLiteral("Software\\Kept"), QStringLiteral("v"), 8), 0);
}

}  // namespace
