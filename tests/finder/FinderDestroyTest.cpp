// SPDX-License-Identifier: MIT
// A destroyed search delivers nothing: not the tasks already posted, not the end,
// and destroy waits for a notification that is being handled on another thread.
#include <gtest/gtest.h>

#include <atomic>

#include "finder/PelqFinder.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/finder/RawUdpCamera.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/WaitUntil.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

constexpr int kBoundMs = 5000;  // far beyond a search's window

PelqHandle Started(FinderReceiver& receiver) {
  PelqHandle search = PelqCreateSearch(0);
  const PelqWindow window = receiver.Window();
  EXPECT_EQ(PelqSetNotifyWindow(search, &window, 1174), 0);
  EXPECT_EQ(PelqStartSearch(search, 1), 0);
  return search;
}

TEST(FinderDestroy, PostedCameraAndEndAreNotDelivered) {
  CamSimProcess sim({"--count", "3"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  receiver.Hold();
  PelqHandle search = Started(receiver);
  // Three cameras and the end, all posted and waiting on the receiver's thread.
  const bool queued = receiver.WaitQueued(4, std::chrono::milliseconds(kBoundMs));
  PelqDestroySearch(search);
  ASSERT_TRUE(queued) << receiver.Queued() << " of 4 tasks posted";
  receiver.Release();
  EXPECT_TRUE(receiver.WaitIdle(std::chrono::milliseconds(kBoundMs))) << "the tasks did not run";
  EXPECT_TRUE(receiver.Notifications().empty());
}

TEST(FinderDestroy, MidSearchStopsAtOnceAndDeliversNothingMore) {
  RawUdpCamera camera([](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, 8080, 1)}; });
  ASSERT_TRUE(camera.Started());
  AimFinder(camera.Port());
  FinderReceiver receiver;
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(WaitUntil([&] { return !camera.Probes().empty(); }, kBoundMs)) << "no probe came";
  const auto before = std::chrono::steady_clock::now();
  PelqDestroySearch(search.handle);
  search.handle = nullptr;
  // The worker is woken, not waited out to the end of the search window.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  const size_t delivered = receiver.Notifications().size();
  // Past the end the search would have had: nothing of it arrives.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(receiver.Notifications().size(), delivered);
  EXPECT_EQ(receiver.DoneCount(), 0u);
}

TEST(FinderDestroy, WaitsForANotificationRunningOnAnotherThread) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  std::atomic<bool> inside{false}, finished{false};
  FinderReceiver receiver;
  receiver.OnSend([&](const Notification& note, const uint8_t*) {
    if (note.wParam != FINDER_NOTIFY_CAMERA) return;
    inside = true;
    std::this_thread::sleep_for(300ms);
    finished = true;
  });
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }, kBoundMs)) << "no camera was delivered";
  PelqDestroySearch(search.handle);
  search.handle = nullptr;
  EXPECT_TRUE(finished) << "destroy returned while the search's notification still ran";
}

TEST(FinderDestroy, FromInsideItsOwnNotification) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  // Made before the receiver's thread can read it: starting the search hands it over.
  const PelqHandle search = PelqCreateSearch(0);
  ASSERT_NE(search, nullptr);
  std::atomic<bool> claimed{false};
  std::atomic<int> destroyed{0};
  receiver.OnSend([&](const Notification& note, const uint8_t* record) {
    if (note.wParam != FINDER_NOTIFY_CAMERA || claimed.exchange(true)) return;
    // The record is readable through the search up to the moment it goes.
    EXPECT_GE(PelqGetCameraIndex(search, record + PELQ_OFFSET_MAC), 0);
    PelqDestroySearch(search);
    ++destroyed;
  });
  const PelqWindow window = receiver.Window();
  ASSERT_EQ(PelqSetNotifyWindow(search, &window, 1174), 0);
  ASSERT_EQ(PelqStartSearch(search, 1), 0);
  const bool delivered = WaitUntil([&] { return destroyed.load() == 1; }, kBoundMs);
  // Whoever claims the search first destroys it: the notification, or this test when none came.
  if (!claimed.exchange(true)) PelqDestroySearch(search);
  ASSERT_TRUE(delivered) << "no camera was delivered";
  // Past the end the search would have had: its end never arrives.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(receiver.DoneCount(), 0u);
  EXPECT_EQ(receiver.Cameras().size(), 1u);
}

}  // namespace
}  // namespace sonvelle::test
