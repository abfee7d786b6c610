// SPDX-License-Identifier: MIT
#include "camsim/CardUpload.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camsim/CameraStorage.h"

namespace camsim {
namespace {

// Stores one upload at a time: Open creates and locks a temporary file, Write gathers bytes and
// passes them on through Flush, and Commit syncs the file and renames it, while Discard drops it.
// A write error sticks until the next Open, so a file with a gap cannot be committed.
// RemoveStaleUploads finds leftovers by the name prefix and tells them from live uploads by the
// lock.
constexpr const char* kTempPrefix = ".upload-";
constexpr size_t kWriteBuffer = 64 * 1024;

}  // namespace

bool CardUpload::Open(int slot, std::string* error) {
  Discard();
  m_target = SlotFileName(slot);
  if (m_target.empty()) {
    *error = "no such slot";
    return false;
  }
  // The temporary file lies in the target's own folder because rename cannot move a file across
  // file systems.
  m_temp = m_dir + "/" + kTempPrefix + m_target + "-XXXXXX";
  m_fd = mkostemp(m_temp.data(), O_CLOEXEC);
  if (m_fd < 0 || flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    *error = std::string("cannot create a file in the storage folder: ") + std::strerror(errno);
    Discard();
    return false;
  }
  m_failed = false;
  m_pending.reserve(kWriteBuffer);
  return true;
}

bool CardUpload::Flush() {
  for (size_t done = 0; !m_failed && done < m_pending.size();) {
    const ssize_t n = write(m_fd, m_pending.data() + done, m_pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_failed = true;
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      m_errno = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  m_pending.clear();
  return !m_failed;
}

bool CardUpload::Write(const char* data, size_t size) {
  if (m_fd < 0 || m_failed) return false;
  // With 60 KiB pending, a 10 KiB piece first flushes the 60 and then waits in the buffer alone. A
  // piece of 64 KiB or more is written at once.
  if (m_pending.size() + size > kWriteBuffer && !Flush()) return false;
  if (size >= kWriteBuffer) {
    m_pending.assign(data, size);
    return Flush();
  }
  m_pending.append(data, size);
  return true;
}

bool CardUpload::Commit(std::string* error) {
  bool ok = m_fd >= 0 && Flush();
  // The data must reach the disk before the rename, or a crash could leave the slot name on an
  // incomplete file.
  if (ok && fsync(m_fd) != 0) {
    ok = false;
    m_errno = errno;
  }
  if (ok && fchmod(m_fd, 0644) != 0) m_errno = errno;
  if (ok && rename(m_temp.c_str(), (m_dir + "/" + m_target).c_str()) != 0) {
    ok = false;
    m_errno = errno;
  }
  if (!ok) {
    *error = std::string("cannot store the file: ") + std::strerror(m_errno);
    Discard();
    return false;
  }
  close(m_fd);
  m_fd = -1;
  m_temp.clear();
  return true;
}

void CardUpload::Discard() {
  if (m_fd >= 0) {
    // Unlinking comes before closing, so the lock is held for as long as the name exists.
    unlink(m_temp.c_str());
    close(m_fd);
  }
  m_fd = -1;
  m_temp.clear();
  m_pending.clear();
}

int RemoveStaleUploads(const std::string& dir) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, kTempPrefix, std::strlen(kTempPrefix)) != 0) continue;
    // Without O_NONBLOCK, opening a FIFO that bears the prefix would wait for a writer.
    const int fd =
        openat(dirfd(folder), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info;
    // A live upload keeps its lock; only a file nobody holds is left over.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        unlinkat(dirfd(folder), entry->d_name, 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(folder);
  return removed;
}

}  // namespace camsim
