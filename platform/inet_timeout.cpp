// SPDX-License-Identifier: MIT
// The longest wait for response data: the current user's ReceiveTimeout, read
// afresh for every exchange so that a changed value governs the next request.
#include "platform/inet_objects.h"
#include "platform/receive_timeout.h"
#include "platform/registry.h"

namespace platform::inet {

namespace {
constexpr uint32_t kDefaultReceiveTimeoutMs = 30000;
}

uint32_t ReceiveTimeoutMs() {
  uint32_t value = 0;
  uint32_t type = registry::RegNone;
  uint32_t size = 0;
  if (receive_timeout::ReadOnly(&value, &type, &size) != 0 || type != registry::RegDword ||
      size != 4)
    return kDefaultReceiveTimeoutMs;
  // Zero would fail every exchange at once; it reads as "not set".
  return value == 0 ? kDefaultReceiveTimeoutMs : value;
}

}  // namespace platform::inet
