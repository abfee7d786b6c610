// SPDX-License-Identifier: MIT
#pragma once
// SONVELLE_DISCOVERY_ADDRS, read one way by the finder, the music list fetch and the CLI: when
// set (even empty) it is the whole list of probe destinations, and nothing off this machine or
// outside that list is asked on the program's own initiative. Header-only plain C++, so the
// finder library (no Qt, no platform library) takes it as well.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::discovery_addresses {

inline constexpr char kVariable[] = "SONVELLE_DISCOVERY_ADDRS";

// The IPv4 addresses of a comma-separated list, in order and without repeats; blanks around an
// entry are ignored and an entry that is not an address is skipped, never replaced.
inline std::vector<in_addr> Parse(std::string_view text) {
  std::vector<in_addr> list;
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  for (size_t at = 0; at <= text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    std::string_view entry = text.substr(at, comma - at);
    entry.remove_prefix(std::min(entry.find_first_not_of(kBlanks), entry.size()));
    entry.remove_suffix(entry.size() - (entry.find_last_not_of(kBlanks) + 1));
    in_addr address{};
    const auto same = [&](const in_addr& a) { return a.s_addr == address.s_addr; };
    if (inet_pton(AF_INET, std::string(entry).c_str(), &address) == 1 &&
        std::none_of(list.begin(), list.end(), same))
      list.push_back(address);
    at = comma + 1;
  }
  return list;
}

// The variable's list, or nullopt when it is not set and nothing is confined.
inline std::optional<std::vector<in_addr>> FromEnvironment() {
  const char* text = std::getenv(kVariable);
  if (text == nullptr) return std::nullopt;
  return Parse(text);
}

// Whether address (network order) is in the list.
inline bool Lists(const std::vector<in_addr>& list, in_addr address) {
  return std::any_of(list.begin(), list.end(),
                     [&](const in_addr& a) { return a.s_addr == address.s_addr; });
}

}  // namespace platform::discovery_addresses
