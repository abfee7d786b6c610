// SPDX-License-Identifier: MIT
#pragma once
// A hand-driven camera on the discovery port of 127.0.0.1: it records each probe and
// answers it with whatever datagrams the test scripts, well formed or not.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvelle::test {

using Bytes = std::vector<uint8_t>;

// A reply as the discovery protocol lays it out; fields are (type, text) pairs.
Bytes ReplyBytes(uint32_t nonce, uint16_t httpPort, const uint8_t mac[6],
                 const std::vector<std::pair<uint8_t, std::string>>& fields);
// The usual four fields of an accepted camera.
Bytes GoodReply(uint32_t nonce, uint16_t httpPort, uint8_t macLast,
                const std::string& name = "raw");

class RawUdpCamera {
 public:
  using Script = std::function<std::vector<Bytes>(uint32_t nonce)>;
  // fromOtherPort: answer from a second socket, not from the discovery port.
  explicit RawUdpCamera(Script script, bool fromOtherPort = false);
  ~RawUdpCamera();

  bool Started() const { return m_socket >= 0; }
  uint16_t Port() const { return m_port; }
  std::vector<Bytes> Probes();

 private:
  void Run();
  Script m_script;
  int m_socket = -1;
  int m_otherSocket = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_quit{false};
  std::mutex m_mutex;
  std::vector<Bytes> m_probes;
  std::thread m_thread;
};

}  // namespace sonvelle::test
