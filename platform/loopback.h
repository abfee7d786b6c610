// SPDX-License-Identifier: MIT
#pragma once
// Which hosts are this machine's own: the IPv4 loopback network 127.0.0.0/8. The one rule the
// finder, the simulated camera and the music list fetch share to keep tests on the machine.
#include <arpa/inet.h>

#include <cstdint>

namespace platform::loopback {

// An IPv4 address in host byte order.
inline constexpr bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

// An IPv4 address in dotted decimal; a host name never counts.
inline bool IsLoopbackText(const char* text) {
  in_addr address{};
  return inet_pton(AF_INET, text, &address) == 1 && IsLoopback(ntohl(address.s_addr));
}

}  // namespace platform::loopback
