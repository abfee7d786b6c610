// SPDX-License-Identifier: MIT
#include "discovery/SearchTargetStore.h"

#include <vector>

#include "discovery/SearchTargetList.h"
#include "finder/StoredTargets.h"
#include "platform/registry.h"

namespace reg = platform::registry;

namespace discovery {
namespace {

// Opens the program's key; *key is closed by the caller.
long OpenKey(reg::HKey* key) {
  return reg::RegCreateKey(reg::CurrentUser(), QString::fromLatin1(pelq::kTargetsKey), key);
}

QString ValueName() { return QString::fromLatin1(pelq::kTargetsValue); }

}  // namespace

long LoadSearchTargets(QStringList* list) {
  reg::HKey key = nullptr;
  long rc = OpenKey(&key);
  if (rc != reg::ErrorSuccess) return rc;
  uint32_t type = 0, size = 0;
  rc = reg::RegQueryValueEx(key, ValueName(), &type, nullptr, &size);
  std::vector<uint8_t> data(size + 2, 0);
  if (rc == reg::ErrorSuccess)
    rc = reg::RegQueryValueEx(key, ValueName(), &type, data.data(), &size);
  reg::RegCloseKey(key);
  if (rc == reg::ErrorFileNotFound) {
    list->clear();
    return reg::ErrorSuccess;
  }
  if (rc != reg::ErrorSuccess) return rc;
  if (type != reg::RegSz || size % 2 != 0) return reg::ErrorBadStore;
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.data()), size / 2);
  text.truncate(text.indexOf(QChar(0)));  // a REG_SZ ends at its NUL
  *list = SplitTargets(text);
  return reg::ErrorSuccess;
}

long SaveSearchTargets(const QStringList& list) {
  reg::HKey key = nullptr;
  long rc = OpenKey(&key);
  if (rc != reg::ErrorSuccess) return rc;
  if (list.isEmpty()) {
    rc = reg::RegDeleteValue(key, ValueName());
    if (rc == reg::ErrorFileNotFound) rc = reg::ErrorSuccess;
  } else {
    const QString text = JoinTargets(list) + QChar(0);
    rc = reg::RegSetValueEx(key, ValueName(), reg::RegSz,
                            reinterpret_cast<const uint8_t*>(text.utf16()),
                            static_cast<uint32_t>(text.size() * 2));
  }
  reg::RegCloseKey(key);
  return rc;
}

QString StoreErrorText(long code) {
  // The store names the path and the cause itself (a dangling link, a read-only file).
  if (const QString why = reg::LastStoreError(); code != reg::ErrorSuccess && !why.isEmpty())
    return why;
  switch (code) {
    case reg::ErrorBadStore:
      return QStringLiteral("the settings store is damaged (%1); it was left as it is")
          .arg(QString::fromStdString(pelq::SettingsStorePath()));
    case reg::ErrorAccessDenied:
      return QStringLiteral("the settings store cannot be read or written (%1)")
          .arg(QString::fromStdString(pelq::SettingsStorePath()));
    default: return QStringLiteral("the settings store failed with code %1").arg(code);
  }
}

}  // namespace discovery
