// SPDX-License-Identifier: MIT
#pragma once
// The registry store's contents, its text form and its file. Private to the
// registry stand-in.
//
// File format (UTF-8 text, one record per line, every line ends with "\n"):
//   SONVELLE-REGISTRY 1
//   key <path>
//   value <path> <name> <type> <data>
//   end
// <path> and <name> are percent-encoded UTF-8 (space, "%", controls and
// non-ASCII bytes escaped; may be empty), <path> uses "\" between parts, <type>
// is decimal, <data> is lower-case hex (may be empty). Every value's key has a
// key line; the "end" line shows the file was written whole. Anything else is
// a damaged file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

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

// Where the store lives: $SONVELLE_REGISTRY_FILE, else the user's config folder.
QString StorePath();

// Drops the receive time-out lease's holders whose process is gone and, when
// none remain, puts the user's value back; true when the contents changed.
bool SweepLeaseHolders(Store& store);

// True when before and after differ only in what the receive time-out lease may
// lose to a crash: its own records, and the leased value while a holder stands on
// either side. Either state is whole and the lease repairs both, so such a change
// needs no flush of the store's folder.
bool OnlyLeaseChanged(const Store& before, const Store& after);

// Runs op on the current contents under a lock held across processes
// (exclusive when write is set); when op reports a change, the file is replaced
// atomically, and its folder flushed unless only the lease changed. Every
// transaction first sweeps the lease (a read one sees the swept contents and has
// them written by a transaction of its own). A path that is a symbolic link is
// followed: the link's target is replaced, the link kept. Returns
// op's result, ErrorBadStore for a damaged file (left as it is),
// ErrorCantResolveFilename for a dangling link or a link loop, or
// ErrorAccessDenied when the file cannot be read or written.
long Transact(bool write, const std::function<long(Store& store, bool* changed)>& op);

}  // namespace platform::registry::store
