// SPDX-License-Identifier: MIT
// The per-user receive time-out value: open the key (creating it), one value
// step, close the key whatever the step gave. Saving and restoring go through
// the store's lease, which is the one place that knows who replaced the value.
#include "http/ReceiveTimeout.h"

#include <cstring>

#include "platform/registry.h"

namespace http {

namespace reg = platform::registry;
namespace rt = platform::receive_timeout;

namespace {

QString KeyPath() { return QString::fromUtf16(kInternetSettingsKey); }
QString ValueName() { return QString::fromUtf16(kReceiveTimeoutValue); }

}  // namespace

int32_t ReadReceiveTimeout(uint32_t* value) { return rt::Read(value); }

int32_t GetReceiveTimeout() {
  uint32_t raw = 0;
  const int32_t rc = ReadReceiveTimeout(&raw);
  if (rc != 0) return rc;
  int32_t value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

int32_t SetReceiveTimeout(uint32_t value) {
  // A fleet's hold already put its value in place; its uploads write nothing.
  if (rt::SkipWhileHeld(value)) return 0;
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  const uint8_t data[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                           uint8_t(value >> 24)};
  const long rc = reg::RegSetValueEx(key, ValueName(), reg::RegDword, data, sizeof data);
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess ? 0 : -3;
}

SavedReceiveTimeout SaveReceiveTimeout() {
  const rt::Lease lease = rt::BeginLease();
  SavedReceiveTimeout saved;
  if (lease.holder.isEmpty()) {
    saved.error = platform::registry::LastStoreError();
    return saved;
  }
  saved.state = lease.user.state == rt::UserValue::State::Stored
                    ? SavedReceiveTimeout::State::Stored
                    : SavedReceiveTimeout::State::Absent;
  saved.type = lease.user.type;
  saved.data = lease.user.data;
  saved.lease = lease.holder;
  return saved;
}

int32_t RestoreReceiveTimeout(const SavedReceiveTimeout& saved) {
  if (saved.state == SavedReceiveTimeout::State::Unknown || saved.lease.isEmpty()) return 0;
  rt::Lease lease;
  lease.holder = saved.lease;
  return rt::EndLease(lease) == reg::ErrorSuccess ? 0 : -1;
}

int32_t DeleteReceiveTimeout() {
  rt::SkipWhileHeld(std::nullopt);
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  const long rc = reg::RegDeleteValue(key, ValueName());
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess ? 0 : -4;
}

}  // namespace http
