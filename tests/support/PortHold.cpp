// SPDX-License-Identifier: MIT
#include "tests/support/PortHold.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <mutex>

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

}  // namespace sonvelle::test
