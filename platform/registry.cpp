// SPDX-License-Identifier: MIT
// Registry operations over the per-user store; every call reads the file
// afresh under the lock, so processes see each other's changes at once.
#include "platform/registry.h"

#include <cstring>

#include "platform/registry_store.h"

namespace platform::registry {

namespace {
constexpr uint32_t kKeyMagic = 0x4B455931;  // tells a live key from a stray pointer
}

// A handle carries a path and no store data. Operations look that path up again in the freshly
// read store, so a handle stays usable while other processes change the file.
struct KeyObject {
  uint32_t magic = kKeyMagic;
  QString path;  // normalised; empty for the root
  bool isRoot = false;
};

namespace {

bool IsValid(HKey key) { return key != nullptr && key->magic == kKeyMagic; }

bool IsKnownType(uint32_t type) { return type <= 11; }

}  // namespace

HKey CurrentUser() {
  // This object is static, not allocated, which is why RegCloseKey leaves a root handle alone.
  static KeyObject root{kKeyMagic, QString(), true};
  return &root;
}

long RegCreateKey(HKey root, const QString& subKey, HKey* result) {
  if (!IsValid(root) || result == nullptr) return ErrorInvalidParameter;
  const QString sub = store::NormalisePath(subKey);
  // The separator goes in just when both sides have text, since paths are matched as strings:
  // under the root, "\Software\\App\" becomes "Software\App", and an empty subKey yields the
  // root's own path.
  const QString path = root->path.isEmpty() ? sub
                       : sub.isEmpty()      ? root->path
                                            : root->path + u'\\' + sub;
  // AddKey reports whether it added anything, so opening an existing key does not by itself
  // rewrite the file. The handle is allocated after the transaction succeeds, and a failure leaves
  // *result untouched.
  const long rc = store::Transact(true, [&](store::Store& s, bool* changed) {
    *changed = s.AddKey(path);
    return ErrorSuccess;
  });
  if (rc != ErrorSuccess) return rc;
  *result = new KeyObject{kKeyMagic, path, false};
  return ErrorSuccess;
}

long RegQueryValueEx(HKey key, const QString& valueName, uint32_t* type, uint8_t* data,
                     uint32_t* dataBytes) {
  if (!IsValid(key)) return ErrorInvalidHandle;
  if (data != nullptr && dataBytes == nullptr) return ErrorInvalidParameter;
  // With data null this is a size query. If 4 bytes of room meet a 10-byte value, the buffer stays
  // as it was, *dataBytes becomes 10 and the result is ErrorMoreData. An absent value leaves the
  // outputs untouched.
  return store::Transact(false, [&](store::Store& s, bool*) {
    const qsizetype at = s.FindValue(key->path, valueName);
    if (at < 0) return ErrorFileNotFound;
    const store::StoredValue& v = s.values[at];
    const uint32_t size = static_cast<uint32_t>(v.data.size());
    if (type != nullptr) *type = v.type;
    long rc = ErrorSuccess;
    if (data != nullptr) {
      // The caller's room must be compared here, before *dataBytes is overwritten with the value's
      // size.
      if (*dataBytes < size) {
        rc = ErrorMoreData;
      } else if (size > 0) {
        std::memcpy(data, v.data.constData(), size);
      }
    }
    if (dataBytes != nullptr) *dataBytes = size;
    return rc;
  });
}

long RegSetValueEx(HKey key, const QString& valueName, uint32_t type, const uint8_t* data,
                   uint32_t dataBytes) {
  if (!IsValid(key)) return ErrorInvalidHandle;
  if (!IsKnownType(type) || (data == nullptr && dataBytes > 0)) return ErrorInvalidParameter;
  // Parse rejects a whole store that holds a RegDword of another length, so one must not be
  // written.
  if (type == RegDword && dataBytes != 4) return ErrorInvalidParameter;
  const QByteArray bytes(reinterpret_cast<const char*>(data), dataBytes);
  return store::Transact(true, [&](store::Store& s, bool* changed) {
    // Parse also demands a key line for a value's path; adding the key again covers one that is no
    // longer listed.
    s.AddKey(key->path);
    const qsizetype at = s.FindValue(key->path, valueName);
    if (at >= 0) {
      // Type and data are replaced in place, so the value keeps its position and the spelling of
      // its name.
      s.values[at].type = type;
      s.values[at].data = bytes;
    } else {
      s.values.append({key->path, valueName, type, bytes});
    }
    *changed = true;
    return ErrorSuccess;
  });
}

long RegDeleteValue(HKey key, const QString& valueName) {
  if (!IsValid(key)) return ErrorInvalidHandle;
  return store::Transact(true, [&](store::Store& s, bool* changed) {
    const qsizetype at = s.FindValue(key->path, valueName);
    // Returning with changed unset means that deleting an absent value does not cause a write.
    if (at < 0) return ErrorFileNotFound;
    s.values.removeAt(at);
    *changed = true;
    return ErrorSuccess;
  });
}

long RegCloseKey(HKey key) {
  if (!IsValid(key)) return ErrorInvalidHandle;
  if (key->isRoot) return ErrorSuccess;
  key->magic = 0;
  delete key;
  return ErrorSuccess;
}

}  // namespace platform::registry
