// SPDX-License-Identifier: MIT
#include "finder/ProbeTargets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "finder/DiscoveryWire.h"
#include "platform/discovery_addresses.h"

namespace pelq {
namespace {

// Plans where a search sends its probes: the port, the general destinations and the unicast
// addresses. Destinations set in the environment are taken as they stand and also limit the search
// targets to loopback. Otherwise the interfaces are walked, and AddOnce keeps a broadcast address
// two of them share from being probed twice.
void AddOnce(std::vector<in_addr>* list, in_addr address) {
  const auto same = [&](const in_addr& a) { return a.s_addr == address.s_addr; };
  if (std::none_of(list->begin(), list->end(), same)) list->push_back(address);
}

uint16_t PortFromEnvironment() {
  const char* text = std::getenv("SONVELLE_DISCOVERY_PORT");
  if (text == nullptr || *text == '\0') return kDefaultDiscoveryPort;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text must be a number: "41174x" stops at the x and gives the default port, as do 0
  // and 65536.
  if (*end != '\0' || value < 1 || value > 65535) return kDefaultDiscoveryPort;
  return static_cast<uint16_t>(value);
}

}  // namespace

ProbePlan PlanProbes(const std::vector<TargetRange>& searchTargets) {
  ProbePlan plan;
  plan.port = PortFromEnvironment();
  std::optional<std::vector<in_addr>> confined = platform::discovery_addresses::FromEnvironment();
  ExpandTargets(searchTargets, kMaxTargetAddresses, confined.has_value(), &plan.unicast);
  if (confined) {
    plan.targets = std::move(*confined);
    return plan;
  }
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
      // Without IFF_BROADCAST this field can hold a point-to-point peer's address, so the flag is
      // tested before it is used.
      if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_BROADCAST) == 0 ||
          i->ifa_broadaddr == nullptr)
        continue;
      AddOnce(&plan.targets, reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr);
    }
    freeifaddrs(interfaces);
  }
  // Added even when getifaddrs fails, so this path always has destinations.
  AddOnce(&plan.targets, in_addr{htonl(INADDR_BROADCAST)});
  AddOnce(&plan.targets, in_addr{htonl(INADDR_LOOPBACK)});
  return plan;
}

}  // namespace pelq
