// SPDX-License-Identifier: MIT
// Replacing a file of ours whole: a temporary file beside it, every write and flush checked,
// one rename, and the leftovers of writers that died half-way removed by the next one.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/store/owned_file.h"

namespace platform::owned_file {

namespace {

// SweepLeftovers and Begin must build names with the same mark, or leftovers would no longer be
// recognised.
constexpr const char* kTemporaryMark = ".tmp-";
constexpr size_t kRandomChars = 6;  // mkostemp's XXXXXX

std::string WhyFailed(int error) { return std::strerror(error); }

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t UsualMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

mode_t ModeFor(const std::string& target, Mode mode) {
  if (mode == Mode::Private) return 0600;
  struct stat info;
  // Keeps the set-id and sticky bits along with the permissions. If there is no target to copy
  // from, the usual mode applies.
  if (mode == Mode::KeepOrUsual && ::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return UsualMode();
}

// The pid in NAME.tmp-PID-XXXXXX, or 0 when name is not a temporary file of that target.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  // With the prefix "registry.tmp-" (13 characters), "registry.tmp-1234-aB3xYz" has its dash at 17
  // and a length of 17 + 1 + 6 = 24, so it yields 1234.
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 1 + kRandomChars)
    return 0;
  pid_t pid = 0;
  for (size_t i = prefix.size(); i < dash; ++i) {
    // Tested before each multiplication, this keeps the result at 999999999 or less, which fits a
    // 32-bit pid_t; a tenth digit makes the name foreign.
    if (name[i] < '0' || name[i] > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// EPERM means a live process of another user: only a certain absence counts as gone.
bool Gone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Every text made here promises that the target is unchanged, so it may only be used before the
// rename has succeeded.
Outcome Failed(const std::string& target, const std::string& what, int error) {
  return Outcome{Fault::Io, target,
                 target + " " + what + ": " + WhyFailed(error) + "; it was left as it was"};
}

}  // namespace

void SweepLeftovers(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = NameOf(target) + kTemporaryMark;
  DIR* dir = ::opendir(folder.c_str());
  // Sweeping is a courtesy: a folder that cannot be listed is passed over in silence and does not
  // stop the write that follows.
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = WriterOf(entry->d_name, prefix);
    // 0 marks a foreign name, and kill would take it as the caller's whole process group, so it
    // must not reach Gone. Names are gathered first and removed after the scan, so the folder does
    // not change while it is being read.
    if (pid > 0 && Gone(pid)) stale.emplace_back(entry->d_name);
  }
  // Working from this descriptor ties the removals to the folder that was listed, even if its path
  // has since been renamed. It belongs to dir and is closed with it.
  const int dirFd = ::dirfd(dir);
  for (const std::string& name : stale) {
    struct stat info;
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid())
      ::unlinkat(dirFd, name.c_str(), 0);
  }
  ::closedir(dir);
}

Replacement::~Replacement() { Abandon(); }

// May be called at any time and more than once: after a Commit that succeeded, or with nothing
// begun, it finds no descriptor and no name. m_target is kept, because callers word their failure
// after calling this.
void Replacement::Abandon() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
}

Outcome Replacement::Begin(const std::string& target, Mode mode) {
  Abandon();
  m_target = target;
  m_mode = ModeFor(target, mode);
  SweepLeftovers(target);
  // mkostemp writes the random characters over the X's in place, so name holds the real path
  // afterwards. It is stored in m_temporary only on success, so Abandon never unlinks the bare
  // pattern.
  std::string name = target + kTemporaryMark + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Failed(target, "cannot be written (no temporary file beside it)", errno);
  m_fd = fd;
  m_temporary = name;
  // mkostemp creates the file with 0600. fchmod then sets the wanted mode exactly, as the umask
  // does not apply to it.
  if (::fchmod(m_fd, m_mode) != 0) {
    // Saved before Abandon, whose close and unlink may overwrite errno.
    const int error = errno;
    Abandon();
    return Failed(target, "cannot be written", error);
  }
  return {};
}

// Carries on from the file's current position, so several calls build up one file. A failure
// abandons the temporary file, and a new Begin is needed before writing again.
Outcome Replacement::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk; this also keeps
      // the loop from spinning.
      const int error = n < 0 ? errno : ENOSPC;
      Abandon();
      return Failed(m_target, "cannot be written", error);
    }
    done += size_t(n);
  }
  return {};
}

Outcome Replacement::Restart() {
  // Truncating does not move the write position; without the seek the next Write would leave a gap
  // of zero bytes at the start.
  if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    Abandon();
    return Failed(m_target, "cannot be written", error);
  }
  return {};
}

Outcome Replacement::Commit(bool lasting) {
  // The file's own flush keeps a crash from putting an empty file in place of the old one.
  if (::fsync(m_fd) != 0) {
    const int error = errno;
    Abandon();
    return Failed(m_target, "cannot be flushed to disk", error);
  }
  const int closed = ::close(m_fd);
  // Cleared before the result is looked at, so that Abandon does not close the same number again
  // after a failed close.
  m_fd = -1;
  if (closed != 0) {
    const int error = errno;
    Abandon();
    return Failed(m_target, "cannot be written", error);
  }
  // Both names are in one folder, so the rename swaps the file in a single step and readers see
  // either the old content or the new.
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    const int error = errno;
    Abandon();
    return Failed(m_target, "cannot be replaced", error);
  }
  // The temporary name no longer exists; forgetting it leaves the destructor nothing to unlink.
  m_temporary.clear();
  if (!lasting) return {};
  const std::string folder = FolderOf(m_target);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Some file systems cannot flush a folder (EINVAL); the rename is then as lasting as they go.
  if (dirFd < 0 || (::fsync(dirFd) != 0 && errno != EINVAL)) {
    const int error = errno;
    if (dirFd >= 0) ::close(dirFd);
    // The new content is already in place here, so this fault does not mean that the old file is
    // still there, and Failed's wording would be untrue.
    return Outcome{Fault::Io, m_target,
                   m_target + " was replaced, but its folder cannot be flushed to disk: " +
                       WhyFailed(error) + "; the change may not survive a crash"};
  }
  ::close(dirFd);
  return {};
}

Outcome ReplaceWhole(const std::string& file, std::string_view bytes, Mode mode, bool lasting) {
  Replacement replacement;
  // On either early return the destructor of replacement removes the temporary file.
  if (Outcome begun = replacement.Begin(file, mode); !begun.ok()) return begun;
  if (Outcome written = replacement.Write(bytes); !written.ok()) return written;
  return replacement.Commit(lasting);
}

}  // namespace platform::owned_file
