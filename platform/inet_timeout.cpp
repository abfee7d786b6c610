// The longest wait for response data: the current user's ReceiveTimeout, read
// afresh for every exchange so that a changed value governs the next request.
#include <cstring>

#include "http/ReceiveTimeout.h"
#include "platform/inet_objects.h"
#include "platform/registry.h"

namespace platform::inet {

namespace {
constexpr uint32_t kDefaultReceiveTimeoutMs = 30000;
}

uint32_t ReceiveTimeoutMs() {
  using namespace platform::registry;
  HKey key = nullptr;
  if (RegCreateKey(CurrentUser(), QString::fromUtf16(http::kInternetSettingsKey), &key) !=
      ErrorSuccess)
    return kDefaultReceiveTimeoutMs;
  uint32_t type = RegNone;
  uint8_t data[4] = {};
  uint32_t size = sizeof data;
  const long result =
      RegQueryValueEx(key, QString::fromUtf16(http::kReceiveTimeoutValue), &type, data, &size);
  RegCloseKey(key);
  if (result != ErrorSuccess || type != RegDword || size != sizeof data)
    return kDefaultReceiveTimeoutMs;
  uint32_t value = 0;
  std::memcpy(&value, data, sizeof value);
  // Zero would fail every exchange at once; it reads as "not set".
  return value == 0 ? kDefaultReceiveTimeoutMs : value;
}

}  // namespace platform::inet
