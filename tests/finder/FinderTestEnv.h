#pragma once
// Points the finder of this test process at loopback and at one discovery port only.
#include <cstdint>
#include <cstdlib>
#include <string>

namespace sonvelle::test {

inline void AimFinder(uint16_t discoveryPort, const char* addresses = "127.0.0.1") {
  setenv("SONVELLE_DISCOVERY_ADDRS", addresses, 1);
  setenv("SONVELLE_DISCOVERY_PORT", std::to_string(discoveryPort).c_str(), 1);
}

}  // namespace sonvelle::test
