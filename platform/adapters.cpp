// SPDX-License-Identifier: MIT
// The local IPv4 adapters, one record per interface that is up and has an
// IPv4 address, chained inside the caller's buffer. Read with getifaddrs, not
// through a network library, so that the programs need not load one to start.
#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::adapters {

namespace {

// Adapter types, numbered as the desktop program has always reported them.
constexpr uint32_t kTypeUnknown = 0;
constexpr uint32_t kTypeLoopback = 1;
constexpr uint32_t kTypeVirtual = 2;
constexpr uint32_t kTypeEthernet = 3;
constexpr uint32_t kTypePpp = 6;

struct HardwareType {
  unsigned short arp;
  uint32_t type;
};
// A hardware type missing from this table leaves the adapter at kTypeUnknown.
constexpr HardwareType kHardwareTypes[] = {
    {ARPHRD_ETHER, kTypeEthernet}, {ARPHRD_LOOPBACK, kTypeLoopback}, {ARPHRD_PPP, kTypePpp},
    {ARPHRD_NONE, kTypeVirtual},   {ARPHRD_TUNNEL, kTypeVirtual},    {ARPHRD_SIT, kTypeVirtual},
};

struct Found {
  std::string name;
  in_addr ip{};
  in_addr mask{};
  unsigned char mac[8]{};
  uint32_t macLength = 0;
  uint32_t type = kTypeUnknown;
};

// The link-level entry of the interface named, for its hardware address and type.
void AddLink(const ifaddrs* all, Found* f) {
  // getifaddrs gives an interface separate entries for its link level and for each address, tied
  // together by name alone, so the whole list is searched again from its head.
  for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET || f->name != i->ifa_name)
      continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
    // sll_halen can exceed the eight bytes sll_addr holds, so the length is capped before the
    // copy; an Ethernet address gives 6.
    f->macLength = std::min<uint32_t>(link->sll_halen, sizeof f->mac);
    std::memcpy(f->mac, link->sll_addr, f->macLength);
    for (const HardwareType& h : kHardwareTypes)
      if (h.arp == link->sll_hatype) f->type = h.type;
    return;
  }
}

std::vector<Found> UpIpv4Adapters() {
  std::vector<Found> found;
  ifaddrs* all = nullptr;
  // A failure looks the same as having no adapters: GetAdaptersInfo turns the empty list into
  // ErrorNoData.
  if (::getifaddrs(&all) != 0) return found;
  for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0) continue;
    // The first address stands for the adapter.
    if (std::any_of(found.begin(), found.end(),
                    [&](const Found& f) { return f.name == i->ifa_name; }))
      continue;
    Found f;
    f.name = i->ifa_name;
    f.ip = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if (i->ifa_netmask != nullptr)
      f.mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr;
    // Needs the list still allocated. Found keeps copies of the name and addresses, so the result
    // outlives freeifaddrs.
    AddLink(all, &f);
    found.push_back(f);
  }
  ::freeifaddrs(all);
  return found;
}

// Cuts text that does not fit and always terminates it: a room of 16 takes 15 characters. The room
// must be at least 1, or room - 1 wraps around.
void CopyText(char* dest, size_t room, const char* text) {
  const size_t n = std::min(room - 1, std::strlen(text));
  std::memcpy(dest, text, n);
  dest[n] = '\0';
}

void CopyAddress(IpAddressString* dest, in_addr address) {
  if (::inet_ntop(AF_INET, &address, dest->text, sizeof dest->text) == nullptr)
    CopyText(dest->text, sizeof dest->text, "0.0.0.0");
}

void Fill(AdapterInfo* record, const Found& f, uint32_t comboIndex) {
  // Fields not assigned below, such as dhcpEnabled, the lease times and the entries' own next
  // pointers, stay zero or null.
  std::memset(record, 0, sizeof *record);
  record->comboIndex = comboIndex;
  CopyText(record->adapterName, sizeof record->adapterName, f.name.c_str());
  CopyText(record->description, sizeof record->description, f.name.c_str());
  record->addressLength = f.macLength;
  std::memcpy(record->address, f.mac, f.macLength);
  // Looked up now rather than taken from the list, so it is 0 if the interface has vanished since.
  record->index = ::if_nametoindex(f.name.c_str());
  record->type = f.type;
  CopyAddress(&record->ipAddressList.ipAddress, f.ip);
  CopyAddress(&record->ipAddressList.ipMask, f.mask);
  for (IpAddrEntry* e : {&record->gatewayList, &record->dhcpServer, &record->primaryWinsServer,
                         &record->secondaryWinsServer}) {
    CopyText(e->ipAddress.text, sizeof(IpAddressString), "0.0.0.0");
    CopyText(e->ipMask.text, sizeof(IpAddressString), "0.0.0.0");
  }
}

}  // namespace

// Callers may ask for the size first with a null buffer, then call again with that much room. Each
// call reads the adapters anew, so the second can still answer ErrorBufferOverflow if one has
// appeared in between. On success *sizeBytes keeps the caller's value.
uint32_t GetAdaptersInfo(AdapterInfo* buffer, uint32_t* sizeBytes) {
  if (sizeBytes == nullptr) return ErrorInvalidParameter;
  const std::vector<Found> found = UpIpv4Adapters();
  if (found.empty()) return ErrorNoData;
  const uint64_t needed = uint64_t(found.size()) * sizeof(AdapterInfo);
  if (needed > UINT32_MAX) return ErrorBufferOverflow;
  if (buffer == nullptr || *sizeBytes < needed) {
    *sizeBytes = static_cast<uint32_t>(needed);
    return ErrorBufferOverflow;
  }
  for (size_t i = 0; i < found.size(); ++i) {
    Fill(&buffer[i], found[i], static_cast<uint32_t>(i));
    // The links point into the caller's buffer, so a chain copied elsewhere still refers to the
    // original records. With two adapters, record 0 points to record 1, whose next is null.
    buffer[i].next = i + 1 < found.size() ? &buffer[i + 1] : nullptr;
  }
  return ErrorSuccess;
}

}  // namespace platform::adapters
