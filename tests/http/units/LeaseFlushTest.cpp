// SPDX-License-Identifier: MIT
// Which changes of the store an upload's lease may leave to the file system's own
// pace: the lease's records and the leased value while a holder stands. A change
// of the user's own (the value outside a lease, any other value, a new key) is
// flushed with its folder, so that it lasts once the call returns.
#include <gtest/gtest.h>
#include <QFile>

#include <functional>

#include "http/ReceiveTimeout.h"
#include "platform/receive_timeout.h"
#include "platform/receive_timeout_lease.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

namespace reg = platform::registry;
namespace store = platform::registry::store;

store::Store Snapshot(const PrivateRegistry& registry) {
  store::Store s;
  QFile f(registry.path());
  if (f.open(QIODevice::ReadOnly)) {
    EXPECT_TRUE(store::Parse(f.readAll(), &s));
  }
  return s;
}

void WriteDword(const QString& keyPath, const QString& name, uint32_t value) {
  reg::HKey key = nullptr;
  ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(), keyPath, &key), reg::ErrorSuccess);
  const uint8_t data[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                           uint8_t(value >> 24)};
  ASSERT_EQ(reg::RegSetValueEx(key, name, reg::RegDword, data, sizeof data), reg::ErrorSuccess);
  reg::RegCloseKey(key);
}

TEST(LeaseFlush, OnlyTheLeasesOwnChangesSkipTheFolderFlush) {
  PrivateRegistry registry;
  http::SavedReceiveTimeout first;
  http::SavedReceiveTimeout second;
  const QString targets = QStringLiteral("Software\\Sonvelle\\Targets");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool leaseOnly;
  };
  const Step steps[] = {
      {"the user's own value", [] { ASSERT_EQ(http::SetReceiveTimeout(45000), 0); }, false},
      {"first holder saves", [&] { first = http::SaveReceiveTimeout(); }, true},
      {"upload value set", [] { ASSERT_EQ(http::SetReceiveTimeout(30000000), 0); }, true},
      {"second holder saves", [&] { second = http::SaveReceiveTimeout(); }, true},
      {"another value during the lease", [&] { WriteDword(targets, QStringLiteral("N"), 1); },
       false},
      {"a new key during the lease",
       [] {
         reg::HKey key = nullptr;
         ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(), QStringLiteral("Software\\Other"), &key),
                   reg::ErrorSuccess);
         reg::RegCloseKey(key);
       },
       false},
      {"first holder leaves", [&] { ASSERT_EQ(http::RestoreReceiveTimeout(first), 0); }, true},
      {"last holder restores", [&] { ASSERT_EQ(http::RestoreReceiveTimeout(second), 0); }, true},
      {"the user's value changed again", [] { ASSERT_EQ(http::SetReceiveTimeout(60000), 0); },
       false},
      {"the user removes the value", [] { ASSERT_EQ(http::DeleteReceiveTimeout(), 0); }, false},
      {"a lease over no value", [&] { first = http::SaveReceiveTimeout(); }, true},
      {"its upload value", [] { ASSERT_EQ(http::SetReceiveTimeout(30000000), 0); }, true},
      {"its end removes the value", [&] { ASSERT_EQ(http::RestoreReceiveTimeout(first), 0); },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const store::Store before = Snapshot(registry);
    step.act();
    const store::Store after = Snapshot(registry);
    EXPECT_NE(store::Serialize(before), store::Serialize(after)) << "nothing changed";
    EXPECT_EQ(platform::receive_timeout::OnlyLeaseChanged(before, after), step.leaseOnly);
  }
  EXPECT_EQ(http::GetReceiveTimeout(), -2);
}

// A holder left by a process that is gone is dropped, and the user's value put
// back, by the next transaction: a change the lease makes on its own.
TEST(LeaseFlush, ARepairIsTheLeasesOwnChange) {
  PrivateRegistry registry;
  ASSERT_EQ(http::SetReceiveTimeout(45000), 0);
  const http::SavedReceiveTimeout saved = http::SaveReceiveTimeout();
  ASSERT_EQ(http::SetReceiveTimeout(30000000), 0);
  // The same lease as a process of another boot would have left it.
  QFile f(registry.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  f.close();
  const QByteArray boot = platform::receive_timeout::ProcessIdentity().section(' ', 0, 0).toUtf8();
  QByteArray stale = text;
  stale.replace(boot, QByteArray("00000000-0000-0000-0000-000000000000"));
  ASSERT_NE(stale, text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(stale), stale.size());
  f.close();
  const store::Store before = Snapshot(registry);

  ASSERT_EQ(platform::receive_timeout::RepairLease(), reg::ErrorSuccess);
  const store::Store after = Snapshot(registry);
  EXPECT_EQ(http::GetReceiveTimeout(), 45000);
  EXPECT_NE(store::Serialize(before), store::Serialize(after));
  EXPECT_TRUE(platform::receive_timeout::OnlyLeaseChanged(before, after));
  // Our own holder was swept with it; ending it now changes nothing.
  EXPECT_EQ(http::RestoreReceiveTimeout(saved), 0);
}

}  // namespace
