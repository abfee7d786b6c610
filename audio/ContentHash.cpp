// SPDX-License-Identifier: MIT
// Four independent multiply-rotate lanes over 32-byte stripes, then a final avalanche; the
// constants are large odd primes.
#include "audio/ContentHash.h"

#include <cstring>

namespace audio {

namespace {

// Hashes a byte stream to 64 bits so that the result depends on the seed and the bytes, not on how
// they were split between calls. Add tops up a 32-byte pending buffer first, runs full stripes
// straight from the input through Round32, and keeps the tail pending. Value folds the lanes, the
// total length and that tail into one number without changing the state, so more bytes may be
// added afterwards.
constexpr uint64_t kP1 = 11400714785074694791ULL;
constexpr uint64_t kP2 = 14029467366897019727ULL;
constexpr uint64_t kP3 = 1609587929392839161ULL;
constexpr uint64_t kP4 = 9650029242287828579ULL;
constexpr uint64_t kP5 = 2870177450012600261ULL;

// r must stay within 1 to 63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];  // little-endian, whatever the machine
  return v;
}

uint64_t Load32(const uint8_t* p) {
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
         static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24;
}

uint64_t Round(uint64_t acc, uint64_t input) {
  acc += input * kP2;
  acc = Rotl(acc, 31);
  return acc * kP1;
}

uint64_t Merge(uint64_t acc, uint64_t lane) {
  acc ^= Round(0, lane);
  return acc * kP1 + kP4;
}

}  // namespace

ContentHash::ContentHash(uint64_t seed)
    : m_lanes{seed + kP1 + kP2, seed + kP2, seed, seed - kP1}, m_seed(seed) {}

void ContentHash::Round32(const uint8_t* block) {
  for (int k = 0; k < 4; ++k) m_lanes[k] = Round(m_lanes[k], Load64(block + 8 * k));
}

void ContentHash::Add(std::span<const uint8_t> bytes) {
  m_total += bytes.size();
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  if (m_pendingLength > 0) {
    const size_t take = std::min(left, 32 - m_pendingLength);
    std::memcpy(m_pending.data() + m_pendingLength, p, take);
    m_pendingLength += take;
    p += take;
    left -= take;
    // Still short of a stripe means all the input was taken: with 10 bytes pending, adding 5
    // leaves 15 and stops here.
    if (m_pendingLength < 32) return;
    Round32(m_pending.data());
    m_pendingLength = 0;
  }
  for (; left >= 32; p += 32, left -= 32) Round32(p);
  // The pending buffer is empty here, so the remaining 0 to 31 bytes go to its start.
  std::memcpy(m_pending.data(), p, left);
  m_pendingLength = left;
}

void ContentHash::Add(const std::string& text) {
  Add(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

uint64_t ContentHash::Value() const {
  uint64_t h;
  // Below 32 bytes no stripe has run and the lanes depend on nothing but the seed.
  if (m_total >= 32) {
    h = Rotl(m_lanes[0], 1) + Rotl(m_lanes[1], 7) + Rotl(m_lanes[2], 12) + Rotl(m_lanes[3], 18);
    for (const uint64_t lane : m_lanes) h = Merge(h, lane);
  } else {
    h = m_seed + kP5;
  }
  h += m_total;
  const uint8_t* p = m_pending.data();
  size_t left = m_pendingLength;
  // A 15-byte tail is taken as one word of 8, one of 4 and three single bytes.
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ Round(0, Load64(p)), 27) * kP1 + kP4;
  if (left >= 4) {
    h = Rotl(h ^ (Load32(p) * kP1), 23) * kP2 + kP3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * kP5), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
}

std::string ContentHash::Hex() const {
  static const char kDigits[] = "0123456789abcdef";
  const uint64_t v = Value();
  std::string out(16, '0');
  // The top digit comes first, at shift 60, and leading zeros are kept.
  for (int k = 0; k < 16; ++k) out[k] = kDigits[(v >> (60 - 4 * k)) & 0xF];
  return out;
}

}  // namespace audio
