// SPDX-License-Identifier: MIT
#pragma once
// Base64 with a line feed after every 76 characters of text.
#include <cstdint>

namespace http {

// Output room needed for n input bytes: 4*ceil(n/3) + n/57 + 1 (the NUL).
constexpr uint32_t Base64EncodedRoom(uint32_t n) { return 4 * ((n + 2) / 3) + n / 57 + 1; }

// Writes the text and a NUL into out; returns the characters written without the NUL.
int32_t Base64Encode(const uint8_t* data, uint32_t length, char* out);

}  // namespace http
