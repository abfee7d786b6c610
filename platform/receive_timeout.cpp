// SPDX-License-Identifier: MIT
// The reads of the receive time-out: the program's (open the key, creating it, read
// at most four bytes, close the key whatever the read gave) and the HTTP service's.
#include "platform/receive_timeout.h"

#include <cstring>

#include "platform/receive_timeout_lease.h"
#include "platform/registry.h"
#include "platform/registry_store.h"

namespace platform::receive_timeout {

namespace {

// Puts the bytes together lowest first, whatever the machine's byte order: 30 75 00 00 (hex) gives
// 0x7530, or 30000, and a lone 05 gives 5. Each output pointer may be null.
void Deliver(const uint8_t* data, uint32_t kind, uint32_t bytes, uint32_t* raw, uint32_t* type,
             uint32_t* size) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes && i < 4; ++i) value |= uint32_t(data[i]) << (8 * i);
  if (raw != nullptr) *raw = value;
  if (type != nullptr) *type = kind;
  if (size != nullptr) *size = bytes;
}

}  // namespace

int32_t Read(uint32_t* raw, uint32_t* type, uint32_t* size) {
  namespace reg = platform::registry;
  // Has to come before the store is used, so that holders of ended processes are swept first and a
  // replacement they left behind is not read as the user's value.
  InstallLeaseHook();
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), QString::fromUtf16(kKeyPath), &key) !=
      reg::ErrorSuccess)
    return -1;
  uint8_t data[4] = {0, 0, 0, 0};
  // Tells the query how much room data has; afterwards it holds the value's size.
  uint32_t bytes = sizeof data;
  uint32_t kind = reg::RegNone;
  const long rc = reg::RegQueryValueEx(key, QString::fromUtf16(kValueName), &kind, data, &bytes);
  // Closed before rc is checked, so the failure return leaves no key open.
  reg::RegCloseKey(key);
  if (rc != reg::ErrorSuccess) return -2;
  Deliver(data, kind, bytes, raw, type, size);
  return 0;
}

int32_t ReadOnly(uint32_t* raw, uint32_t* type, uint32_t* size) {
  namespace reg = platform::registry;
  InstallLeaseHook();
  namespace store = platform::registry::store;
  // FindValue compares whole paths, so the key must be in normalised form; it is built once
  // because this read runs often.
  static const QString key = store::NormalisePath(QString::fromUtf16(kKeyPath));
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t bytes = 0;
  uint32_t kind = reg::RegNone;
  // The Store exists only during the pass, so the lambda copies the bytes, size and type out to
  // locals.
  const long rc = store::Transact(false, [&](store::Store& s, bool*) {
    const qsizetype at = s.FindValue(key, QString::fromUtf16(kValueName));
    if (at < 0) return reg::ErrorFileNotFound;
    const store::StoredValue& v = s.values[at];
    // Keeps the copy below within the four bytes of data.
    if (v.data.size() > qsizetype(sizeof data)) return reg::ErrorMoreData;
    std::memcpy(data, v.data.constData(), size_t(v.data.size()));
    bytes = uint32_t(v.data.size());
    kind = v.type;
    return reg::ErrorSuccess;
  });
  // A missing key also ends here, as an absent value, which matches Read, where the key is created
  // first.
  if (rc == reg::ErrorFileNotFound || rc == reg::ErrorMoreData) return -2;
  if (rc != reg::ErrorSuccess) return -1;
  Deliver(data, kind, bytes, raw, type, size);
  return 0;
}

}  // namespace platform::receive_timeout
