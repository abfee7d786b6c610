// SPDX-License-Identifier: MIT
#pragma once
// A fast 64-bit hash of bytes, fed in pieces of any size: the key of the prepared-sound cache
// (not a defence against someone forging collisions; the cache is the user's own).
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace audio {

class ContentHash {
 public:
  explicit ContentHash(uint64_t seed = 0);
  void Add(std::span<const uint8_t> bytes);
  void Add(const std::string& text);
  uint64_t Value() const;
  std::string Hex() const;  // 16 lowercase digits

 private:
  void Round32(const uint8_t* block);

  std::array<uint64_t, 4> m_lanes;
  uint64_t m_seed;
  uint64_t m_total = 0;
  std::array<uint8_t, 32> m_pending{};
  size_t m_pendingLength = 0;
};

}  // namespace audio
