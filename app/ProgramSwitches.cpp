// SPDX-License-Identifier: MIT
#include "app/ProgramSwitches.h"

#include <cstdint>

#include "platform/registry.h"

namespace switches {
namespace {

namespace reg = platform::registry;

constexpr const char* kProgramKey = "Software\\Sonvelle";

// The open key, or null with why in *error.
reg::HKey OpenKey(QString* error) {
  // The caller owns the returned key and must close it; error may be null when the reason is not
  // wanted.
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), QString::fromLatin1(kProgramKey), &key) ==
      reg::ErrorSuccess)
    return key;
  if (error) *error = reg::LastStoreError();
  return nullptr;
}

}  // namespace

bool IsOn(const char* value) {
  reg::HKey key = OpenKey(nullptr);
  if (key == nullptr) return false;
  uint32_t type = reg::RegNone;
  uint8_t data[4] = {};
  uint32_t size = sizeof data;
  const long rc = reg::RegQueryValueEx(key, QString::fromLatin1(value), &type, data, &size);
  reg::RegCloseKey(key);
  // The size and type are checked before the bytes count. Any nonzero byte means on, so the test
  // does not depend on byte order.
  return rc == reg::ErrorSuccess && type == reg::RegDword && size == sizeof data &&
         (data[0] | data[1] | data[2] | data[3]) != 0;
}

QString Set(const char* value, bool on) {
  QString why;
  reg::HKey key = OpenKey(&why);
  if (key == nullptr) return why;
  // A DWORD with its lowest byte first: on is stored as 1, 0, 0, 0.
  const uint8_t data[4] = {uint8_t(on ? 1 : 0), 0, 0, 0};
  if (reg::RegSetValueEx(key, QString::fromLatin1(value), reg::RegDword, data, sizeof data) !=
      reg::ErrorSuccess)
    why = reg::LastStoreError();
  // The reason is fetched before this call, so that closing the key cannot come between the
  // failure and its text.
  reg::RegCloseKey(key);
  return why;
}

QString Clear(const char* value) {
  QString why;
  reg::HKey key = OpenKey(&why);
  if (key == nullptr) return why;
  const long rc = reg::RegDeleteValue(key, QString::fromLatin1(value));
  // A value that was not there is already cleared, so that result is no error.
  if (rc != reg::ErrorSuccess && rc != reg::ErrorFileNotFound) why = reg::LastStoreError();
  reg::RegCloseKey(key);
  return why;
}

}  // namespace switches
