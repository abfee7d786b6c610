// SPDX-License-Identifier: MIT
#pragma once
// Builds 388-byte camera records byte by byte, hostile ones included.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "finder/PelqFinder.h"

namespace discovery::testing {

class RecordBuilder {
 public:
  RecordBuilder() { m_bytes.fill(0); }

  // Writes the bytes as given: no NUL is added, so a text that fills its room stays unterminated.
  RecordBuilder& Bytes(size_t offset, std::string_view bytes) {
    std::memcpy(m_bytes.data() + offset, bytes.data(), bytes.size());
    return *this;
  }
  RecordBuilder& Fill(size_t offset, size_t count, uint8_t value) {
    std::memset(m_bytes.data() + offset, value, count);
    return *this;
  }
  RecordBuilder& Port(uint8_t low, uint8_t high) {
    m_bytes[PELQ_OFFSET_PORT] = low;
    m_bytes[PELQ_OFFSET_PORT + 1] = high;
    return *this;
  }
  RecordBuilder& Mac(std::array<uint8_t, 6> mac) {
    std::memcpy(m_bytes.data() + PELQ_OFFSET_MAC, mac.data(), mac.size());
    return *this;
  }
  // An accepted camera with every field set, as a search would report it.
  static RecordBuilder Accepted() {
    RecordBuilder b;
    b.Bytes(PELQ_OFFSET_IP, "192.0.2.7")
        .Bytes(PELQ_OFFSET_NAME, "Porch")
        .Port(0x90, 0x1F)
        .Mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})
        .Bytes(PELQ_OFFSET_VENDOR, "Qelvix")
        .Bytes(PELQ_OFFSET_MODEL, "QVM-415T")
        .Bytes(PELQ_OFFSET_FIRMWARE, "1.03");
    return b;
  }

  const uint8_t* data() const { return m_bytes.data(); }
  uint8_t* data() { return m_bytes.data(); }

 private:
  std::array<uint8_t, PELQ_RECORD_SIZE> m_bytes;
};

}  // namespace discovery::testing
