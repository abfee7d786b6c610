// SPDX-License-Identifier: MIT
#pragma once
// Answers discovery probes for every camera of this process, one unicast reply each.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "finder/DiscoveryWire.h"

namespace camsim {

class DiscoveryResponder {
 public:
  // loopbackOnly: the cameras listen on loopback, so probes from elsewhere could not reach them.
  DiscoveryResponder(std::vector<pelq::Reply> cameras, bool loopbackOnly);
  ~DiscoveryResponder();
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // address: INADDR_ANY in network order, or the one address whose probes are answered
  // (broadcasts then do not reach the responder).
  bool Bind(uint32_t address, uint16_t port, std::string* error);
  void Start();
  void Stop();

 private:
  void Run();
  void Answer(const uint8_t* probe, size_t size, const void* from, unsigned fromLength);

  std::vector<pelq::Reply> m_cameras;
  bool m_loopbackOnly;
  int m_socket = -1;
  int m_wake[2] = {-1, -1};
  std::thread m_thread;
};

}  // namespace camsim
