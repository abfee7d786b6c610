// SPDX-License-Identifier: MIT
// Started threads: a wait with a limit, the exit code, and a handle closed
// while the thread still runs.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "platform/threads.h"

using namespace platform::threads;

namespace {

// Starts threads and checks what their handles report. Two tests hold the body on a future, so the
// test decides when it may end instead of relying on timing. One queries such a thread while it
// surely runs, then releases it and reads its exit code; the other closes the handle early and
// watches the body finish.
TEST(ThreadsTest, WaitTimesOutWhileRunningThenReportsTheExitCode) {
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  ThreadHandle t = CreateThread([go]() -> uint32_t {
    go.wait();
    return 42;
  });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 50), WaitTimeout);
  EXPECT_EQ(WaitForSingleObject(t, 0), WaitTimeout);
  uint32_t code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, StillActive);

  release.set_value();
  EXPECT_EQ(WaitForSingleObject(t, Infinite), WaitObject0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WaitObject0) << "an ended thread stays signalled";
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(t));
}

TEST(ThreadsTest, ExitCodesPassThroughWhole) {
  for (uint32_t wanted : {0u, 1u, 258u, 0xFFFFFFFEu}) {
    ThreadHandle t = CreateThread([wanted] { return wanted; });
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WaitObject0);
    // No wanted code is 7, so a result that was not written is caught.
    uint32_t code = 7;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, wanted);
    CloseHandle(t);
  }
}

TEST(ThreadsTest, ClosingTheHandleLetsTheThreadFinishOnItsOwn) {
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  std::promise<void> finished;
  auto token = std::make_shared<int>(5);
  std::weak_ptr<int> watch = token;
  ThreadHandle t = CreateThread([go, &finished, token]() -> uint32_t {
    go.wait();
    finished.set_value();
    return uint32_t(*token);
  });
  // Once the test gives up its own reference, only copies of the thread's body keep the object
  // alive, so watch expires when they are gone.
  token.reset();
  ASSERT_NE(t, nullptr);
  // The body is still held by go here, so the handle is closed under a thread that has not ended.
  EXPECT_TRUE(CloseHandle(t));
  release.set_value();
  std::future<void> done = finished.get_future();
  // The body still reads token after this signal, so its captures may outlive the wait.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The body's captures are released once it has run, with no handle left to do it.
  for (int i = 0; i < 1000 && !watch.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(watch.expired());
}

TEST(ThreadsTest, MissingHandlesAndBodiesAreRefused) {
  EXPECT_EQ(CreateThread(nullptr), nullptr);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WaitFailed);
  uint32_t code = 0;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace
