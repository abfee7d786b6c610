// SPDX-License-Identifier: MIT
#include "cli/reports/FileReadError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace {

// Finds out whether a path can be read by trying it: opens it, looks at what was opened and reads
// one byte, and reports the first step that fails.
QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString FileReadError(const QString& path) {
  const QByteArray native = platform::text::ToAnsi(path);
  // Without waiting: opening a named pipe that nobody writes would hold the command.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemText(errno);
  QString reason;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = SystemText(errno);
  } else if (S_ISDIR(info.st_mode)) {
    reason = SystemText(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    reason = QStringLiteral("not a regular file");
  } else {
    // A read can fail after open has succeeded. An empty file gives 0, which is no error, so it
    // passes.
    char byte = 0;
    ssize_t got = 0;
    do {
      got = ::pread(fd, &byte, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) reason = SystemText(errno);
  }
  ::close(fd);
  return reason;
}
