// SPDX-License-Identifier: MIT
// Whole searches with targets, on loopback only: every address of a /22 in 127.0.0.0/8 gets
// its probes and nothing else does; stored targets join the given ones; the environment
// that keeps tests on this machine keeps targets there too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "discovery/SearchTargetStore.h"
#include "finder/PelqFinder.h"
#include "finder/ProbeTargets.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

// Counts the datagrams that arrive on one port, by the address they were sent to. It binds
// any address (the port is its own, picked by the kernel) because the probes go to many
// addresses of 127.0.0.0/8; it only receives.
class ProbeSink {
 public:
  // When bind fails, the port stays 0 and no thread starts, which a test can see from Port().
  ProbeSink() {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1, big = 8 << 20;
    // The socket is bound to any address, so the kernel has to report each datagram's destination
    // beside the data.
    setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Room for 8 MiB, because a /22 brings a burst of up to 2 x 1023 probes and a dropped one
    // would look like a host never probed.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    socklen_t length = sizeof address;
    // Binding to port 0 let the kernel choose, so the real number has to be asked for.
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~ProbeSink() {
    // The flag is set before the join and the socket closed after it, so Run never polls a closed
    // descriptor. Its poll lasts 20 ms at most, which bounds the wait here.
    m_quit = true;
    if (m_thread.joinable()) m_thread.join();
    close(m_fd);
  }
  uint16_t Port() const { return m_port; }
  // Once the search has ended every probe was sent; this waits until each is counted.
  std::map<uint32_t, int> SettledDestinations() {
    // 250 rounds of 20 ms give the reader about five seconds.
    for (int i = 0; i < 250; ++i) {
      {
        // Run holds this mutex from before it takes a datagram until it has counted it. An empty
        // queue seen under the lock therefore means that nothing is between the socket and the
        // map.
        std::lock_guard lock(m_mutex);
        int queued = 0;
        if (ioctl(m_fd, FIONREAD, &queued) == 0 && queued == 0) return m_destinations;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The test is marked as failed, yet the partial counts are returned so that its later checks
    // can show what is missing.
    ADD_FAILURE() << "the probes were not all read";
    std::lock_guard lock(m_mutex);
    return m_destinations;
  }

 private:
  void Run() {
    while (!m_quit) {
      pollfd fds{m_fd, POLLIN, 0};
      // Waiting happens outside the lock, so SettledDestinations can get in while no datagram
      // arrives.
      if (poll(&fds, 1, 20) <= 0) continue;
      std::lock_guard lock(m_mutex);
      // The payload is not looked at. A longer datagram is cut off, but its destination still
      // arrives in the control data.
      char data[64];
      char control[256];
      iovec io{data, sizeof data};
      msghdr message{};
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      if (recvmsg(m_fd, &message, MSG_DONTWAIT) < 0) continue;
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        const auto* info = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c));
        ++m_destinations[ntohl(info->ipi_addr.s_addr)];
      }
    }
  }

  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_quit{false};
  std::mutex m_mutex;
  std::map<uint32_t, int> m_destinations;
  std::thread m_thread;
};

constexpr uint32_t kLoopbackOne = 0x7F000001;

TEST(FinderTargets, ASlash22IsProbedAddressByAddressWithinTheSearch) {
  PrivateRegistry registry;
  ProbeSink sink;
  ASSERT_NE(sink.Port(), 0);
  AimFinder(sink.Port());
  FinderReceiver receiver;
  Search search;
  // Targets have to be added before Start; a later call is refused, as
  // AddingIsRefusedWholeForBadInputAndAfterTheStart checks.
  ASSERT_EQ(PelqAddSearchTargets(search.handle, "127.0.4.0/22"), 0);
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5000ms));
  const std::map<uint32_t, int> seen = sink.SettledDestinations();
  EXPECT_EQ(seen.size(), 1023u) << "1022 hosts and 127.0.0.1";
  EXPECT_EQ(seen.count(0x7F000400), 0u) << "network address";
  EXPECT_EQ(seen.count(0x7F0007FF), 0u) << "broadcast address";
  for (uint32_t host = 0x7F000401; host <= 0x7F0007FE; ++host) {
    const auto found = seen.find(host);
    // ASSERT, because the lines below read through the iterator. The mask 0x3FF keeps the ten host
    // bits of a /22 for the message.
    ASSERT_NE(found, seen.end()) << "no probe to host " << (host & 0x3FF);
    EXPECT_GE(found->second, 1);
    EXPECT_LE(found->second, 2) << "two rounds at most";
  }
  // The loop above finds missing hosts; this one finds probes that went outside the range.
  for (const auto& [address, count] : seen)
    EXPECT_TRUE(address == kLoopbackOne || (address >= 0x7F000401 && address <= 0x7F0007FE))
        << std::hex << address;
  EXPECT_EQ(receiver.DoneCount(), 1u);
}

TEST(FinderTargets, StoredTargetsJoinTheGivenOnes) {
  PrivateRegistry registry;
  ASSERT_EQ(discovery::SaveSearchTargets({"127.0.9.0/30", "127.0.9.77"}), 0);
  ProbeSink sink;
  AimFinder(sink.Port());
  FinderReceiver receiver;
  Search search;
  ASSERT_EQ(PelqAddSearchTargets(search.handle, "127.0.8.8"), 0);
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5000ms));
  std::set<uint32_t> addresses;
  for (const auto& [address, count] : sink.SettledDestinations()) addresses.insert(address);
  EXPECT_EQ(addresses,
            (std::set<uint32_t>{kLoopbackOne, 0x7F000808, 0x7F000901, 0x7F000902, 0x7F00094D}));
}

TEST(FinderTargets, AddingIsRefusedWholeForBadInputAndAfterTheStart) {
  PrivateRegistry registry;
  ProbeSink sink;
  AimFinder(sink.Port());
  Search search;
  EXPECT_EQ(PelqAddSearchTargets(nullptr, "127.0.0.2"), -1);
  EXPECT_EQ(PelqAddSearchTargets(search.handle, nullptr), -1);
  EXPECT_EQ(PelqAddSearchTargets(search.handle, "127.0.0.6,127.0.0.0/8"), -1);
  EXPECT_EQ(PelqAddSearchTargets(search.handle, "127.0.0.7 bogus"), -1);
  // An empty list is no error and adds nothing.
  EXPECT_EQ(PelqAddSearchTargets(search.handle, ""), 0);
  // A newline separates entries as a comma does, and the /31 stands for both of its addresses, .4
  // and .5.
  EXPECT_EQ(PelqAddSearchTargets(search.handle, "127.0.0.2\n127.0.0.4/31"), 0);
  FinderReceiver receiver;
  search.Start(receiver);
  EXPECT_EQ(PelqAddSearchTargets(search.handle, "127.0.0.3"), -1);
  ASSERT_TRUE(receiver.WaitDone(5000ms));
  std::set<uint32_t> addresses;
  for (const auto& [address, count] : sink.SettledDestinations()) addresses.insert(address);
  EXPECT_EQ(addresses, (std::set<uint32_t>{kLoopbackOne, 0x7F000002, 0x7F000004, 0x7F000005}));
}

TEST(FinderTargets, WhileTestsAimAtLoopbackOnlyLoopbackTargetsArePlanned) {
  PrivateRegistry registry;
  pelq::TargetRange outside, inside;
  ASSERT_EQ(pelq::ParseTarget("192.0.2.0/24", &outside), pelq::TargetError::kNone);
  ASSERT_EQ(pelq::ParseTarget("127.0.0.2", &inside), pelq::TargetError::kNone);
  setenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1", 1);
  pelq::ProbePlan plan = pelq::PlanProbes({outside, inside});
  ASSERT_EQ(plan.unicast.size(), 1u);
  EXPECT_EQ(ntohl(plan.unicast[0].s_addr), 0x7F000002u);
  ASSERT_EQ(plan.targets.size(), 1u);
  EXPECT_EQ(ntohl(plan.targets[0].s_addr), kLoopbackOne);
  // Nothing is sent here: the plan is only read.
  unsetenv("SONVELLE_DISCOVERY_ADDRS");
  // The same ranges without the variable: 254 + 1 = 255 addresses, which shows that the variable
  // alone kept the /24 out.
  plan = pelq::PlanProbes({outside, inside});
  EXPECT_EQ(plan.unicast.size(), 255u) << "254 hosts of the /24 and 127.0.0.2";
  plan = pelq::PlanProbes();
  EXPECT_TRUE(plan.unicast.empty()) << "no target, no unicast";
  // The environment is shared by the whole process, so tests that run later must find loopback set
  // again.
  setenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1", 1);
}

}  // namespace
}  // namespace sonvelle::test
