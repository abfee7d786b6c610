#pragma once
// Looks for a secret in this process's own writable memory (heap, anonymous maps,
// stacks), to prove that credentials do not outlive the call that used them. The
// secret is handed in masked (each byte XOR kSecretMask) so that neither the test
// nor the search leaves a plain copy of its own; a peer that takes the credentials
// runs in a child process for the same reason.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonvelle::test {

constexpr uint8_t kSecretMask = 0x5A;

// The plain text of a masked secret, in a string that does not grow afterwards.
std::string Unmasked(const std::vector<uint8_t>& masked);
// Zeroes a string's bytes and empties it.
void WipeString(std::string* text);

// How many places hold the secret, as 8-bit text or (utf16) as UTF-16LE text.
// -1 when this process's memory cannot be read. `where`, when given, receives the
// address and mapping of each place, for the failure message.
long CountSecretInOwnMemory(const std::vector<uint8_t>& masked, bool utf16 = false,
                            std::string* where = nullptr);

// An HTTP peer in a child process on 127.0.0.1, so that nothing it is sent stays in
// this process: answers a request whose head holds the masked secret with `reply`,
// any other with 401.
class ChildHttpPeer {
 public:
  ChildHttpPeer(std::vector<uint8_t> maskedRequired, std::string reply);
  ~ChildHttpPeer();
  ChildHttpPeer(const ChildHttpPeer&) = delete;
  ChildHttpPeer& operator=(const ChildHttpPeer&) = delete;

  bool Started() const { return m_pid > 0; }
  uint16_t Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  uint16_t m_port = 0;
};

}  // namespace sonvelle::test
