// SPDX-License-Identifier: MIT
// The one read of the receive time-out: open the key (creating it), read at most
// four bytes, close the key whatever the read gave.
#include "platform/receive_timeout.h"

#include "platform/registry.h"

namespace platform::receive_timeout {

int32_t Read(uint32_t* raw, uint32_t* type, uint32_t* size) {
  namespace reg = platform::registry;
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), QString::fromUtf16(kKeyPath), &key) !=
      reg::ErrorSuccess)
    return -1;
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t bytes = sizeof data;
  uint32_t kind = reg::RegNone;
  const long rc = reg::RegQueryValueEx(key, QString::fromUtf16(kValueName), &kind, data, &bytes);
  reg::RegCloseKey(key);
  if (rc != reg::ErrorSuccess) return -2;
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes && i < 4; ++i) value |= uint32_t(data[i]) << (8 * i);
  if (raw != nullptr) *raw = value;
  if (type != nullptr) *type = kind;
  if (size != nullptr) *size = bytes;
  return 0;
}

}  // namespace platform::receive_timeout
