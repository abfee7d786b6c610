// SPDX-License-Identifier: MIT
// How the simulated camera treats clients that misbehave on the connection: senders too slow
// to finish a request, bodies larger than it takes, and a process out of file descriptors.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <QJsonArray>

#include "music/MultipartBoundary.h"
#include "tests/camsim/RawClient.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

const std::string kConnectionBoundary = kMultipartBoundary;
constexpr size_t kLimit = 64u << 20;

std::string UploadHead(size_t length) {
  return "POST /music/sdcard_upload.cgi HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" +
         kConnectionBoundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST(CamsimConnections, SlowSendersAreCutOffAndOthersAreStillAnswered) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string request = "GET /status HTTP/1.0\r\nHost: camera\r\nUser-Agent: slow\r\n\r\n";
  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) {
    const int fd = ConnectLoopback(sim.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, request.substr(0, 1)));
    slow.push_back(fd);
  }
  // A byte every 2 s from each, for up to 24 s: never idle long enough for a read time-out,
  // never done.
  std::vector<bool> closed(slow.size(), false);
  std::thread trickle([&] {
    for (size_t sent = 1; sent <= 12 && std::count(closed.begin(), closed.end(), false) > 0;
         ++sent) {
      for (size_t i = 0; i < slow.size(); ++i) {
        if (!closed[i] && ClosedByServer(slow[i], 0)) closed[i] = true;
        if (!closed[i] && !SendAll(slow[i], request.substr(sent, 1))) closed[i] = true;
      }
      std::this_thread::sleep_for(2s);
    }
  });
  const HttpReply reply = sim.Fetch("GET", "/status");
  EXPECT_EQ(reply.status, 200) << "the slow senders kept the camera from answering";
  trickle.join();
  for (size_t i = 0; i < slow.size(); ++i) {
    EXPECT_TRUE(closed[i] || ClosedByServer(slow[i], 5000))
        << "slow sender " << i << " was never cut off";
    close(slow[i]);
  }
  EXPECT_EQ(sim.Fetch("GET", "/status").status, 200);
}

TEST(CamsimConnections, BodyTooSlowToBeUsefulIsCutOff) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const int fd = ConnectLoopback(sim.Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, UploadHead(1 << 20) + "--" + kConnectionBoundary + "\r\n"));
  // A byte a second: no pause is long, but the body would take twelve days.
  bool cut = false;
  for (int second = 0; second < 20 && !cut; ++second) {
    cut = ClosedByServer(fd, 1000) || !SendAll(fd, "b");
  }
  close(fd);
  EXPECT_TRUE(cut) << "a body at a byte a second held its connection for 20 s";
  EXPECT_EQ(sim.Status()["lastUploadError"].toString(), "the body could not be read whole");
}

TEST(CamsimConnections, AnnouncedOverLargeBodyIsRefusedAtOnceFromItsLength) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const int fd = ConnectLoopback(sim.Port());
  ASSERT_GE(fd, 0);
  // Not a byte of the body is sent: the answer can come from the Content-Length alone.
  ASSERT_TRUE(SendAll(fd, UploadHead(kLimit + 1)));
  const std::string reply = ReadUntilClosed(fd, 10000);
  close(fd);
  EXPECT_EQ(StatusOf(reply), 413) << reply;
  EXPECT_NE(reply.find("larger than 64 MiB"), std::string::npos) << reply;
  const QJsonObject status = sim.Status();
  EXPECT_EQ(status["lastUploadError"].toString(), "the body is larger than 64 MiB");
  EXPECT_EQ(status["requests"].toObject()["upload"].toInt(), 1);
}

TEST(CamsimConnections, OverLargeBodyBeingSentGets413AndNothingIsStored) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const int fd = ConnectLoopback(sim.Port());
  ASSERT_GE(fd, 0);
  const size_t length = 70u * 1000 * 1000;
  ASSERT_TRUE(SendAll(fd, UploadHead(length)));
  // Send the body until the answer is there, as a client that watches for an early answer does.
  const std::string block(1 << 16, 'x');
  std::string reply;
  for (size_t sent = 0; sent < length;) {
    pollfd wait{fd, POLLIN | POLLOUT, 0};
    ASSERT_GT(poll(&wait, 1, 10000), 0) << "neither an answer nor room to send";
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) break;
    const ssize_t n =
        send(fd, block.data(), std::min(block.size(), length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN) break;
    if (n > 0) sent += static_cast<size_t>(n);
  }
  reply = ReadUntilClosed(fd, 10000);
  close(fd);
  EXPECT_EQ(StatusOf(reply), 413) << reply.substr(0, 200);
  const QJsonObject status = sim.Status();
  EXPECT_EQ(status["lastUploadError"].toString(), "the body is larger than 64 MiB");
  EXPECT_TRUE(status["files"].toArray().isEmpty());
}

TEST(CamsimConnections, OutOfFileDescriptorsItBacksOffSaysSoAndRecovers) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  rlimit original{};
  ASSERT_EQ(prlimit(sim.Pid(), RLIMIT_NOFILE, nullptr, &original), 0);
  // Every descriptor number the simulator could take next is now beyond its limit.
  rlimit exhausted = original;
  exhausted.rlim_cur = static_cast<rlim_t>(LowestFreeFd(sim.Pid()));
  ASSERT_EQ(prlimit(sim.Pid(), RLIMIT_NOFILE, &exhausted, nullptr), 0);

  const int fd = ConnectLoopback(sim.Port());  // the kernel completes it; accept cannot
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "GET /status HTTP/1.0\r\n\r\n"));
  bool said = false;
  for (int i = 0; i < 500 && !said; ++i) {
    said =
        sim.Stderr().find("cannot accept a connection (Too many open files)") != std::string::npos;
    if (!said) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(said) << sim.Stderr();
  // While it cannot accept, it waits rather than retrying at once.
  const long before = CpuTicks(sim.Pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(CpuTicks(sim.Pid()) - before, sysconf(_SC_CLK_TCK) / 5)
      << "it spins while out of descriptors";

  ASSERT_EQ(prlimit(sim.Pid(), RLIMIT_NOFILE, &original, nullptr), 0);
  const std::string reply = ReadUntilClosed(fd, 10000);
  close(fd);
  EXPECT_EQ(StatusOf(reply), 200) << reply;
  EXPECT_NE(sim.Stderr().find("accepting connections again"), std::string::npos) << sim.Stderr();
}

}  // namespace
}  // namespace sonvelle::test
