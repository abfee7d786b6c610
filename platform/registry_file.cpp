// SPDX-License-Identifier: MIT
// The registry store's file: found per user, read and replaced under a lock
// file so that processes of the same user never lose each other's values.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/registry.h"
#include "platform/registry_store.h"

namespace platform::registry::store {

namespace {

// Creates the folders of path that are missing, private to the user.
bool MakeFolders(const QByteArray& path) {
  for (qsizetype i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const QByteArray prefix = path.left(i);
    if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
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

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWhole(const QByteArray& path, QByteArray* out) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  QByteArray bytes;
  char chunk[8192];
  ReadResult result = ReadResult::Ok;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = ReadResult::Failed;
    if (n <= 0) break;
    bytes.append(chunk, n);
  }
  ::close(fd);
  *out = bytes;
  return result;
}

// Temporary file in the same folder, flushed to disk, then renamed over the store. The
// file's own flush is what keeps a crash from leaving an empty store behind; the folder's
// flush only makes the rename itself lasting at once, which a lasting change needs.
bool ReplaceAtomically(const QByteArray& path, const QByteArray& bytes, bool syncFolder) {
  QByteArray temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.constData(), path.constData()) == 0;
  if (!ok) {
    ::unlink(temp.constData());
    return false;
  }
  if (!syncFolder) return true;
  const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
  const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// The file the store's path stands for: a symbolic link is followed to its target, so
// that replacing the file keeps the link and updates what it points at. A link that
// leads nowhere (dangling, a loop) is an error rather than a file to be made in its place.
long ResolveStoreFile(const QByteArray& path, QByteArray* file) {
  struct stat info;
  if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *file = path;
    return ErrorSuccess;
  }
  char* target = ::realpath(path.constData(), nullptr);
  if (target == nullptr) return ErrorCantResolveFilename;
  *file = QByteArray(target);
  ::free(target);
  return ErrorSuccess;
}

}  // namespace

QString StorePath() {
  const QString explicitPath = qEnvironmentVariable("SONVELLE_REGISTRY_FILE");
  if (!explicitPath.isEmpty()) return explicitPath;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || !QDir::isAbsolutePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/sonvelle/registry");
}

namespace {

// One locked pass over the file; *swept tells a read pass that the lease
// changed in memory and still has to be written.
long TransactOnce(bool write, const std::function<long(Store& store, bool* changed)>& op,
                  bool* swept) {
  const QByteArray named = QFile::encodeName(StorePath());
  const QByteArray folder = QFile::encodeName(QFileInfo(StorePath()).absolutePath());
  if (!MakeFolders(folder)) return ErrorAccessDenied;
  // The lock sits beside the file itself, so every link to one store shares one lock.
  QByteArray path;
  if (const long resolved = ResolveStoreFile(named, &path); resolved != ErrorSuccess)
    return resolved;
  const QByteArray lockPath = path + ".lock";
  const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return ErrorAccessDenied;
  int locked;
  do {
    locked = ::flock(lockFd, write ? LOCK_EX : LOCK_SH);
  } while (locked != 0 && errno == EINTR);

  long result = ErrorAccessDenied;
  QByteArray text;
  Store store;
  const ReadResult read = locked == 0 ? ReadWhole(path, &text) : ReadResult::Failed;
  if (read == ReadResult::Ok && !Parse(text, &store)) {
    result = ErrorBadStore;
  } else if (read != ReadResult::Failed) {
    // Only a write compares before with after, to choose its flushes; reads copy nothing.
    std::optional<Store> before;
    if (write) before = store;
    *swept = SweepLeaseHolders(store);
    bool changed = false;
    result = op(store, &changed);
    if ((changed || *swept) && write &&
        !ReplaceAtomically(path, Serialize(store), !OnlyLeaseChanged(*before, store)))
      result = ErrorAccessDenied;
  }

  if (locked == 0) ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return result;
}

}  // namespace

long Transact(bool write, const std::function<long(Store& store, bool* changed)>& op) {
  bool swept = false;
  const long result = TransactOnce(write, op, &swept);
  if (swept && !write) {
    bool again = false;
    TransactOnce(
        true, [](Store&, bool*) { return ErrorSuccess; }, &again);
  }
  return result;
}

}  // namespace platform::registry::store
