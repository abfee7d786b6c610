// SPDX-License-Identifier: MIT
#pragma once
// Points the registry store of this test process at a file of its own, so
// tests running in parallel never share settings or touch the user's.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <ostream>

#include "platform/registry.h"

class PrivateRegistry {
 public:
  PrivateRegistry() : m_previous(qgetenv("SONVELLE_REGISTRY_FILE")) {
    m_hadPrevious = qEnvironmentVariableIsSet("SONVELLE_REGISTRY_FILE");
    m_path = m_dir.path() + QStringLiteral("/registry");
    ::setenv("SONVELLE_REGISTRY_FILE", m_path.toLocal8Bit().constData(), 1);
  }
  ~PrivateRegistry() {
    if (m_hadPrevious)
      ::setenv("SONVELLE_REGISTRY_FILE", m_previous.constData(), 1);
    else
      ::unsetenv("SONVELLE_REGISTRY_FILE");
  }
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

  const QString& path() const { return m_path; }
  QString folder() const { return m_dir.path(); }

 private:
  QByteArray m_previous;
  bool m_hadPrevious = false;
  QTemporaryDir m_dir;
  QString m_path;
};

// A value exactly as the store holds it: the read's result, its type and its bytes.
struct RawStoredValue {
  long rc = platform::registry::ErrorFileNotFound;
  uint32_t type = 0;
  QByteArray data;
  bool operator==(const RawStoredValue&) const = default;
  friend void PrintTo(const RawStoredValue& v, std::ostream* os) {
    *os << "rc " << v.rc << " type " << v.type << " bytes " << v.data.toHex().constData();
  }
};

inline RawStoredValue ReadRawValue(const QString& keyPath, const QString& name) {
  namespace reg = platform::registry;
  RawStoredValue v;
  reg::HKey key = nullptr;
  if (reg::RegCreateKey(reg::CurrentUser(), keyPath, &key) != reg::ErrorSuccess) return v;
  uint8_t data[64] = {};
  uint32_t size = sizeof data;
  v.rc = reg::RegQueryValueEx(key, name, &v.type, data, &size);
  if (v.rc == reg::ErrorSuccess) v.data = QByteArray(reinterpret_cast<char*>(data), size);
  reg::RegCloseKey(key);
  return v;
}
