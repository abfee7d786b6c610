// SPDX-License-Identifier: MIT
#pragma once
// The --target options of sonvelle-cli discover: checked all together before a search starts.
#include <string>
#include <vector>

// Joins the targets into the finder's list form; false with why (for the user) when one is
// not an address or a range up to a /22, or when they cover more addresses than a search probes.
bool CheckDiscoverTargets(const std::vector<std::string>& targets, std::string* joined,
                          std::string* why);
// A warning for the user when SONVELLE_DISCOVERY_ADDRS keeps some of the targets from being
// probed (only 127.0.0.0/8 is then); empty otherwise.
std::string UnprobedTargetsNote(const std::vector<std::string>& targets);
