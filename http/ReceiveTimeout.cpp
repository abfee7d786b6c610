// The per-user receive time-out value: open the key (creating it), one value
// step, close the key whatever the step gave.
#include "http/ReceiveTimeout.h"

#include <QString>
#include <cstring>

#include "platform/registry.h"

namespace http {

namespace reg = platform::registry;

namespace {

QString KeyPath() { return QString::fromUtf16(kInternetSettingsKey); }
QString ValueName() { return QString::fromUtf16(kReceiveTimeoutValue); }

}  // namespace

int32_t ReadReceiveTimeout(uint32_t* value) {
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  uint8_t data[4] = {0, 0, 0, 0};
  uint32_t size = sizeof data;
  const long rc = reg::RegQueryValueEx(key, ValueName(), nullptr, data, &size);
  reg::RegCloseKey(key);
  if (rc != reg::ErrorSuccess) return -2;
  // A shorter value fills the low-order bytes; the rest stay zero.
  uint32_t raw = 0;
  for (uint32_t i = 0; i < size && i < 4; ++i) raw |= uint32_t(data[i]) << (8 * i);
  if (value != nullptr) *value = raw;
  return 0;
}

int32_t GetReceiveTimeout() {
  uint32_t raw = 0;
  const int32_t rc = ReadReceiveTimeout(&raw);
  if (rc != 0) return rc;
  int32_t value;
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

int32_t SetReceiveTimeout(uint32_t value) {
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  const uint8_t data[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                           uint8_t(value >> 24)};
  const long rc = reg::RegSetValueEx(key, ValueName(), reg::RegDword, data, sizeof data);
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess ? 0 : -3;
}

SavedReceiveTimeout SaveReceiveTimeout() {
  SavedReceiveTimeout saved;
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return saved;
  // The size is asked for first; another program may change the value in
  // between, so a value that outgrew its buffer is asked for again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint32_t type = 0;
    uint32_t size = 0;
    long rc = reg::RegQueryValueEx(key, ValueName(), &type, nullptr, &size);
    if (rc == reg::ErrorFileNotFound) {
      saved.state = SavedReceiveTimeout::State::Absent;
      break;
    }
    if (rc != reg::ErrorSuccess) break;
    QByteArray data(static_cast<qsizetype>(size), '\0');
    rc = reg::RegQueryValueEx(key, ValueName(), &type,
                              reinterpret_cast<uint8_t*>(data.data()), &size);
    if (rc == reg::ErrorMoreData) continue;
    if (rc == reg::ErrorFileNotFound) {
      saved.state = SavedReceiveTimeout::State::Absent;
    } else if (rc == reg::ErrorSuccess) {
      data.truncate(static_cast<qsizetype>(size));
      saved = {SavedReceiveTimeout::State::Stored, type, data};
    }
    break;
  }
  reg::RegCloseKey(key);
  return saved;
}

int32_t RestoreReceiveTimeout(const SavedReceiveTimeout& saved) {
  switch (saved.state) {
    case SavedReceiveTimeout::State::Unknown:
      return 0;
    case SavedReceiveTimeout::State::Absent:
      return DeleteReceiveTimeout();
    case SavedReceiveTimeout::State::Stored:
      break;
  }
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  const long rc =
      reg::RegSetValueEx(key, ValueName(), saved.type,
                         reinterpret_cast<const uint8_t*>(saved.data.constData()),
                         static_cast<uint32_t>(saved.data.size()));
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess ? 0 : -3;
}

int32_t DeleteReceiveTimeout() {
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), KeyPath(), &key) != reg::ErrorSuccess) return -1;
  const long rc = reg::RegDeleteValue(key, ValueName());
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess ? 0 : -4;
}

}  // namespace http
