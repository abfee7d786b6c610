// SPDX-License-Identifier: MIT
// The settings store's file: found per user, read and replaced under a lock file
// so that processes of the same user never lose each other's values.
#include "platform/store/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/user_folders.h"

namespace platform::settings_store {

namespace {

// Far beyond any real store; a larger file is not read.
constexpr size_t kMaxStoreBytes = 16u << 20;

thread_local std::string t_lastError;

long Fail(long code, const std::string& text) {
  t_lastError = "the settings store " + text;
  return code;
}

std::string Cause(int error) { return std::strerror(error); }

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folders of path that are missing, private to the user.
bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (::mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Ok, or kNotFound, or kAccessDenied with the reason in the last error.
long ReadWhole(const std::string& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return kNotFound;
    return Fail(kAccessDenied, path + " cannot be read: " + Cause(errno));
  }
  std::string bytes;
  char chunk[8192];
  long result = kOk;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = Fail(kAccessDenied, path + " cannot be read: " + Cause(errno));
    if (n <= 0) break;
    bytes.append(chunk, size_t(n));
    if (bytes.size() > kMaxStoreBytes) {
      result = Fail(kBadStore, path + " is larger than any store this program writes");
      break;
    }
  }
  ::close(fd);
  *out = std::move(bytes);
  return result;
}

// Temporary file in the same folder, flushed to disk, then renamed over the store. The
// file's own flush is what keeps a crash from leaving an empty store behind; the folder's
// flush only makes the rename itself lasting at once, which a lasting change needs.
long ReplaceAtomically(const std::string& path, const std::string& bytes, bool syncFolder) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail(kAccessDenied, path + " cannot be written: " + Cause(errno));
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(kAccessDenied, path + " cannot be written: " + Cause(error));
  }
  if (!syncFolder) return kOk;
  const int dirFd = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return kOk;
}

// The file the store's path stands for: a symbolic link is followed to its target, so
// that replacing the file keeps the link and updates what it points at. A link that
// leads nowhere (dangling, a loop) is an error rather than a file to be made in its place.
long ResolveStoreFile(const std::string& path, std::string* file) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *file = path;
    return kOk;
  }
  char* target = ::realpath(path.c_str(), nullptr);
  if (target == nullptr) {
    const int error = errno;
    if (error == ELOOP) return Fail(kCantResolve, "path " + path + " is a loop of symbolic links");
    if (error == ENOENT)
      return Fail(kCantResolve,
                  "path " + path + " is a symbolic link to nothing (its target does not exist)");
    return Fail(kCantResolve, "path " + path + " cannot be followed: " + Cause(error));
  }
  *file = target;
  ::free(target);
  return kOk;
}

// A file its owner made read-only is the owner's statement; it is not replaced.
long RefuseReadOnly(const std::string& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0)
    return Fail(
        kAccessDenied,
        file + " is read-only (its owner removed the write permission); it was left as it is");
  return kOk;
}

}  // namespace

std::string StorePath() {
  if (const char* path = std::getenv("SONVELLE_REGISTRY_FILE"); path != nullptr && *path != '\0')
    return path;
  return platform::UserFilePath(platform::UserFolder::Config, "sonvelle/registry");
}

std::string LastError() { return t_lastError; }

long ReadContents(const std::string& path, Contents* out) {
  t_lastError.clear();
  std::string file;
  if (const long rc = ResolveStoreFile(path, &file); rc != kOk) return rc;
  std::string text;
  if (const long rc = ReadWhole(file, &text); rc != kOk) return rc;
  if (!Parse(text, out)) return Fail(kBadStore, "is damaged (" + file + "); it was left as it is");
  return kOk;
}

long Transact(bool write, const Operation& op) {
  t_lastError.clear();
  const std::string named = StorePath();
  if (named.empty())
    return Fail(kAccessDenied,
                "cannot be kept: " + platform::NoUserFolderText(platform::UserFolder::Config));
  const std::string folder = Folder(named);
  if (!MakeFolders(folder))
    return Fail(kAccessDenied, "folder " + folder + " cannot be made: " + Cause(errno));
  // The lock sits beside the file itself, so every link to one store shares one lock.
  std::string path;
  if (const long rc = ResolveStoreFile(named, &path); rc != kOk) return rc;
  const std::string lockPath = path + ".lock";
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0)
    return Fail(kAccessDenied, "lock " + lockPath + " cannot be opened: " + Cause(errno));
  int locked;
  do {
    locked = ::flock(lockFd, write ? LOCK_EX : LOCK_SH);
  } while (locked != 0 && errno == EINTR);

  long result;
  std::string text;
  Contents contents;
  const long read =
      locked == 0 ? ReadWhole(path, &text)
                  : Fail(kAccessDenied, "lock " + lockPath + " cannot be taken: " + Cause(errno));
  if (read == kOk && !Parse(text, &contents)) {
    result = Fail(kBadStore, "is damaged (" + path + "); it was left as it is");
  } else if (read != kOk && read != kNotFound) {
    result = read;
  } else {
    Change change;
    result = op(contents, &change);
    if (change.changed && write) {
      long written = RefuseReadOnly(path);
      if (written == kOk) written = ReplaceAtomically(path, Serialize(contents), change.lasting);
      if (written != kOk) result = written;
    }
  }

  if (locked == 0) ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return result;
}

}  // namespace platform::settings_store
