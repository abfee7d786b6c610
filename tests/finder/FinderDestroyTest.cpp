// A destroyed search delivers nothing: not the tasks already posted, not the end,
// and destroy waits for a notification that is being handled on another thread.
#include <gtest/gtest.h>

#include <atomic>

#include "finder/PelqFinder.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/finder/RawUdpCamera.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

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
  ASSERT_TRUE(receiver.WaitQueued(4, 5s));
  PelqDestroySearch(search);
  receiver.Release();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(receiver.Queued(), 0u) << "the tasks did not run";
  EXPECT_TRUE(receiver.Notifications().empty());
}

TEST(FinderDestroy, MidSearchStopsAtOnceAndDeliversNothingMore) {
  RawUdpCamera camera([](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, 8080, 1)}; });
  ASSERT_TRUE(camera.Started());
  AimFinder(camera.Port());
  FinderReceiver receiver;
  PelqHandle search = Started(receiver);
  while (camera.Probes().empty()) std::this_thread::sleep_for(5ms);
  const auto before = std::chrono::steady_clock::now();
  PelqDestroySearch(search);
  // The worker is woken, not waited out to the end of the search window.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  const size_t delivered = receiver.Notifications().size();
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(receiver.Notifications().size(), delivered);
  EXPECT_EQ(receiver.DoneCount(), 0u);
}

TEST(FinderDestroy, WaitsForANotificationRunningOnAnotherThread) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  std::atomic<bool> inside{false}, finished{false};
  receiver.OnSend([&](const Notification& note, const uint8_t*) {
    if (note.wParam != FINDER_NOTIFY_CAMERA) return;
    inside = true;
    std::this_thread::sleep_for(300ms);
    finished = true;
  });
  PelqHandle search = Started(receiver);
  while (!inside) std::this_thread::sleep_for(1ms);
  PelqDestroySearch(search);
  EXPECT_TRUE(finished) << "destroy returned while the search's notification still ran";
}

TEST(FinderDestroy, FromInsideItsOwnNotification) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  PelqHandle search = nullptr;
  std::atomic<int> destroyed{0};
  receiver.OnSend([&](const Notification& note, const uint8_t* record) {
    if (note.wParam != FINDER_NOTIFY_CAMERA || destroyed) return;
    // The record is readable through the search up to the moment it goes.
    EXPECT_GE(PelqGetCameraIndex(search, record + PELQ_OFFSET_MAC), 0);
    PelqDestroySearch(search);
    ++destroyed;
  });
  search = Started(receiver);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (destroyed == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(destroyed, 1);
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(receiver.DoneCount(), 0u);
  EXPECT_EQ(receiver.Cameras().size(), 1u);
}

}  // namespace
}  // namespace sonvelle::test
