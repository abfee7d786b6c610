// SPDX-License-Identifier: MIT
#pragma once
// Where a search sends its probes: the discovery port and the destination addresses.
#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "finder/SearchTargets.h"

namespace pelq {

struct ProbePlan {
  uint16_t port = 0;
  std::vector<in_addr> targets;
  std::vector<in_addr> unicast;  // the addresses of the search targets, probed paced
};

// SONVELLE_DISCOVERY_PORT overrides the port (an invalid value keeps the default).
// SONVELLE_DISCOVERY_ADDRS, when set, is the whole list of destinations (as
// platform/discovery_addresses.h reads it: never replaced by broadcasts); otherwise the broadcast
// address of every IPv4 interface that is up, 255.255.255.255 and loopback.
// The search targets add unicast addresses; while SONVELLE_DISCOVERY_ADDRS is set only
// those in 127.0.0.0/8 are kept, so a test or demo never sends off this machine.
ProbePlan PlanProbes(const std::vector<TargetRange>& searchTargets = {});

}  // namespace pelq
