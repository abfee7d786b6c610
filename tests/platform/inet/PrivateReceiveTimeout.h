// SPDX-License-Identifier: MIT
#pragma once
// Points the per-user store at a private file for the life of a test and sets
// the receive time-out in it, the way a user's setting would be found.
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "http/ReceiveTimeout.h"
#include "platform/registry.h"

namespace sonvelle::test {

class PrivateReceiveTimeout {
 public:
  PrivateReceiveTimeout() {
    if (folder_.isValid())
      setenv("SONVELLE_REGISTRY_FILE", folder_.filePath("registry").toLocal8Bit().constData(), 1);
  }
  ~PrivateReceiveTimeout() { unsetenv("SONVELLE_REGISTRY_FILE"); }

  bool Ready() const { return folder_.isValid(); }

  // Stores the value as the user's ReceiveTimeout (REG_DWORD); true when written.
  bool Set(uint32_t milliseconds) const {
    using namespace platform::registry;
    HKey key = nullptr;
    if (RegCreateKey(CurrentUser(), QString::fromUtf16(http::kInternetSettingsKey), &key) !=
        ErrorSuccess)
      return false;
    const long result =
        RegSetValueEx(key, QString::fromUtf16(http::kReceiveTimeoutValue), RegDword,
                      reinterpret_cast<const uint8_t*>(&milliseconds), sizeof milliseconds);
    RegCloseKey(key);
    return result == ErrorSuccess;
  }

 private:
  QTemporaryDir folder_;
};

}  // namespace sonvelle::test
