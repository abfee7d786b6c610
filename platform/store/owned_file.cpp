// SPDX-License-Identifier: MIT
// Finding, reading and locking a file of ours without trusting what others can put in its way.
#include "platform/store/owned_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::owned_file {

namespace {

// Builds a failed Outcome whose path and text stay separate, so that InFolder and Locate can put a
// fault in other words without taking a message apart.
Outcome Fail(Fault fault, const std::string& path, const std::string& text) {
  return Outcome{fault, path, text};
}

std::string Cause(int error) { return std::strerror(error); }

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

Outcome NotRegular(const std::string& path, mode_t mode) {
  return Fail(Fault::NotRegular, path,
              path + " is " + KindOf(mode) +
                  ", not a regular file; it was not opened and nothing was changed");
}

// A folder's fault as the file's: the file is what the user asked for.
Outcome InFolder(const std::string& file, Outcome folderFault) {
  // Only an unsafe folder is reworded here; an Io or NotRegular fault already names the folder as
  // the thing that failed and passes through as it is.
  if (folderFault.fault != Fault::UnsafeFolder) return folderFault;
  return Fail(Fault::UnsafeFolder, file, file + " was not used: " + folderFault.text);
}

bool MakeFolders(const std::string& folder, int* error) {
  // Makes each leading part in turn, parents first: "/a/b" makes "/a" at i = 2 and "/a/b" at i =
  // 4. Starting at 1 skips the leading slash, so an empty name is never made.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    // EEXIST is the normal case for the upper folders, and also covers another process making the
    // same folder at the same moment.
    if (::mkdir(folder.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) {
      *error = errno;
      return false;
    }
  }
  return true;
}

std::string Octal(mode_t mode) {
  char text[8];
  // The mask leaves at most four octal digits, so the text and its final NUL fit in 8 bytes: 0775
  // prints as "0775", 01777 as "1777".
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// The whole wait goes into the nanoseconds field, which must stay below one second, so ms has to
// be under 1000. A signal may end the sleep early, which only makes a polling caller look again
// sooner.
void SleepMs(int ms) {
  const timespec wait{0, long(ms) * 1000000L};
  ::nanosleep(&wait, nullptr);
}

// Uses the steady clock, so setting the system time neither shortens nor stretches a wait measured
// with it.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string FolderOf(const std::string& path) {
  // "a/b" gives "a", "/a" gives "/" and "a" gives ".", so the result can always be opened or
  // checked as a folder.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Outcome CheckFolder(const std::string& folder) {
  struct stat info;
  // A folder that is not there holds nothing to distrust: its file reads as missing.
  if (::stat(folder.c_str(), &info) != 0)
    return errno == ENOENT
               ? Outcome()
               : Fail(Fault::Io, folder, "folder " + folder + " cannot be used: " + Cause(errno));
  if (!S_ISDIR(info.st_mode)) return NotRegular(folder, info.st_mode);
  // With no write bit for group or others, as in 0755, the folder passes here and the sticky bit
  // and owner are not looked at.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
  const bool ownerTrusted = info.st_uid == ::geteuid() || info.st_uid == 0;
  // In a sticky folder an entry can still be removed by the folder's own owner, which is why the
  // owner must be this user or root: 1777 owned by root passes, 1777 owned by a third user does
  // not.
  if ((info.st_mode & S_ISVTX) != 0 && ownerTrusted) return {};
  return Fail(Fault::UnsafeFolder, folder,
              "folder " + folder + " may be changed by other users (mode " + Octal(info.st_mode) +
                  (ownerTrusted ? ", not sticky" : ", not this user's") +
                  "), so a file kept there could be swapped by them; keep it in a folder only "
                  "you can write to (chmod go-w " +
                  folder + ")");
}

// Makes and checks the folder first, then looks at the name itself, then at a link's target. The
// three paths are filled in before any check, and file changes only once a link has been resolved.
Outcome Locate(const std::string& named, const LocateOptions& options, Place* place) {
  place->named = named;
  place->file = named;
  place->lock = named + ".lock";
  const std::string folder = FolderOf(named);
  if (int error = 0; options.makeFolders && !MakeFolders(folder, &error))
    return Fail(Fault::Io, folder, "folder " + folder + " cannot be made: " + Cause(error));
  if (options.checkFolders)
    if (Outcome safe = CheckFolder(folder); !safe.ok()) return InFolder(named, safe);

  struct stat info;
  // lstat looks at the name itself; stat would report a link's target and the link would go
  // unnoticed.
  if (::lstat(named.c_str(), &info) != 0) {
    // A missing file is a success, with file still equal to named, so a first write can create it
    // there.
    if (errno == ENOENT) return {};
    return Fail(Fault::Io, named, named + " cannot be used: " + Cause(errno));
  }
  if (S_ISREG(info.st_mode)) return {};
  if (!S_ISLNK(info.st_mode)) return NotRegular(named, info.st_mode);

  // realpath resolves every link on the way, so place->file is an absolute path without links, and
  // a rename onto it replaces the target, not the link. The buffer is malloc'd and has to be freed
  // here.
  char* target = ::realpath(named.c_str(), nullptr);
  if (target == nullptr) {
    const int error = errno;
    if (error == ELOOP) return Fail(Fault::Loop, named, named + " is a loop of symbolic links");
    if (error == ENOENT)
      return Fail(Fault::Dangling, named,
                  named + " is a symbolic link to nothing (its target does not exist)");
    return Fail(Fault::Io, named, named + " cannot be followed: " + Cause(error));
  }
  place->file = target;
  ::free(target);
  if (::stat(place->file.c_str(), &info) != 0)
    return Fail(Fault::Io, place->file, place->file + " cannot be used: " + Cause(errno));
  if (!S_ISREG(info.st_mode)) {
    // The refusal is about the target, but its path goes back to the name the caller gave and the
    // text tells of both.
    Outcome refused = NotRegular(place->file, info.st_mode);
    refused.path = named;
    refused.text = named + " is a link to " + refused.text;
    return refused;
  }
  // The target may live in another folder than the link, and that is where its replacement will be
  // renamed, so it gets the same check.
  if (options.checkFolders)
    if (Outcome safe = CheckFolder(FolderOf(place->file)); !safe.ok())
      return InFolder(place->file, safe);
  return {};
}

Outcome ReadWhole(const std::string& file, size_t maxBytes, std::string* out) {
  out->clear();
  // O_NONBLOCK makes opening a FIFO without a writer return at once; O_NOCTTY keeps a terminal
  // device from becoming the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Fail(Fault::Missing, file, file + " does not exist");
    return Fail(Fault::Io, file, file + " cannot be read: " + Cause(errno));
  }
  Outcome result;
  struct stat info;
  // Asks the open descriptor, not the path, so the kind that is checked belongs to the very file
  // that is read.
  if (::fstat(fd, &info) != 0) {
    result = Fail(Fault::Io, file, file + " cannot be read: " + Cause(errno));
  } else if (!S_ISREG(info.st_mode)) {
    result = NotRegular(file, info.st_mode);
  } else {
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      // A failed read and the end of the file leave by the same break below; only the failure sets
      // result.
      if (n < 0) result = Fail(Fault::Io, file, file + " cannot be read: " + Cause(errno));
      if (n <= 0) break;
      // Tested before appending, so *out never grows past maxBytes. With a limit of 100000, chunks
      // of 65536 and 34464 bytes pass and one byte more is TooLarge. What was read before a
      // failure stays in *out, so check the outcome first.
      if (out->size() + size_t(n) > maxBytes) {
        result = Fail(Fault::TooLarge, file,
                      file + " is larger than " + std::to_string(maxBytes) + " bytes");
        break;
      }
      out->append(chunk, size_t(n));
    }
  }
  ::close(fd);
  return result;
}

Outcome RefuseReadOnly(const std::string& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return Fail(Fault::Io, file, file + " cannot be used: " + Cause(errno));
  }
  if (!S_ISREG(info.st_mode)) return NotRegular(file, info.st_mode);
  // A rename needs write permission on the folder, not on the file, so without this test a 0444
  // file would be replaced all the same.
  if ((info.st_mode & S_IWUSR) == 0)
    return Fail(Fault::ReadOnly, file,
                file +
                    " is read-only (its owner removed the write permission); it was left as "
                    "it is");
  return {};
}

// Unlocks explicitly because a flock lock lasts while any copy of the descriptor is open, for
// instance in a forked child. The lock file stays: if it were removed, one process could hold the
// old file and another a new one of the same name.
Lock::~Lock() {
  if (m_fd < 0) return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
}

Outcome Lock::Take(const std::string& path, bool exclusive, int waitMs) {
  // O_NOFOLLOW: a link planted under the lock's name never makes us create its target.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP)
      return Fail(Fault::NotRegular, path,
                  "lock " + path +
                      " is a symbolic link, which is never followed; nothing was "
                      "changed (remove it if it is not yours)");
    return Fail(Fault::Io, path, "lock " + path + " cannot be opened: " + Cause(error));
  }
  struct stat info;
  // A link count other than 1 means the file has a second name elsewhere or has already been
  // removed.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_nlink != 1) {
    ::close(fd);
    return Fail(Fault::NotRegular, path,
                "lock " + path +
                    " is not a plain file of this user; nothing was changed (remove it if it is "
                    "not yours)");
  }
  // Without a limit the wait blocks in the kernel; with one it polls, so the limit holds.
  const int how = (exclusive ? LOCK_EX : LOCK_SH) | (waitMs >= 0 ? LOCK_NB : 0);
  const long long start = NowMs();
  for (;;) {
    // The first try comes before any look at the clock, so even waitMs 0 gets a free lock.
    if (::flock(fd, how) == 0) break;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      ::close(fd);
      return Fail(Fault::Io, path, "lock " + path + " cannot be taken: " + Cause(error));
    }
    // Whole milliseconds on both ends: only a difference past the limit proves it has passed.
    if (NowMs() - start > waitMs) {
      ::close(fd);
      return Fail(Fault::Busy, path,
                  "lock " + path + " is still locked by another process after " +
                      std::to_string(waitMs) + " ms; nothing was changed");
    }
    SleepMs(2);
  }
  // An earlier lock is let go only now that the new one is held, so a failed Take leaves it in
  // force.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
  return {};
}

}  // namespace platform::owned_file
