// SPDX-License-Identifier: MIT
#include "camsim/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace camsim {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Reads and writes one IPv4 connection through a 16 KiB buffer, under time limits that depend on
// the phase. BeginRequest and BeginBody switch the phase and restart its clock and byte count, and
// read asks ReadBudgetMs how long it may wait whenever the buffer is empty. Bytes that arrived
// ahead of their phase stay buffered across the switch.
void AddressOf(const sockaddr_in& address, std::string& ip, int& port) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(address.sin_port);
}

int WaitFor(int fd, short events, int ms) {
  pollfd wait{fd, events, 0};
  for (;;) {
    const int ready = poll(&wait, 1, ms);
    // A signal must not pass for a timeout or a failure, so the wait begins again. The result is 0
    // on timeout and positive when ready.
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

void ConnectionStream::BeginRequest(bool first) {
  m_inBody = false;
  m_start = Clock::now();
  m_firstByteDue = m_start + (first ? m_limits.head : m_limits.keepAlive);
  // Bytes of a further request may already be buffered behind the last one; they count as its
  // start, so the shorter keep-alive wait does not apply.
  m_sawByte = m_begin < m_end;
  m_received = m_end - m_begin;
}

void ConnectionStream::BeginBody() {
  m_inBody = true;
  m_start = Clock::now();
  m_received = 0;
}

int ConnectionStream::ReadBudgetMs() const {
  const Clock::time_point now = Clock::now();
  if (!m_inBody) {
    if (m_received > m_limits.maxHeadBytes) return -1;
    const Clock::time_point due =
        m_sawByte ? m_start + m_limits.head : std::min(m_firstByteDue, m_start + m_limits.head);
    // The cast drops fractions: with 0.4 ms left it gives 0, and poll would give up at once.
    // Adding 1 rounds up.
    return due <= now ? -1 : static_cast<int>(duration_cast<milliseconds>(due - now).count()) + 1;
  }
  const auto elapsed = duration_cast<milliseconds>(now - m_start);
  // With the defaults, 11000 bytes after 11 seconds average 1000 a second and end the body; 11264
  // bytes make 1024 and pass. Testing the grace time first also keeps the division from a zero
  // elapsed time.
  if (elapsed > m_limits.rateGrace &&
      m_received * 1000 / static_cast<size_t>(elapsed.count()) < m_limits.minBytesPerSecond)
    return -1;
  return static_cast<int>(m_limits.idle.count());
}

bool ConnectionStream::is_readable() const {
  // Buffered bytes have left the socket, so poll alone would miss them.
  return m_begin < m_end || WaitFor(m_fd, POLLIN, 0) > 0;
}

bool ConnectionStream::is_writable() const { return WaitFor(m_fd, POLLOUT, 0) > 0; }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (m_begin == m_end) {
    const int budget = ReadBudgetMs();
    if (budget < 0 || WaitFor(m_fd, POLLIN, budget) <= 0) return -1;
    ssize_t n;
    do n = recv(m_fd, m_buffer, sizeof m_buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return n;
    m_begin = 0;
    m_end = static_cast<size_t>(n);
    m_received += static_cast<size_t>(n);
    m_sawByte = true;
  }
  const size_t count = std::min(size, m_end - m_begin);
  std::memcpy(ptr, m_buffer + m_begin, count);
  m_begin += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (WaitFor(m_fd, POLLOUT, static_cast<int>(m_limits.idle.count())) <= 0) return -1;
  ssize_t n;
  do n = send(m_fd, ptr, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  // This may be less than size; the rest is left to the caller.
  return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressOf(address, ip, port);
}

}  // namespace camsim
