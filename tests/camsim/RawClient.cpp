// SPDX-License-Identifier: MIT
#include "tests/camsim/RawClient.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace sonvelle::test {
namespace {

// Time left until end in whole milliseconds, held at 0 once end has passed, because poll takes a
// negative timeout as "wait for ever".
int LeftMs(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The caller owns the returned descriptor and must close it. When connect fails it is closed
  // here, so -1 leaves nothing open.
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // a false result; without it SIGPIPE would end the test process.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadUntilClosed(int fd, int timeoutMs) {
  // One deadline for the whole call, so a server that trickles bytes cannot extend the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string received;
  char buffer[16384];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, LeftMs(end)) <= 0) return received;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A close (0) and an error such as a reset (-1) both end the read; what arrived before is
    // still returned.
    if (n <= 0) return received;
    received.append(buffer, static_cast<size_t>(n));
  }
}

bool ClosedByServer(int fd, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, LeftMs(end)) <= 0) return false;
    // Pending data is read and dropped, since a close shows only after the bytes queued before it.
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

int StatusOf(const std::string& reply) {
  if (reply.rfind("HTTP/", 0) != 0) return 0;
  // "HTTP/1.1 404 Not Found" has its first space at 8; atoi reads from 9 and stops at the next
  // space, giving 404.
  const size_t space = reply.find(' ');
  return space == std::string::npos ? 0 : std::atoi(reply.c_str() + space + 1);
}

int LowestFreeFd(pid_t pid) {
  std::set<int> open;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') open.insert(std::atoi(e->d_name));
    closedir(d);
  }
  // With 0, 1, 2 and 5 open the result is 3. An unreadable directory leaves the set empty and
  // gives 0.
  int fd = 0;
  while (open.count(fd) != 0) ++fd;
  return fd;
}

long CpuTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or ')', so counting starts
  // after the last ')'. Index 0 is then the state, field 3 of the line, which puts fields 14 and
  // 15 at 11 and 12.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 0; i < 13 && fields >> field; ++i)
    if (i == 11 || i == 12) ticks += std::atol(field.c_str());  // utime, stime
  return ticks;
}

long PeakRssKiB(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace sonvelle::test
