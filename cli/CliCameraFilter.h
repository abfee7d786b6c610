#pragma once
// Which cameras `sonvelle-cli discover` lists without --all: the accepted vendor and
// models, compared as raw record bytes with their terminating NUL, case significant.
#include <cstdint>

namespace cli {

// record points to a whole 388-byte camera record.
bool IsListedCamera(const uint8_t* record);

}  // namespace cli
