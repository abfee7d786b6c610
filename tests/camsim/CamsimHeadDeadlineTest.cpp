// SPDX-License-Identifier: MIT
// Clients that send a request a byte at a time, more of them than a camera serves at once, and
// that come back as soon as they are cut off: a well-behaved request is still answered within
// a bound, and only --wait-for-headers (a camera without a head deadline) lets them starve it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camsim/ConnectionStream.h"
#include "tests/camsim/RawClient.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDribblers = 40;  // more than the 32 connections a camera serves at once
// Two deadlines and some slack: a good request may queue behind one round of dribblers.
constexpr auto kBound = 2 * camsim::kHeadDeadline + 2s;

// A request far too long to finish at a byte a second within the test.
const std::string kDribbled =
    "GET /status HTTP/1.0\r\nHost: camera\r\nUser-Agent: " + std::string(200, 'd') + "\r\n\r\n";

// Keeps kDribblers connections dribbling one byte a second each, reconnecting those the
// camera closes, until stopped.
class Dribblers {
 public:
  explicit Dribblers(uint16_t port) : m_port(port), m_thread([this] { Run(); }) {}
  ~Dribblers() {
    m_stop = true;
    m_thread.join();
  }
  int Reconnects() const { return m_reconnects; }

 private:
  void Run() {
    std::vector<int> fds(kDribblers, -1);
    std::vector<size_t> sent(kDribblers, 0);
    while (!m_stop) {
      for (int i = 0; i < kDribblers; ++i) {
        if (fds[i] >= 0 && ClosedByServer(fds[i], 0)) {
          close(fds[i]);
          fds[i] = -1;
          ++m_reconnects;
        }
        if (fds[i] < 0) {
          fds[i] = ConnectLoopback(m_port);
          sent[i] = 0;
        }
        if (fds[i] >= 0 && sent[i] < kDribbled.size() &&
            SendAll(fds[i], kDribbled.substr(sent[i], 1)))
          ++sent[i];
      }
      for (int tick = 0; tick < 10 && !m_stop; ++tick) std::this_thread::sleep_for(100ms);
    }
    for (const int fd : fds)
      if (fd >= 0) close(fd);
  }

  const uint16_t m_port;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_reconnects{0};
  std::thread m_thread;
};

// How long a whole, prompt request waits for its answer; the reply goes to *reply.
Clock::duration TimeToAnswer(uint16_t port, std::string* reply) {
  const Clock::time_point start = Clock::now();
  const int fd = ConnectLoopback(port);
  if (fd < 0) return Clock::duration::max();
  SendAll(fd, "GET /status HTTP/1.0\r\nHost: camera\r\n\r\n");
  const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count();
  *reply = ReadUntilClosed(fd, int(limitMs));
  close(fd);
  return Clock::now() - start;
}

TEST(CamsimHeadDeadline, DribblingClientsCannotStarveAWellBehavedRequest) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Dribblers dribblers(sim.Port());
  // Asked now and then over three deadlines, so that some requests come while every serving
  // connection is a dribbler's and some while the dribblers are coming back.
  const Clock::time_point end = Clock::now() + 3 * camsim::kHeadDeadline;
  for (int round = 0; Clock::now() < end; ++round) {
    SCOPED_TRACE(round);
    std::this_thread::sleep_for(1500ms);
    std::string reply;
    const Clock::duration waited = TimeToAnswer(sim.Port(), &reply);
    EXPECT_EQ(StatusOf(reply), 200) << reply;
    EXPECT_LT(waited, kBound);
  }
  // The camera did cut them off, and they came back: the pressure lasted throughout.
  EXPECT_GE(dribblers.Reconnects(), 32);
}

TEST(CamsimHeadDeadline, WithoutTheDeadlineTheyHoldEveryConnection) {
  CamSimProcess sim({"--wait-for-headers"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Dribblers dribblers(sim.Port());
  std::this_thread::sleep_for(2s);
  std::string reply;
  TimeToAnswer(sim.Port(), &reply);
  EXPECT_EQ(reply, "") << "a camera without a head deadline answered past 32 dribblers";
  EXPECT_EQ(dribblers.Reconnects(), 0);
}

}  // namespace
}  // namespace sonvelle::test
