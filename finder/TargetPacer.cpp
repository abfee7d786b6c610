// SPDX-License-Identifier: MIT
#include "finder/TargetPacer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "finder/SearchTypes.h"

namespace pelq {
namespace {

// Paces datagrams by comparing how many should have left by now with how many have. The clock
// gives a tick within the current round, the tick gives a cumulative quota, and SendDue sends up
// to it; NextDue turns the same quota back into a time to wake. Progress is just the round and an
// index into the address list, so a late call catches up by itself.
constexpr size_t kRounds = 2;
constexpr int kTargetTickMs = 5;
constexpr size_t kTargetTicks = 50;  // a round is spread over 250 ms
constexpr size_t kTargetBurst = 16;  // a few targets go at once, with the broadcasts

}  // namespace

TargetPacer::TargetPacer(std::vector<in_addr> addresses, uint16_t port, Clock::time_point start)
    : m_addresses(std::move(addresses)), m_port(port), m_start(start) {
  // With no addresses no quota ever exceeds m_sent, so NextDue would ask to be called at once
  // instead of reporting the end.
  if (m_addresses.empty()) m_round = kRounds;
}

TargetPacer::Clock::time_point TargetPacer::TickTime(size_t round, size_t tick) const {
  return m_start + std::chrono::milliseconds(static_cast<int>(round) * kProbeRepeatMs +
                                             static_cast<int>(tick) * kTargetTickMs);
}

size_t TargetPacer::Quota(size_t tick) const {
  // Rounded up, so the last tick yields the full count. 1024 addresses give 21 at tick 0 and 1024
  // at tick 49; with 100 the burst leads, 16 at tick 0 and all 100 by tick 6.
  const size_t spread = (m_addresses.size() * (tick + 1) + kTargetTicks - 1) / kTargetTicks;
  return std::min(m_addresses.size(), std::max(spread, kTargetBurst * (tick + 1)));
}

size_t TargetPacer::DueBy(Clock::time_point now) const {
  const Clock::time_point first = TickTime(m_round, 0);
  if (now < first) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - first).count();
  const size_t tick = static_cast<size_t>(elapsed / kTargetTickMs);
  return Quota(tick < kTargetTicks ? tick : kTargetTicks - 1);
}

bool TargetPacer::SendDue(int fd, const std::vector<uint8_t>& probe, Clock::time_point now) {
  bool sent = false;
  while (m_round < kRounds) {
    const size_t due = DueBy(now);
    while (m_sent < due) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(m_port);
      to.sin_addr = m_addresses[m_sent];
      const ssize_t n =
          sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
        // m_sent stays put, so the next call retries this same address.
        m_blocked = true;
        return sent;
      }
      // Any other failure (no route, say) is that address's alone: go on with the next.
      if (n == static_cast<ssize_t>(probe.size())) sent = true;
      ++m_sent;
    }
    m_blocked = false;
    if (m_sent < m_addresses.size()) return sent;
    // The loop then asks DueBy about the new round, which gives 0 until that round's start time.
    ++m_round;
    m_sent = 0;
  }
  return sent;
}

TargetPacer::Clock::time_point TargetPacer::NextDue(Clock::time_point now) const {
  if (m_round >= kRounds) return Clock::time_point::max();
  // The tick of the unsent probe may already be past; counting from now keeps the caller from
  // spinning on a full buffer.
  if (m_blocked) return now + std::chrono::milliseconds(kTargetTickMs);
  for (size_t tick = 0; tick < kTargetTicks; ++tick) {
    // With 100 addresses and 16 sent, tick 1 (quota 32) is the first with work. The time may lie
    // in the past when the caller is late.
    if (Quota(tick) > m_sent) return TickTime(m_round, tick);
  }
  return now;
}

}  // namespace pelq
