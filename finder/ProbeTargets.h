#pragma once
// Where a search sends its probes: the discovery port and the destination addresses.
#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace pelq {

struct ProbePlan {
  uint16_t port = 0;
  std::vector<in_addr> targets;
};

// SONVELLE_DISCOVERY_PORT overrides the port (an invalid value keeps the default).
// SONVELLE_DISCOVERY_ADDRS, when set, is the whole list of destinations (entries that are
// not IPv4 addresses are skipped, never replaced by broadcasts); otherwise the broadcast
// address of every IPv4 interface that is up, 255.255.255.255 and loopback.
ProbePlan PlanProbes();

// Parses a comma-separated list of IPv4 addresses, skipping bad entries and repeats.
std::vector<in_addr> ParseAddressList(const char* text);

}  // namespace pelq
