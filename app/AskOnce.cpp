// SPDX-License-Identifier: MIT
#include "app/AskOnce.h"

#include "platform/registry.h"

namespace askonce {
namespace {

namespace reg = platform::registry;

// The program's own key, which the search targets share.
constexpr const char* kProgramKey = "Software\\Sonvelle";

// The open key, or null with why in *error.
reg::HKey OpenKey(QString* error) {
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), QString::fromLatin1(kProgramKey), &key) ==
      reg::ErrorSuccess)
    return key;
  if (error) *error = reg::LastStoreError();
  return nullptr;
}

}  // namespace

bool Silenced(const char* question) {
  reg::HKey key = OpenKey(nullptr);
  if (key == nullptr) return false;
  uint32_t type = reg::RegNone;
  uint8_t data[4] = {};
  uint32_t size = sizeof data;
  const long rc = reg::RegQueryValueEx(key, QString::fromLatin1(question), &type, data, &size);
  reg::RegCloseKey(key);
  return rc == reg::ErrorSuccess && type == reg::RegDword && size == sizeof data &&
         (data[0] | data[1] | data[2] | data[3]) != 0;
}

QString Silence(const char* question) {
  QString why;
  reg::HKey key = OpenKey(&why);
  if (key == nullptr) return why;
  const uint8_t one[4] = {1, 0, 0, 0};
  const long rc =
      reg::RegSetValueEx(key, QString::fromLatin1(question), reg::RegDword, one, sizeof one);
  if (rc != reg::ErrorSuccess) why = reg::LastStoreError();
  reg::RegCloseKey(key);
  return why;
}

QString Unsilence(const char* question) {
  QString why;
  reg::HKey key = OpenKey(&why);
  if (key == nullptr) return why;
  const long rc = reg::RegDeleteValue(key, QString::fromLatin1(question));
  if (rc != reg::ErrorSuccess && rc != reg::ErrorFileNotFound) why = reg::LastStoreError();
  reg::RegCloseKey(key);
  return why;
}

}  // namespace askonce
