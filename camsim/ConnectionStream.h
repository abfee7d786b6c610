// SPDX-License-Identifier: MIT
#pragma once
// A served connection as httplib reads and writes it, with the limits that keep a slow or
// silent client from holding a camera: the request head must arrive whole within a deadline,
// and a body must keep flowing at a minimum rate.
#include <chrono>
#include <string>

#include <httplib.h>

namespace camsim {

// A request's line and headers must be in within this of the request's start, so that clients
// that dribble them cannot hold a camera's connections (docs/camsim.md).
inline constexpr std::chrono::milliseconds kHeadDeadline{5000};
// What --wait-for-headers gives instead: a day, as good as never.
inline constexpr std::chrono::milliseconds kNoHeadDeadline{24 * 60 * 60 * 1000};

struct ConnectionLimits {
  std::chrono::milliseconds head = kHeadDeadline;  // request line and headers
  std::chrono::milliseconds keepAlive{1000};       // wait for the first byte of a further request
  std::chrono::milliseconds idle{5000};            // longest pause inside a body, and for a write
  size_t maxHeadBytes = 64 * 1024;
  std::chrono::milliseconds rateGrace{10000};  // a body may start slowly for this long
  size_t minBytesPerSecond = 1024;             // then it must average at least this
};

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, const ConnectionLimits& limits) : m_fd(fd), m_limits(limits) {}

  // A new request is awaited; the first one may take the whole head deadline to start.
  void BeginRequest(bool first);
  // The head is in; what follows is body.
  void BeginBody();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_fd; }

 private:
  using Clock = std::chrono::steady_clock;
  // How long the next read may wait, in ms; negative when the client is too slow already.
  int ReadBudgetMs() const;

  int m_fd;
  ConnectionLimits m_limits;
  bool m_inBody = false;
  bool m_sawByte = false;
  Clock::time_point m_start{};
  Clock::time_point m_firstByteDue{};
  size_t m_received = 0;  // in the current phase
  char m_buffer[16384];
  size_t m_begin = 0;
  size_t m_end = 0;
};

}  // namespace camsim
