// SPDX-License-Identifier: MIT
// The process-wide hold on the receive time-out: the per-upload steps under it stay
// in memory, holds nest, and a process killed while holding is repaired by the next
// one to open the store, as any holder is.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>

#include "http/ReceiveTimeout.h"
#include "platform/receive_timeout.h"
#include "platform/registry.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

namespace rt = platform::receive_timeout;
constexpr uint32_t kUserValue = 45000;
constexpr uint32_t kHeldUploadValue = 30000000;

QByteArray HeldStoreText(const PrivateRegistry& registry) {
  QFile f(registry.path());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The steps an upload takes, as music/ takes them.
void UploadSteps() {
  const http::SavedReceiveTimeout saved = http::SaveReceiveTimeout();
  ASSERT_EQ(saved.state, http::SavedReceiveTimeout::State::Stored);
  ASSERT_EQ(http::SetReceiveTimeout(kHeldUploadValue), 0);
  ASSERT_EQ(http::RestoreReceiveTimeout(saved), 0);
}

TEST(ProcessHoldTest, StepsUnderTheHoldWriteNothingAndTheUsersValueComesBack) {
  PrivateRegistry registry;
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  {
    rt::ProcessHold outer = rt::HoldForProcess(kHeldUploadValue);
    ASSERT_TRUE(outer.Held());
    const QByteArray held = HeldStoreText(registry);
    {
      const rt::ProcessHold nested = rt::HoldForProcess(kHeldUploadValue);
      ASSERT_TRUE(nested.Held());
      for (int i = 0; i < 10; ++i) UploadSteps();
      // Each save under the hold gets the user's value, not the one standing.
      EXPECT_EQ(http::SaveReceiveTimeout().data, QByteArray("\xc8\xaf\0\0", 4));
    }
    EXPECT_EQ(HeldStoreText(registry), held) << "the nested hold's end or a step wrote the store";
    EXPECT_EQ(http::GetReceiveTimeout(), int32_t(kHeldUploadValue));
    EXPECT_EQ(held.count("Holder"), 1);
    // Another value than the hold's is written through, and the hold's own value after it.
    ASSERT_EQ(http::SetReceiveTimeout(60000), 0);
    EXPECT_EQ(http::GetReceiveTimeout(), 60000);
    ASSERT_EQ(http::SetReceiveTimeout(kHeldUploadValue), 0);
    EXPECT_EQ(http::GetReceiveTimeout(), int32_t(kHeldUploadValue));
    EXPECT_EQ(outer.Release(), 0);
    EXPECT_EQ(outer.Release(), 0);
  }
  EXPECT_EQ(http::GetReceiveTimeout(), int32_t(kUserValue));
  EXPECT_FALSE(HeldStoreText(registry).contains("Holder"));
  // With the hold gone, the steps take their own lease again.
  const http::SavedReceiveTimeout saved = http::SaveReceiveTimeout();
  ASSERT_EQ(http::SetReceiveTimeout(kHeldUploadValue), 0);
  EXPECT_EQ(HeldStoreText(registry).count("Holder"), 1);
  ASSERT_EQ(http::RestoreReceiveTimeout(saved), 0);
  EXPECT_EQ(http::GetReceiveTimeout(), int32_t(kUserValue));
}

// A child takes the hold and ends without leaving it, as a killed fleet run does.
TEST(ProcessHoldTest, AHolderThatDiedIsRepairedByTheNextRun) {
  PrivateRegistry registry;
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  // The parent names itself first: the child must still be named as a process of its own.
  ASSERT_FALSE(rt::ProcessIdentity().isEmpty());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rt::ProcessHold hold = rt::HoldForProcess(kHeldUploadValue);
    ::_exit(hold.Held() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const QByteArray left = HeldStoreText(registry);
  // Names are kept percent-encoded: "Holder BOOT PID START N" with %20 between.
  ASSERT_TRUE(left.contains("%20" + QByteArray::number(child) + "%20")) << left.constData();

  EXPECT_EQ(rt::RepairLease(), platform::registry::ErrorSuccess);
  EXPECT_FALSE(HeldStoreText(registry).contains("Holder")) << HeldStoreText(registry).constData();
  EXPECT_EQ(http::GetReceiveTimeout(), int32_t(kUserValue));
}

}  // namespace
