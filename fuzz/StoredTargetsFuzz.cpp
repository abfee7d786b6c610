// SPDX-License-Identifier: MIT
// The finder's own reading of the stored search targets, from a store file as a damaged
// disk or a hand edit may leave it, and the targets read from it.
#include <cstdlib>
#include <string>
#include <vector>

#include "finder/SearchTargets.h"
#include "finder/StoredTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string store(reinterpret_cast<const char*>(data), size);
  const std::string text = pelq::ReadStoredTargets(store);
  std::vector<pelq::TargetRange> ranges;
  pelq::ParseTargetList(text.empty() ? store : text, &ranges);
  for (const pelq::TargetRange& range : ranges) {
    // A target's canonical text reads back to the same range, within the /22 limit.
    pelq::TargetRange again;
    if (pelq::ParseTarget(pelq::TargetText(range), &again) != pelq::TargetError::kNone ||
        !(again == range))
      std::abort();
    if (pelq::TargetAddressCount(range) > 1024) std::abort();
  }
  std::vector<in_addr> addresses;
  pelq::ExpandTargets(ranges, pelq::kMaxTargetAddresses, false, &addresses);
  if (addresses.size() > pelq::kMaxTargetAddresses) std::abort();
  return 0;
}
