// SPDX-License-Identifier: MIT
#pragma once
// The receive loop of a search: probes, validated replies, notifications, the end.
#include <cstdint>

struct PelqSearch;

namespace pelq {

void RunSearch(PelqSearch* search);

// Posts one notification of the search to its window; record may be null.
void PostNotification(PelqSearch* search, uintptr_t wParam, const uint8_t* record);

}  // namespace pelq
