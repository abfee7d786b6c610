// SPDX-License-Identifier: MIT
#pragma once
// Points the finder of this test process at loopback and at one discovery port only.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "finder/PelqFinder.h"
#include "tests/finder/FinderReceiver.h"

namespace sonvelle::test {

inline void AimFinder(uint16_t discoveryPort, const char* addresses = "127.0.0.1") {
  setenv("SONVELLE_DISCOVERY_ADDRS", addresses, 1);
  setenv("SONVELLE_DISCOVERY_PORT", std::to_string(discoveryPort).c_str(), 1);
}

// A search that is destroyed with the test, so no test leaks a worker thread.
struct Search {
  PelqHandle handle = PelqCreateSearch(0);
  ~Search() { PelqDestroySearch(handle); }
  void Start(FinderReceiver& receiver) {
    const PelqWindow window = receiver.Window();
    ASSERT_EQ(PelqSetNotifyWindow(handle, &window, 1174), 0);
    ASSERT_EQ(PelqStartSearch(handle, 1), 0);
  }
};

}  // namespace sonvelle::test
