// SPDX-License-Identifier: MIT
// The receive time-out lease: uploads that overlap, in one process or several,
// see the user's value as it was before the first of them and leave exactly
// that behind; holders whose process is gone are dropped by whoever opens the
// store next, and a PID that now belongs to another process does not hold it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>

#include <thread>
#include <vector>

#include "http/ReceiveTimeout.h"
#include "platform/receive_timeout.h"
#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

namespace reg = platform::registry;
constexpr uint32_t kUploadValue = 30000000;
const QString kLeaseKey = QStringLiteral("Software\\Sonvelle\\ReceiveTimeoutLease");

using Raw = RawStoredValue;

Raw UserSetting() {
  return ReadRawValue(QString::fromUtf16(http::kInternetSettingsKey),
                      QString::fromUtf16(http::kReceiveTimeoutValue));
}

void WriteValue(const QString& keyPath, const QString& name, uint32_t type,
                const QByteArray& data) {
  reg::HKey key = nullptr;
  ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(), keyPath, &key), reg::ErrorSuccess);
  ASSERT_EQ(reg::RegSetValueEx(key, name, type, reinterpret_cast<const uint8_t*>(data.constData()),
                               static_cast<uint32_t>(data.size())),
            reg::ErrorSuccess);
  reg::RegCloseKey(key);
}

QByteArray Dword(uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

Raw DwordValue(uint32_t v) { return {reg::ErrorSuccess, reg::RegDword, Dword(v)}; }

QByteArray StoreText(const PrivateRegistry& registry) {
  QFile f(registry.path());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two holders that overlap, A ending first: the old save/set/restore left the
// upload value behind, since B saved what A had set.
TEST(ReceiveTimeoutLease, OverlappingHoldersLeaveTheUsersValue) {
  const std::optional<Raw> befores[] = {
      DwordValue(45000),
      std::nullopt,
      Raw{reg::ErrorSuccess, reg::RegSz,
          QByteArray("6\0"
                     "0\0"
                     "0\0"
                     "0\0"
                     "0\0\0\0",
                     12)},
      Raw{reg::ErrorSuccess, reg::RegBinary, QByteArray()},
  };
  for (const std::optional<Raw>& before : befores) {
    SCOPED_TRACE(before ? before->data.toHex().toStdString() : std::string("absent"));
    PrivateRegistry registry;
    if (before)
      WriteValue(QString::fromUtf16(http::kInternetSettingsKey),
                 QString::fromUtf16(http::kReceiveTimeoutValue), before->type, before->data);
    const Raw expected = before ? *before : Raw{};

    const http::SavedReceiveTimeout a = http::SaveReceiveTimeout();
    ASSERT_EQ(http::SetReceiveTimeout(kUploadValue), 0);
    const http::SavedReceiveTimeout b = http::SaveReceiveTimeout();
    ASSERT_EQ(http::SetReceiveTimeout(kUploadValue), 0);
    for (const http::SavedReceiveTimeout* saved : {&a, &b}) {
      EXPECT_EQ(saved->state, before ? http::SavedReceiveTimeout::State::Stored
                                     : http::SavedReceiveTimeout::State::Absent);
      if (before) {
        EXPECT_EQ(saved->data, before->data);
      }
    }
    EXPECT_EQ(http::RestoreReceiveTimeout(a), 0);
    EXPECT_EQ(UserSetting(), DwordValue(kUploadValue)) << "B still uploads";
    EXPECT_EQ(http::RestoreReceiveTimeout(b), 0);
    EXPECT_EQ(UserSetting(), expected);
    EXPECT_FALSE(StoreText(registry).contains("Holder")) << StoreText(registry).constData();
  }
}

TEST(ReceiveTimeoutLease, ManyHoldersInOneProcess) {
  PrivateRegistry registry;
  ASSERT_EQ(http::SetReceiveTimeout(45000), 0);
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<http::SavedReceiveTimeout> saved(kThreads);
  for (int round = 0; round < 3; ++round) {
    threads.clear();
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&saved, i] {
        saved[i] = http::SaveReceiveTimeout();
        http::SetReceiveTimeout(kUploadValue);
        http::RestoreReceiveTimeout(saved[i]);
      });
    }
    for (std::thread& t : threads) t.join();
    for (const http::SavedReceiveTimeout& s : saved) {
      EXPECT_EQ(s.state, http::SavedReceiveTimeout::State::Stored);
      EXPECT_EQ(s.data, Dword(45000));
    }
    QStringList holders;
    for (const http::SavedReceiveTimeout& s : saved) holders << s.lease;
    holders.removeDuplicates();
    EXPECT_EQ(holders.size(), kThreads) << "each holder has an id of its own";
    EXPECT_EQ(UserSetting(), DwordValue(45000));
  }
}

// A holder record as a killed upload leaves it: the user's value saved, the
// upload value standing, the holder named by a process that no longer runs it.
void ForgeLease(const QString& holder) {
  WriteValue(QString::fromUtf16(http::kInternetSettingsKey),
             QString::fromUtf16(http::kReceiveTimeoutValue), reg::RegDword, Dword(kUploadValue));
  WriteValue(kLeaseKey, QStringLiteral("UserValue"), reg::RegDword, Dword(45000));
  WriteValue(kLeaseKey, holder, reg::RegNone, QByteArray());
}

QString BootId() {
  QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

pid_t ExitedChild() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ReceiveTimeoutLease, HoldersWhoseProcessIsGoneAreDroppedByAnyReader) {
  const QStringList identity = platform::receive_timeout::ProcessIdentity().split(u' ');
  ASSERT_EQ(identity.size(), 3);
  struct Case {
    const char* name;
    QString holder;
  };
  const Case cases[] = {
      // Our own PID is alive, but a process started at another time held the lease.
      {"reused PID", QStringLiteral("Holder %1 %2 %3 1")
                         .arg(BootId())
                         .arg(::getpid())
                         .arg(identity[2].toLongLong() + 1)},
      {"exited process",
       QStringLiteral("Holder %1 %2 %3 1").arg(BootId()).arg(ExitedChild()).arg(identity[2])},
      {"earlier boot", QStringLiteral("Holder 00000000-0000-0000-0000-000000000000 %1 %2 1")
                           .arg(::getpid())
                           .arg(identity[2])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateRegistry registry;
    ForgeLease(c.holder);
    // A plain read is enough: it sees the user's value and leaves the store repaired.
    EXPECT_EQ(http::GetReceiveTimeout(), 45000);
    const QByteArray text = StoreText(registry);
    EXPECT_FALSE(text.contains("Holder")) << text.constData();
    EXPECT_FALSE(text.contains("UserValue")) << text.constData();
    EXPECT_EQ(UserSetting(), DwordValue(45000));
  }
}

TEST(ReceiveTimeoutLease, ALiveHolderKeepsTheLease) {
  PrivateRegistry registry;
  ForgeLease(QStringLiteral("Holder ") + platform::receive_timeout::ProcessIdentity() +
             QStringLiteral(" 999"));
  EXPECT_EQ(http::GetReceiveTimeout(), static_cast<int32_t>(kUploadValue));
  EXPECT_EQ(platform::receive_timeout::RepairLease(), reg::ErrorSuccess);
  EXPECT_EQ(UserSetting(), DwordValue(kUploadValue));
  // A later upload joins it and gets the user's value, not the upload value.
  const http::SavedReceiveTimeout joined = http::SaveReceiveTimeout();
  EXPECT_EQ(joined.data, Dword(45000));
  EXPECT_EQ(http::RestoreReceiveTimeout(joined), 0);
  EXPECT_EQ(UserSetting(), DwordValue(kUploadValue)) << "the first holder still uploads";
}

TEST(ReceiveTimeoutLease, RepairLeavesAMissingStoreMissing) {
  PrivateRegistry registry;
  EXPECT_EQ(platform::receive_timeout::RepairLease(), reg::ErrorSuccess);
  EXPECT_FALSE(QFile::exists(registry.path()));
}

}  // namespace
