// SPDX-License-Identifier: MIT
#pragma once
// Ports of 127.0.0.1 that refuse connections for as long as a test needs them. A port that
// was merely free a moment ago may meanwhile be given to a server of a test running beside.
#include <cstdint>

namespace sonvelle::test {

// Keeps a TCP port bound but not listening: a connection to it is refused, as at an address
// a camera left, and the system gives the port to no other socket. Port 0 holds a fresh one.
class TcpPortHold {
 public:
  explicit TcpPortHold(uint16_t port = 0);
  ~TcpPortHold();
  TcpPortHold(const TcpPortHold&) = delete;
  TcpPortHold& operator=(const TcpPortHold&) = delete;
  bool Held() const { return m_port != 0; }
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// A port that refuses every connection until the test's process ends; 0 when none can be had.
uint16_t RefusingLoopbackPort();

// A UDP port of 127.0.0.1, free a moment ago, for a discovery search of this test alone: the
// port is claimed, until the process ends, against every other test that asks here, so two
// tests running side by side never search the same port and see each other's cameras.
uint16_t FreeUdpPort();

}  // namespace sonvelle::test
