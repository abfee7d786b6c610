// SPDX-License-Identifier: MIT
// The paced unicast probes, driven with chosen clock readings against a real socket on
// 127.0.0.1: how many go out when, both rounds, and that all are out well before the
// search window ends.
#include "finder/TargetPacer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "finder/SearchTypes.h"

namespace pelq {
namespace {

using namespace std::chrono_literals;
using Clock = TargetPacer::Clock;

struct Loopback {
  int receiver = -1, sender = -1;
  uint16_t port = 0;
  Loopback() {
    receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int big = 8 << 20;
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  }
  ~Loopback() {
    close(receiver);
    close(sender);
  }
  size_t Received() {
    size_t count = 0;
    char buffer[64];
    while (recv(receiver, buffer, sizeof buffer, 0) >= 0) ++count;
    return count;
  }
};

TEST(TargetPacer, SpreadsEachOfTwoRoundsOverAQuarterSecond) {
  Loopback net;
  ASSERT_GE(net.receiver, 0);
  // Every address is 127.0.0.1 here, so one socket sees them all; a /22 holds 1022.
  const std::vector<in_addr> addresses(1022, in_addr{htonl(INADDR_LOOPBACK)});
  const std::vector<uint8_t> probe(12, 0x5A);
  const Clock::time_point start = Clock::now();
  TargetPacer pacer(addresses, net.port, start);

  struct Step {
    std::chrono::milliseconds at;
    size_t total;  // sent by then
    std::chrono::milliseconds nextDue;
  };
  const Step steps[] = {
      {0ms, 21, 5ms},                             // the first tick: 1022 / 50, rounded up
      {4ms, 21, 5ms},                             // nothing new before the next tick
      {5ms, 41, 10ms},      {125ms, 532, 130ms},  // halfway
      {245ms, 1022, 300ms},                       // the last tick of the round: all of it
      {299ms, 1022, 300ms},  // the second round starts with the broadcasts' repeat
      {300ms, 1043, 305ms}, {545ms, 2044, 0ms},  // both rounds out, 455 ms before the window ends
  };
  size_t total = 0;
  for (const Step& s : steps) {
    pacer.SendDue(net.sender, probe, start + s.at);
    total += net.Received();
    EXPECT_EQ(total, s.total) << "at " << s.at.count() << " ms";
    if (s.nextDue != 0ms) {
      EXPECT_EQ(pacer.NextDue(start + s.at), start + s.nextDue) << "at " << s.at.count() << " ms";
    }
  }
  EXPECT_EQ(pacer.NextDue(start + 545ms), Clock::time_point::max());
  EXPECT_LT(545, kSearchWindowMs);
  EXPECT_FALSE(pacer.SendDue(net.sender, probe, start + 900ms));
  EXPECT_EQ(net.Received(), 0u) << "nothing after both rounds";
}

TEST(TargetPacer, FewTargetsGoAtOnceAndNoneMeansNothing) {
  Loopback net;
  const std::vector<uint8_t> probe(12, 0x5A);
  const Clock::time_point start = Clock::now();
  TargetPacer three(std::vector<in_addr>(3, in_addr{htonl(INADDR_LOOPBACK)}), net.port, start);
  EXPECT_TRUE(three.SendDue(net.sender, probe, start));
  EXPECT_EQ(net.Received(), 3u);
  EXPECT_EQ(three.NextDue(start), start + 300ms);

  TargetPacer none({}, net.port, start);
  EXPECT_FALSE(none.SendDue(net.sender, probe, start + 300ms));
  EXPECT_EQ(none.NextDue(start), Clock::time_point::max());
  EXPECT_EQ(net.Received(), 0u);
}

}  // namespace
}  // namespace pelq
