// SPDX-License-Identifier: MIT
// The inventory file is kept the way every file of ours is (platform/store/owned_file.h):
// found without following a stranger's links, read without hanging, changed under its lock.
#include "inventory/InventoryStore.h"

#include <unistd.h>

#include <QFile>
#include <string>

#include "inventory/InventoryFile.h"
#include "platform/store/owned_file.h"
#include "platform/user_folders.h"

namespace inventory {

namespace {

namespace owned = platform::owned_file;

QString Decoded(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

Error AccessError(const std::string& path, const QString& cause) {
  return Fail(ErrorKind::Access, QStringLiteral("%1: %2").arg(Decoded(path), cause));
}

// The inventory's words for what the owned file reports; anything new says it in its own.
Error Failed(const owned::Outcome& outcome) {
  switch (outcome.fault) {
    case owned::Fault::Dangling:
      return AccessError(outcome.path,
                         QStringLiteral("link leads nowhere (its target does not exist)"));
    case owned::Fault::Loop:
      return AccessError(outcome.path, QStringLiteral("link leads nowhere (a loop of links)"));
    case owned::Fault::TooLarge:
      return Fail(
          ErrorKind::Limit,
          QStringLiteral("%1: larger than %2 bytes").arg(Decoded(outcome.path)).arg(kMaxFileBytes));
    case owned::Fault::ReadOnly:
      return AccessError(outcome.path,
                         QStringLiteral("the file is read-only; nothing was changed"));
    default: return Fail(ErrorKind::Access, QString::fromLocal8Bit(outcome.text.c_str()));
  }
}

// The whole file, or a clear error; a missing file reads as empty.
Error ReadFile(const std::string& path, QByteArray* out) {
  std::string bytes;
  const owned::Outcome read = owned::ReadWhole(path, size_t(kMaxFileBytes), &bytes);
  *out = QByteArray::fromStdString(bytes);
  if (read.ok() || read.fault == owned::Fault::Missing) return {};
  return Failed(read);
}

// access() beside the owner's bit: a file of another user that this one cannot write is not
// replaced behind its owner's back through a folder that happens to be writable.
Error RefuseReadOnly(const std::string& path) {
  if (const owned::Outcome refused = owned::RefuseReadOnly(path); !refused.ok())
    return Failed(refused);
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return AccessError(path, QStringLiteral("the file is read-only; nothing was changed"));
  return {};
}

Error Prefixed(const std::string& path, Error error) {
  error.text = Decoded(path) + QStringLiteral(": ") + error.text;
  return error;
}

Error UpdateLocked(const std::string& path,
                   const std::function<Error(Inventory& inventory, bool* changed)>& op) {
  if (Error refused = RefuseReadOnly(path); !refused.ok()) return refused;
  QByteArray text;
  if (Error read = ReadFile(path, &text); !read.ok()) return read;
  Inventory inventory;
  if (Error parsed = ParseInventoryFile(text, &inventory); !parsed.ok())
    return Prefixed(path, parsed);
  bool changed = false;
  if (Error result = op(inventory, &changed); !result.ok()) return result;
  if (!changed) return {};
  const QByteArray bytes = SerializeInventory(inventory);
  const owned::Outcome written = owned::ReplaceWhole(
      path, std::string_view(bytes.constData(), size_t(bytes.size())), owned::Mode::Private);
  return written.ok() ? Error() : Failed(written);
}

}  // namespace

QString InventoryPath() {
  const QString explicitPath = qEnvironmentVariable("SONVELLE_INVENTORY_FILE");
  if (!explicitPath.isEmpty()) return explicitPath;
  return Decoded(platform::UserFilePath(platform::UserFolder::Config, "sonvelle/cameras.json"));
}

// Replaces are atomic, so a reader sees a whole old or a whole new file without the lock.
Error LoadInventory(Inventory* out) { return LoadInventoryFile(QString(), out); }

Error LoadInventoryFile(const QString& file, Inventory* out) {
  *out = Inventory();
  owned::Place place;
  const QString named = file.isEmpty() ? InventoryPath() : file;
  const owned::Outcome found =
      owned::Locate(QFile::encodeName(named).toStdString(), {false, true}, &place);
  if (!found.ok()) return Failed(found);
  QByteArray text;
  if (Error read = ReadFile(place.file, &text); !read.ok()) return read;
  if (Error parsed = ParseInventoryFile(text, out); !parsed.ok())
    return Prefixed(place.file, parsed);
  return {};
}

Error UpdateInventory(const std::function<Error(Inventory& inventory, bool* changed)>& op,
                      int lockWaitMs) {
  return UpdateInventoryFile(QString(), op, lockWaitMs);
}

Error UpdateInventoryFile(const QString& file,
                          const std::function<Error(Inventory& inventory, bool* changed)>& op,
                          int lockWaitMs) {
  const QString named = file.isEmpty() ? InventoryPath() : file;
  if (named.isEmpty())
    return Fail(
        ErrorKind::Access,
        QStringLiteral("the inventory cannot be kept: %1")
            .arg(QString::fromStdString(platform::NoUserFolderText(platform::UserFolder::Config))));
  owned::Place place;
  if (const owned::Outcome found =
          owned::Locate(QFile::encodeName(named).toStdString(), {}, &place);
      !found.ok())
    return Failed(found);
  // The lock is the named path's, beside it: a link into another folder never puts a file there.
  owned::Lock lock;
  if (const owned::Outcome locked = lock.Take(place.lock, true, lockWaitMs); !locked.ok())
    return locked.fault != owned::Fault::Busy
               ? Failed(locked)
               : AccessError(place.lock,
                             QStringLiteral("still locked by another process after %1 ms; "
                                            "nothing was changed")
                                 .arg(lockWaitMs));
  return UpdateLocked(place.file, op);
}

}  // namespace inventory
