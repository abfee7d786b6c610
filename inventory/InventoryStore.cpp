// SPDX-License-Identifier: MIT
#include "inventory/InventoryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "inventory/InventoryFile.h"
#include "platform/user_folders.h"

namespace inventory {

namespace {

QString Cause() { return QString::fromLocal8Bit(std::strerror(errno)); }

Error AccessError(const QByteArray& path, const QString& cause) {
  return Fail(ErrorKind::Access, QStringLiteral("%1: %2").arg(QFile::decodeName(path), cause));
}

bool MakeFolders(const QByteArray& path) {
  for (qsizetype i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (::mkdir(path.left(i).constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A link is followed to its target so that a replace keeps the link; one that leads nowhere
// is an error, never a reason to make a new file in its place.
Error ResolveFile(const QByteArray& named, QByteArray* file) {
  struct stat info;
  if (::lstat(named.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *file = named;
    return {};
  }
  char* target = ::realpath(named.constData(), nullptr);
  if (target == nullptr)
    return AccessError(named, QStringLiteral("link leads nowhere (%1)").arg(Cause()));
  *file = QByteArray(target);
  ::free(target);
  return {};
}

// The whole file, or a clear error; a missing file reads as empty with *missing set.
Error ReadFile(const QByteArray& path, QByteArray* out, bool* missing) {
  *missing = false;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      *missing = true;
      return {};
    }
    return AccessError(path, Cause());
  }
  QByteArray bytes;
  char chunk[65536];
  Error result;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = AccessError(path, Cause());
    if (n <= 0) break;
    if (bytes.size() + n > kMaxFileBytes) {
      result = Fail(ErrorKind::Limit, QStringLiteral("%1: larger than %2 bytes")
                                          .arg(QFile::decodeName(path))
                                          .arg(kMaxFileBytes));
      break;
    }
    bytes.append(chunk, n);
  }
  ::close(fd);
  *out = bytes;
  return result;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// A temporary file in the same folder, flushed, renamed over the file, and the folder flushed
// so that the rename itself lasts.
Error ReplaceAtomically(const QByteArray& path, const QByteArray& bytes) {
  QByteArray temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    return AccessError(path, QStringLiteral("cannot make a temporary file (%1)").arg(Cause()));
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  QString cause = ok ? QString() : Cause();
  if (::close(fd) != 0 && ok) {
    ok = false;
    cause = Cause();
  }
  if (ok && ::rename(temp.constData(), path.constData()) != 0) {
    ok = false;
    cause = Cause();
  }
  if (!ok) {
    ::unlink(temp.constData());
    return AccessError(path, QStringLiteral("not replaced (%1)").arg(cause));
  }
  const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

// The owner's write bit decides, not access(): a process with the power to write anyway (root)
// still does not replace a file its owner marked read-only.
Error RefuseReadOnly(const QByteArray& path) {
  struct stat info;
  if (::stat(path.constData(), &info) != 0)
    return errno == ENOENT ? Error() : AccessError(path, Cause());
  if (!S_ISREG(info.st_mode)) return AccessError(path, QStringLiteral("not a regular file"));
  if ((info.st_mode & S_IWUSR) == 0 || ::access(path.constData(), W_OK) != 0)
    return AccessError(path, QStringLiteral("the file is read-only; nothing was changed"));
  return {};
}

// A process stopped while it holds the lock must not stop every later change for good: the
// wait has a limit, and errno is EWOULDBLOCK when it ran out.
bool LockWithin(int fd, int waitMs) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || waited.elapsed() >= waitMs) return false;
    ::usleep(2000);
  }
}

Error Prefixed(const QByteArray& path, Error error) {
  error.text = QFile::decodeName(path) + QStringLiteral(": ") + error.text;
  return error;
}

Error UpdateLocked(const QByteArray& path,
                   const std::function<Error(Inventory& inventory, bool* changed)>& op) {
  if (Error refused = RefuseReadOnly(path); !refused.ok()) return refused;
  QByteArray text;
  bool missing = false;
  if (Error read = ReadFile(path, &text, &missing); !read.ok()) return read;
  Inventory inventory;
  if (Error parsed = ParseInventoryFile(text, &inventory); !parsed.ok())
    return Prefixed(path, parsed);
  bool changed = false;
  if (Error result = op(inventory, &changed); !result.ok()) return result;
  if (!changed) return {};
  return ReplaceAtomically(path, SerializeInventory(inventory));
}

}  // namespace

QString InventoryPath() {
  const QString explicitPath = qEnvironmentVariable("SONVELLE_INVENTORY_FILE");
  if (!explicitPath.isEmpty()) return explicitPath;
  return QFile::decodeName(QByteArray::fromStdString(
      platform::UserFilePath(platform::UserFolder::Config, "sonvelle/cameras.json")));
}

// Replaces are atomic, so a reader sees a whole old or a whole new file without the lock.
Error LoadInventory(Inventory* out) {
  *out = Inventory();
  QByteArray path;
  if (Error resolved = ResolveFile(QFile::encodeName(InventoryPath()), &path); !resolved.ok())
    return resolved;
  QByteArray text;
  bool missing = false;
  if (Error read = ReadFile(path, &text, &missing); !read.ok()) return read;
  if (Error parsed = ParseInventoryFile(text, out); !parsed.ok()) return Prefixed(path, parsed);
  return {};
}

Error UpdateInventory(const std::function<Error(Inventory& inventory, bool* changed)>& op,
                      int lockWaitMs) {
  const QString named = InventoryPath();
  if (named.isEmpty())
    return Fail(
        ErrorKind::Access,
        QStringLiteral("the inventory cannot be kept: %1")
            .arg(QString::fromStdString(platform::NoUserFolderText(platform::UserFolder::Config))));
  const QByteArray folder = QFile::encodeName(QFileInfo(named).absolutePath());
  if (!MakeFolders(folder)) return AccessError(folder, Cause());
  QByteArray path;
  if (Error resolved = ResolveFile(QFile::encodeName(named), &path); !resolved.ok())
    return resolved;
  // The lock sits beside the file itself, so every link to one inventory shares one lock.
  const QByteArray lockPath = path + ".lock";
  const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return AccessError(lockPath, Cause());
  const bool locked = LockWithin(lockFd, lockWaitMs);
  const bool busy = !locked && errno == EWOULDBLOCK;
  const QString lockCause = locked ? QString() : Cause();
  Error result;
  if (locked)
    result = UpdateLocked(path, op);
  else if (busy)
    result = AccessError(lockPath, QStringLiteral("still locked by another process after %1 ms; "
                                                  "nothing was changed")
                                       .arg(lockWaitMs));
  else
    result = AccessError(lockPath, lockCause);
  if (locked) ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return result;
}

}  // namespace inventory
