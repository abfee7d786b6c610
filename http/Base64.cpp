// SPDX-License-Identifier: MIT
// Base64 for the Basic authentication header, with a line feed after every
// 19 full groups (76 characters), never after the padded tail.
#include "http/Base64.h"

namespace http {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kGroupsPerLine = 19;
}  // namespace

int32_t Base64Encode(const uint8_t* data, uint32_t length, char* out) {
  char* w = out;
  uint32_t i = 0;
  uint32_t groupsOnLine = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    *w++ = kAlphabet[(v >> 18) & 63];
    *w++ = kAlphabet[(v >> 12) & 63];
    *w++ = kAlphabet[(v >> 6) & 63];
    *w++ = kAlphabet[v & 63];
    if (++groupsOnLine == kGroupsPerLine) {
      *w++ = '\n';
      groupsOnLine = 0;
    }
  }
  const uint32_t tail = length - i;
  if (tail > 0) {
    const uint32_t v = (uint32_t(data[i]) << 16) | (tail == 2 ? uint32_t(data[i + 1]) << 8 : 0);
    *w++ = kAlphabet[(v >> 18) & 63];
    *w++ = kAlphabet[(v >> 12) & 63];
    *w++ = tail == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *w++ = '=';
  }
  *w = '\0';
  return static_cast<int32_t>(w - out);
}

}  // namespace http
