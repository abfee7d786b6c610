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

namespace owned = platform::owned_file;

// Reports the outcomes of the owned-file layer as a bool and a message, and copies files through
// that layer. The message is written only on failure, so on success the caller's string keeps what
// it held. A copy goes block by block into a replacement and is committed only when every read and
// write succeeded.
bool Took(const owned::Outcome& outcome, std::string* error) {
  if (!outcome.ok()) *error = outcome.text;
  return outcome.ok();
}

}  // namespace

bool AtomicFile::Create(const std::string& target, std::string* error) {
  return Took(m_file.Begin(target, owned::Mode::Usual), error);
}

bool AtomicFile::Restart(std::string* error) { return Took(m_file.Restart(), error); }

bool AtomicFile::Commit(std::string* error) { return Took(m_file.Commit(), error); }

bool CopyFileAtomically(const std::string& source, const std::string& target, std::string* error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the file type is checked
  // next.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    *error = "cannot read " + source + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "cannot read " + source + ": not a regular file";
    ::close(in);
    return false;
  }
  owned::Replacement out;
  bool ok = Took(out.Begin(target, owned::Mode::Usual), error);
  std::vector<char> buffer(1 << 16);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read " + source + ": " + std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    ok = Took(out.Write(std::string_view(buffer.data(), size_t(n))), error);
  }
  ::close(in);
  // After a failure Commit is skipped, and the replacement's destructor removes the temporary
  // file.
  return ok && Took(out.Commit(), error);
}

}  // namespace audio
