// SPDX-License-Identifier: MIT
#include "audio/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace audio {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool AtomicFile::Create(const std::string& target, std::string* error) {
  m_target = target;
  std::string pattern = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  m_fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (m_fd < 0) {
    *error = "cannot write into " + FolderOf(target) + ": " + std::strerror(errno);
    return false;
  }
  m_temporary = name.data();
  return true;
}

bool AtomicFile::Restart(std::string* error) {
  if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) {
    *error = std::string("cannot rewrite ") + m_temporary + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool AtomicFile::Commit(std::string* error) {
  const bool ok = ::fchmod(m_fd, NewFileMode()) == 0 && ::fsync(m_fd) == 0;
  const int closed = ::close(m_fd);
  m_fd = -1;
  if (!ok || closed != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    *error = "cannot write " + m_target + ": " + std::strerror(errno);
    return false;
  }
  m_temporary.clear();
  return true;
}

bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    *error = "cannot read " + source + ": " + std::strerror(errno);
    return false;
  }
  AtomicFile out;
  bool ok = out.Create(target, error);
  std::vector<char> buffer(1 << 16);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + source + ": " + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out.fd(), buffer.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
      }
      done += w;
    }
  }
  ::close(in);
  return ok && out.Commit(error);
}

}  // namespace audio
