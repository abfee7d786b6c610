// SPDX-License-Identifier: MIT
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

// A sanitizer's allocator keeps freed blocks and maps terabytes of shadow: there the
// scan says nothing about the program's own heap and takes far too long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnMemoryScannable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnMemoryScannable = false;
#else
constexpr bool kOwnMemoryScannable = true;
#endif
#else
constexpr bool kOwnMemoryScannable = true;
#endif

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
