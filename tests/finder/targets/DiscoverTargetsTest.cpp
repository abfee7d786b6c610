// SPDX-License-Identifier: MIT
// The --target options of sonvelle-cli discover, checked before any search starts (nothing
// is sent here), and the warning for targets that the test environment keeps unprobed.
#include "cli/options/DiscoverTargets.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Compares exact texts from two functions: CheckDiscoverTargets joins valid targets in canonical
// form or gives a reason, and UnprobedTargetsNote names targets that an environment variable holds
// back. The size limit is tried on both sides: four /22 ranges hold 4 x 1022 = 4088 addresses, a
// /29 adds 6 for 4094, and a /28 adds 14 for 4102. The second test changes the variable for the
// whole process and restores it at the end.
TEST(DiscoverTargets, JoinedInCanonicalFormOrRefusedWithAReason) {
  std::string joined, why;
  EXPECT_TRUE(CheckDiscoverTargets({}, &joined, &why));
  EXPECT_EQ(joined, "");
  EXPECT_TRUE(CheckDiscoverTargets({"10.0.0.9/24", "10.1.0.1/32", "127.0.0.2"}, &joined, &why));
  EXPECT_EQ(joined, "10.0.0.0/24,10.1.0.1,127.0.0.2");
  EXPECT_FALSE(CheckDiscoverTargets({"10.0.0.1", "10.0.0.0/21"}, &joined, &why));
  EXPECT_EQ(why, "--target '10.0.0.0/21': the range is larger than a /22 (1024 addresses)");
  EXPECT_TRUE(CheckDiscoverTargets(
      {"10.0.0.0/22", "10.0.4.0/22", "10.0.8.0/22", "10.0.12.0/22", "10.0.16.0/29"}, &joined,
      &why));
  EXPECT_FALSE(CheckDiscoverTargets(
      {"10.0.0.0/22", "10.0.4.0/22", "10.0.8.0/22", "10.0.12.0/22", "10.0.16.0/28"}, &joined,
      &why));
  EXPECT_EQ(why, "the targets cover 4102 addresses; one search probes at most 4096");
}

TEST(DiscoverTargets, NoteNamesTargetsKeptOnThisMachine) {
  // The variable must come from the test's environment; the std::string built from it below cannot
  // take null.
  ASSERT_NE(std::getenv("SONVELLE_DISCOVERY_ADDRS"), nullptr);
  EXPECT_EQ(UnprobedTargetsNote({"127.0.0.2", "127.0.4.0/22"}), "");
  EXPECT_EQ(
      UnprobedTargetsNote({"192.0.2.9/24", "127.0.0.2", "10.0.0.1"}),
      "SONVELLE_DISCOVERY_ADDRS is set, so only targets in 127.0.0.0/8 are probed; not probed: "
      "192.0.2.0/24, 10.0.0.1");
  // A copy, because unsetenv may invalidate the pointer that getenv returned.
  const std::string saved = std::getenv("SONVELLE_DISCOVERY_ADDRS");
  unsetenv("SONVELLE_DISCOVERY_ADDRS");
  EXPECT_EQ(UnprobedTargetsNote({"192.0.2.9/24"}), "");
  setenv("SONVELLE_DISCOVERY_ADDRS", saved.c_str(), 1);
}

}  // namespace
