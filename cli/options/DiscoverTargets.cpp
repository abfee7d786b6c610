// SPDX-License-Identifier: MIT
#include "cli/options/DiscoverTargets.h"

#include "finder/SearchTargets.h"
#include "platform/discovery_addresses.h"
#include "platform/loopback.h"

// Judges the --target words of a search and puts them into text. CheckDiscoverTargets parses each
// word, adds up the addresses and joins the ranges with commas; UnprobedTargetsNote parses the
// same words again to list those outside loopback. When the check returns false, *joined may
// already hold earlier targets and must not be used.
bool CheckDiscoverTargets(const std::vector<std::string>& targets, std::string* joined,
                          std::string* why) {
  size_t addresses = 0;
  joined->clear();
  for (const std::string& text : targets) {
    pelq::TargetRange range;
    const pelq::TargetError error = pelq::ParseTarget(text, &range);
    if (error != pelq::TargetError::kNone) {
      *why = "--target '" + text + "': " + pelq::TargetErrorText(error);
      return false;
    }
    addresses += pelq::TargetAddressCount(range);
    *joined += (joined->empty() ? "" : ",") + pelq::TargetText(range);
  }
  // The limit is on the sum, so ranges that pass one by one can fail together, and an address
  // covered twice counts twice.
  if (addresses > pelq::kMaxTargetAddresses) {
    *why = "the targets cover " + std::to_string(addresses) +
           " addresses; one search probes at most " + std::to_string(pelq::kMaxTargetAddresses);
    return false;
  }
  return true;
}

std::string UnprobedTargetsNote(const std::vector<std::string>& targets) {
  if (!platform::discovery_addresses::FromEnvironment()) return "";
  std::string left;
  for (const std::string& text : targets) {
    pelq::TargetRange range;
    if (pelq::ParseTarget(text, &range) == pelq::TargetError::kNone &&
        !platform::loopback::IsLoopback(range.network))
      left += (left.empty() ? "" : ", ") + pelq::TargetText(range);
  }
  if (left.empty()) return "";
  return "SONVELLE_DISCOVERY_ADDRS is set, so only targets in 127.0.0.0/8 are probed; not "
         "probed: " +
         left;
}
