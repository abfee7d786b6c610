// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for 8-bit header lines "Name: value".
#include <strings.h>

#include <string_view>

namespace platform::inet {

// The name before the first colon, or empty when there is none.
inline std::string_view HeaderName(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
}

// Header names compare without regard to ASCII case.
inline bool SameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

inline std::string_view TrimHeaderText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace platform::inet
