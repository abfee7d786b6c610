// SPDX-License-Identifier: MIT
#pragma once
// Search targets: IPv4 addresses and ranges that a search probes by unicast, for cameras
// that broadcasts do not reach. No toolkit types: the finder, the CLI and the desktop
// program share this.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelq {

// The widest range one target may name: a /22, 1024 addresses.
constexpr int kShortestTargetPrefix = 22;
// Addresses one search probes at most, the given targets first, then the stored ones.
constexpr size_t kMaxTargetAddresses = 4096;

enum class TargetError {
  kNone,
  kNotAnAddress,   // not ADDR or ADDR/PREFIX with a dotted-quad IPv4 address
  kBadPrefix,      // the prefix is not a number from 0 to 32
  kRangeTooLarge,  // shorter than a /22
  kNotUnicast,     // 0.0.0.0/8, multicast, reserved or the limited broadcast
};

struct TargetRange {
  uint32_t network = 0;  // host byte order, host bits clear
  int prefix = 32;

  bool operator==(const TargetRange&) const = default;
};

// Reads "ADDR" or "ADDR/PREFIX" (host bits of ADDR are cleared). No spaces inside.
TargetError ParseTarget(const std::string& text, TargetRange* out);
// The canonical text: "ADDR" for a /32, "NETWORK/PREFIX" otherwise.
std::string TargetText(const TargetRange& range);
// A sentence for the user about why a text is not a target.
std::string TargetErrorText(TargetError error);

// Addresses a range stands for: every one of a /31 or /32; the others skip their network
// and broadcast addresses.
size_t TargetAddressCount(const TargetRange& range);

// Appends the addresses of the ranges, in order and each once, up to limit addresses in all.
// When loopbackOnly is set, ranges outside 127.0.0.0/8 give nothing. Returns false when
// the limit left some out.
bool ExpandTargets(const std::vector<TargetRange>& ranges, size_t limit, bool loopbackOnly,
                   std::vector<in_addr>* out);

// Splits a list of targets (separated by commas, spaces, tabs or line ends) into its
// entries; entries are not checked.
std::vector<std::string> SplitTargetList(const std::string& text);
// Appends the valid entries of a list; false when any entry was not a target.
bool ParseTargetList(const std::string& text, std::vector<TargetRange>* out);

}  // namespace pelq
