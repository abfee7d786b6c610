// SPDX-License-Identifier: MIT
#pragma once
// The rules every way in shares for text a person gives (names, announcement texts): bytes
// that are not UTF-8 are refused where they are, never replaced, and an announcement is
// measured in bytes, as the voices take it. Plain C++, so the sound code uses it too.
#include <cstddef>
#include <string>
#include <string_view>

#include "res/Limits.h"

namespace textrules {

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points past U+10FFFF included), or npos.
inline size_t FirstNonUtf8Byte(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = b[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return i;
    }
    if (i + length > size) return i;
    if (b[i + 1] < low || b[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if (b[i + k] < 0x80 || b[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// "WHAT is not UTF-8 at byte N", N counted from 0.
inline std::string NotUtf8Problem(std::string_view what, size_t offset) {
  return std::string(what) + " is not UTF-8 at byte " + std::to_string(offset);
}

// Empty when the text may be announced as far as its bytes go (UTF-8, no NUL, at most
// kMaxAnnounceTextBytes); else the one message every front end shows. Blank text is the
// caller's to refuse, in its own words.
inline std::string AnnounceTextProblem(std::string_view utf8) {
  if (const size_t bad = FirstNonUtf8Byte(utf8); bad != std::string_view::npos)
    return NotUtf8Problem("the announcement text", bad);
  if (utf8.find('\0') != std::string_view::npos) return "the announcement text holds a NUL byte";
  if (utf8.size() > kMaxAnnounceTextBytes) {
    return "the announcement text is " + std::to_string(utf8.size()) +
           " bytes of UTF-8, more than the " + std::to_string(kMaxAnnounceTextBytes) +
           " an announcement may have";
  }
  return {};
}

}  // namespace textrules
