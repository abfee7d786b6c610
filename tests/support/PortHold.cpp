// SPDX-License-Identifier: MIT
#include "tests/support/PortHold.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

namespace sonvelle::test {

TcpPortHold::TcpPortHold(uint16_t port) {
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return;
  // A camera's closed connections may still sit in TIME_WAIT on the port it left.
  const int on = 1;
  setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    m_port = ntohs(address.sin_port);
    return;
  }
  close(m_fd);
  m_fd = -1;
}

TcpPortHold::~TcpPortHold() {
  if (m_fd >= 0) close(m_fd);
}

uint16_t RefusingLoopbackPort() {
  static std::mutex mutex;
  static std::deque<TcpPortHold> holds;  // never moved, so each socket stays open
  const std::lock_guard<std::mutex> lock(mutex);
  return holds.emplace_back().Port();
}

namespace {

uint16_t EphemeralUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

// A lock on a file named after the port, held by an open descriptor that the process never
// closes: the system lets it go when the test's process ends, however it ends.
bool ClaimForThisProcess(uint16_t port) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "sonvelle-test-udp-ports";
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored);
  chmod(folder.c_str(), 01777);  // shared by every user's tests, as /tmp is
  const std::string file = (folder / std::to_string(port)).string();
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return true;  // no shared folder: the port as the system gave it
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  close(fd);
  return false;
}

}  // namespace

uint16_t FreeUdpPort() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const uint16_t port = EphemeralUdpPort();
    if (port == 0 || ClaimForThisProcess(port)) return port;
  }
  return EphemeralUdpPort();
}

}  // namespace sonvelle::test
