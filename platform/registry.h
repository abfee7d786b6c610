// SPDX-License-Identifier: MIT
#pragma once
// Per-user settings store behind the current-user root. One file per user
// (SONVELLE_REGISTRY_FILE overrides its place), mode 0600, replaced atomically
// and locked across processes. A damaged file makes operations fail; it is
// never silently rewritten. Results are 0 on success or an error code.
#include <QString>
#include <cstdint>

namespace platform::registry {

struct KeyObject;
using HKey = KeyObject*;

// The one predefined root this program uses.
HKey CurrentUser();

constexpr uint32_t RegNone = 0;
constexpr uint32_t RegSz = 1;
constexpr uint32_t RegBinary = 3;
constexpr uint32_t RegDword = 4;

constexpr long ErrorSuccess = 0;
constexpr long ErrorFileNotFound = 2;
constexpr long ErrorAccessDenied = 5;
constexpr long ErrorInvalidHandle = 6;
constexpr long ErrorInvalidParameter = 87;
constexpr long ErrorMoreData = 234;
constexpr long ErrorBadStore = 1009;  // the store file is damaged
constexpr long ErrorCantResolveFilename =
    1921;  // the store's path is a dangling link or a link loop

// Opens a key, creating the whole path when missing.
long RegCreateKey(HKey root, const QString& subKey, HKey* result);
// type may be null. On entry *dataBytes is the room at data, on exit the value's size.
long RegQueryValueEx(HKey key, const QString& valueName, uint32_t* type, uint8_t* data,
                     uint32_t* dataBytes);
long RegSetValueEx(HKey key, const QString& valueName, uint32_t type, const uint8_t* data,
                   uint32_t dataBytes);
long RegDeleteValue(HKey key, const QString& valueName);
long RegCloseKey(HKey key);

// Beyond the calls above: why the calling thread's last failed store call failed,
// naming the store's path and the cause (a dangling link, a read-only file, damage).
QString LastStoreError();

}  // namespace platform::registry
