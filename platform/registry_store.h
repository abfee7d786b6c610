// SPDX-License-Identifier: MIT
#pragma once
// The registry stand-in's view of the settings store: its contents as the
// toolkit's strings, and transactions over them. The text form and the file are
// platform/store's (see store_format.h), shared with the finder library.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/store/store_format.h"

namespace platform::registry::store {

struct StoredValue {
  QString keyPath;
  QString name;
  uint32_t type = 0;
  QByteArray data;
};

struct Store {
  QStringList keys;  // every key that exists, ancestors included
  QList<StoredValue> values;

  bool HasKey(const QString& path) const;
  // Adds the key and its missing ancestors; true when anything was added.
  bool AddKey(const QString& path);
  qsizetype FindValue(const QString& keyPath, const QString& name) const;
};

// Joins the non-empty parts of a "\"-separated path.
QString NormalisePath(const QString& path);

QByteArray Serialize(const Store& store);
// False when the text is not a whole, well-formed store.
bool Parse(const QByteArray& text, Store* out);

// The same contents as the shared format holds them (UTF-8 texts).
platform::settings_store::Contents ToContents(const Store& store);
Store FromContents(const platform::settings_store::Contents& contents);

// Where the store lives: $SONVELLE_REGISTRY_FILE, else the user's config folder.
QString StorePath();

// A keeper of records of its own in the store (the receive time-out lease) joins
// every transaction through this hook instead of the store knowing it by name.
struct TransactionHook {
  // Runs first on the contents as read, before the operation; true when it changed them.
  bool (*onOpen)(Store& store) = nullptr;
  // True when before and after differ only in records that the keeper repairs by
  // itself after a crash, so that such a change needs no flush of the store's folder.
  bool (*ownChangeOnly)(const Store& before, const Store& after) = nullptr;
};
// One hook at a time; null removes it. The hook must outlive its use.
void SetTransactionHook(const TransactionHook* hook);

// Runs op on the current contents under a lock held across processes
// (exclusive when write is set); when op reports a change, the file is replaced
// atomically, and its folder flushed unless only the hook's own records changed.
// Every transaction first runs the hook (a read one sees what the hook changed and
// has it written by a transaction of its own). A path that is a symbolic link is
// followed: the link's target is replaced, the link kept. Returns
// op's result, ErrorBadStore for a damaged file (left as it is),
// ErrorCantResolveFilename for a dangling link or a link loop, or
// ErrorAccessDenied when the file cannot be read or written or its owner made it
// read-only. registry::LastStoreError() then says why, naming the path.
long Transact(bool write, const std::function<long(Store& store, bool* changed)>& op);

}  // namespace platform::registry::store
