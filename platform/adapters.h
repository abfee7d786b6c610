// SPDX-License-Identifier: MIT
#pragma once
// The local IPv4 adapters as fixed-size records chained by next, each with its
// first address and mask as dotted-decimal text.
#include <cstdint>

namespace platform::adapters {

struct IpAddressString {
  char text[16];  // dotted decimal and NUL
};

struct IpAddrEntry {
  IpAddrEntry* next;
  IpAddressString ipAddress;
  IpAddressString ipMask;
  uint32_t context;
};

struct AdapterInfo {
  AdapterInfo* next;
  uint32_t comboIndex;
  char adapterName[260];
  char description[132];
  uint32_t addressLength;
  uint8_t address[8];
  uint32_t index;
  uint32_t type;
  uint32_t dhcpEnabled;
  IpAddrEntry* currentIpAddress;
  IpAddrEntry ipAddressList;
  IpAddrEntry gatewayList;
  IpAddrEntry dhcpServer;
  uint32_t haveWins;
  IpAddrEntry primaryWinsServer;
  IpAddrEntry secondaryWinsServer;
  int64_t leaseObtained;
  int64_t leaseExpires;
};
// One record; a machine with more adapters needs a larger buffer.
constexpr uint32_t kOneAdapterBytes = sizeof(AdapterInfo);

constexpr uint32_t ErrorSuccess = 0;
constexpr uint32_t ErrorBufferOverflow = 111;
constexpr uint32_t ErrorInvalidParameter = 87;
constexpr uint32_t ErrorNoData = 232;

// Fills buffer with the chain; when *sizeBytes is too small, writes the size
// needed and answers ErrorBufferOverflow.
uint32_t GetAdaptersInfo(AdapterInfo* buffer, uint32_t* sizeBytes);

}  // namespace platform::adapters
