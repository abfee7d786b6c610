// SPDX-License-Identifier: MIT
// What the CLI says about the start of a file without MPEG audio, for any bytes: always a
// phrase of printable ASCII, so that no byte of the file reaches the terminal as it is.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/running/FileStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string phrase = DescribeFileStart(data, size);
  if (phrase.rfind("it ", 0) != 0) std::abort();
  for (const char c : phrase)
    if (c < 0x20 || c > 0x7E) std::abort();
  return 0;
}
