// SPDX-License-Identifier: MIT
#pragma once
// Unicast probes to the search targets, spread over a quarter second so that a /22 does
// not arrive as one burst, and sent twice, as the broadcasts are: a lost datagram costs
// nothing. Every probe is out well before the search window ends.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace pelq {

class TargetPacer {
 public:
  using Clock = std::chrono::steady_clock;

  TargetPacer(std::vector<in_addr> addresses, uint16_t port, Clock::time_point start);

  // Sends the probes due by now; true when any went out.
  bool SendDue(int fd, const std::vector<uint8_t>& probe, Clock::time_point now);
  // When the next probes are due; Clock::time_point::max() once all are out.
  Clock::time_point NextDue(Clock::time_point now) const;

 private:
  Clock::time_point TickTime(size_t round, size_t tick) const;
  size_t Quota(size_t tick) const;
  size_t DueBy(Clock::time_point now) const;

  std::vector<in_addr> m_addresses;
  uint16_t m_port;
  Clock::time_point m_start;
  size_t m_round = 0;
  size_t m_sent = 0;       // of the current round
  bool m_blocked = false;  // the socket's buffer was full: try again on the next tick
};

}  // namespace pelq
