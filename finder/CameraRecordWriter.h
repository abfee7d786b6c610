// SPDX-License-Identifier: MIT
#pragma once
// Fills the 388-byte camera record from a validated reply.
#include <netinet/in.h>

#include <cstdint>

#include "finder/DiscoveryWire.h"

namespace pelq {

void FillRecord(const Reply& reply, in_addr from, uint8_t* record);

}  // namespace pelq
