// SPDX-License-Identifier: MIT
#include "discovery/SearchTargetStore.h"

#include "discovery/SearchTargetList.h"
#include "finder/StoredTargets.h"
#include "platform/registry.h"
#include "platform/registry_store.h"

namespace reg = platform::registry;
namespace store = platform::registry::store;

namespace discovery {
namespace {

QString KeyPath() { return store::NormalisePath(QString::fromLatin1(pelq::kTargetsKey)); }
QString ValueName() { return QString::fromLatin1(pelq::kTargetsValue); }

// The list a stored value holds; a value of another type or an odd size is damage.
long ListOf(const store::Store& s, QStringList* list) {
  list->clear();
  const qsizetype at = s.FindValue(KeyPath(), ValueName());
  if (at < 0) return reg::ErrorSuccess;
  const store::StoredValue& v = s.values[at];
  if (v.type != reg::RegSz || v.data.size() % 2 != 0) return reg::ErrorBadStore;
  QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(v.data.constData()), v.data.size() / 2);
  if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
    text.truncate(nul);  // a REG_SZ ends at its NUL
  *list = SplitTargets(text);
  return reg::ErrorSuccess;
}

// The program's key always; the value when the list has targets, none when it is empty.
void Put(store::Store& s, const QStringList& list) {
  s.AddKey(KeyPath());
  const qsizetype at = s.FindValue(KeyPath(), ValueName());
  if (list.isEmpty()) {
    if (at >= 0) s.values.removeAt(at);
    return;
  }
  const QString text = JoinTargets(list) + QChar(0);
  const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  if (at >= 0) {
    s.values[at].type = reg::RegSz;
    s.values[at].data = bytes;
  } else {
    s.values.append({KeyPath(), ValueName(), reg::RegSz, bytes});
  }
}

}  // namespace

long LoadSearchTargets(QStringList* list) {
  return store::Transact(false, [&](store::Store& s, bool*) { return ListOf(s, list); });
}

long SaveSearchTargets(const QStringList& list) {
  return store::Transact(true, [&](store::Store& s, bool* changed) {
    Put(s, list);
    *changed = true;
    return reg::ErrorSuccess;
  });
}

long EditSearchTargets(const std::function<bool(QStringList* list)>& edit) {
  return store::Transact(true, [&](store::Store& s, bool* changed) {
    QStringList list;
    if (const long rc = ListOf(s, &list); rc != reg::ErrorSuccess) return rc;
    if (!edit(&list)) return reg::ErrorSuccess;
    Put(s, list);
    *changed = true;
    return reg::ErrorSuccess;
  });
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
