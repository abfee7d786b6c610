// SPDX-License-Identifier: MIT
#include "finder/SearchTargets.h"

#include <arpa/inet.h>

#include <set>

#include "platform/loopback.h"

namespace pelq {
namespace {

// Turns target text into checked ranges, and ranges into the addresses to probe. ParseTargetList
// runs ParseTarget over the entries SplitTargetList cuts apart; ExpandTargets then lists each
// range's hosts without repeats. Ranges stay in host byte order, and network order is used only
// inside an in_addr. MaskOf treats prefix 0 apart because shifting a 32-bit value by 32 is
// undefined.
uint32_t MaskOf(int prefix) { return prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix); }

// Where a unicast probe has no business: "this network", multicast, reserved and the
// limited broadcast (the search sends that one itself).
bool IsUnicastRange(uint32_t network, int prefix) {
  // Testing the last address covers the whole range: one ending at 0xDFFFFFFF passes, one reaching
  // 0xE0000000 does not.
  const uint32_t last = network | ~MaskOf(prefix);
  return (network >> 24) != 0 && last < 0xE0000000u;
}

}  // namespace

TargetError ParseTarget(const std::string& text, TargetRange* out) {
  const size_t slash = text.find('/');
  const std::string address = text.substr(0, slash);
  in_addr parsed{};
  if (address.empty() || inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    return TargetError::kNotAnAddress;
  int prefix = 32;
  if (slash != std::string::npos) {
    const std::string digits = text.substr(slash + 1);
    // Two digits at most keep the value below 100, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 2) return TargetError::kBadPrefix;
    prefix = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return TargetError::kBadPrefix;
      prefix = prefix * 10 + (c - '0');
    }
    if (prefix > 32) return TargetError::kBadPrefix;
  }
  if (prefix < kShortestTargetPrefix) return TargetError::kRangeTooLarge;
  // Host bits are cleared, so an address ending in .77/24 is kept as .0/24 and every spelling of a
  // range gives the same text.
  const uint32_t network = ntohl(parsed.s_addr) & MaskOf(prefix);
  if (!IsUnicastRange(network, prefix)) return TargetError::kNotUnicast;
  *out = TargetRange{network, prefix};
  return TargetError::kNone;
}

std::string TargetText(const TargetRange& range) {
  in_addr address{htonl(range.network)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return range.prefix == 32 ? std::string(text)
                            : std::string(text) + "/" + std::to_string(range.prefix);
}

std::string TargetErrorText(TargetError error) {
  switch (error) {
    case TargetError::kNone: return "";
    case TargetError::kNotAnAddress: return "not an IPv4 address or range (ADDR or ADDR/PREFIX)";
    case TargetError::kBadPrefix: return "the prefix after '/' must be a number from 22 to 32";
    case TargetError::kRangeTooLarge: return "the range is larger than a /22 (1024 addresses)";
    case TargetError::kNotUnicast:
      return "not a unicast address (0.x, multicast, reserved or broadcast)";
  }
  return "";
}

size_t TargetAddressCount(const TargetRange& range) {
  const size_t all = size_t{1} << (32 - range.prefix);
  // A /24 counts 254, without its network and broadcast addresses; a /31 counts 2 and a /32 counts
  // 1. ExpandTargets uses the same bounds.
  return range.prefix >= 31 ? all : all - 2;
}

bool ExpandTargets(const std::vector<TargetRange>& ranges, size_t limit, bool loopbackOnly,
                   std::vector<in_addr>* out) {
  std::set<uint32_t> seen;
  for (const in_addr& a : *out) seen.insert(ntohl(a.s_addr));
  size_t added = 0;
  for (const TargetRange& range : ranges) {
    if (loopbackOnly && !platform::loopback::IsLoopback(range.network)) continue;
    const uint32_t size = uint32_t{1} << (32 - range.prefix);
    const uint32_t first = range.prefix >= 31 ? 0 : 1;
    const uint32_t last = range.prefix >= 31 ? size - 1 : size - 2;
    for (uint32_t host = first; host <= last; ++host) {
      const uint32_t address = range.network + host;
      // Duplicates are skipped before the limit is tested, so they use up none of it. On false,
      // the addresses added so far stay in out.
      if (!seen.insert(address).second) continue;
      if (added == limit) return false;
      out->push_back(in_addr{htonl(address)});
      ++added;
    }
  }
  return true;
}

std::vector<std::string> SplitTargetList(const std::string& text) {
  std::vector<std::string> entries;
  std::string entry;
  // The added line end closes the last entry, so nothing is left over after the loop.
  for (const char c : text + "\n") {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  return entries;
}

// Valid entries are appended even when others fail, so a caller wanting all or nothing must
// discard out on false. Empty text returns true and adds nothing.
bool ParseTargetList(const std::string& text, std::vector<TargetRange>* out) {
  bool allValid = true;
  for (const std::string& entry : SplitTargetList(text)) {
    TargetRange range;
    if (ParseTarget(entry, &range) == TargetError::kNone)
      out->push_back(range);
    else
      allValid = false;
  }
  return allValid;
}

}  // namespace pelq
