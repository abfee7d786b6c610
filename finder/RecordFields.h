// SPDX-License-Identifier: MIT
#pragma once
// Fields laid out the same way in the discovery reply and in the 388-byte
// camera record: the HTTP port, little-endian whatever the host's byte order,
// and the MAC address as text. Shared by the finder, its readers and the
// simulated camera, so no Qt here.
#include <cstdint>
#include <cstdio>
#include <string>

namespace pelq {

inline uint16_t GetLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline void PutLe16(uint16_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Twelve upper-case hex digits, first octet first.
inline std::string MacText(const uint8_t* mac) {
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return std::string(text, 12);
}

}  // namespace pelq
