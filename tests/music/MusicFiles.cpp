// SPDX-License-Identifier: MIT
#include "tests/music/MusicFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <future>

#include "music/MultipartBoundary.h"

// Makes the files, pipes and byte patterns that the music tests upload, and the multipart body
// they expect on the wire. Paths are built inside the object's temporary folder, and a file or
// pipe that cannot be made gives an empty path, which callers check.
QString MusicFiles::Write(const QString& name, const QByteArray& bytes) {
  const QString path = m_dir.path() + u'/' + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    return QString();
  return path;
}

QString MusicFiles::NamedPipe(const QString& name) {
  const QString path = m_dir.path() + u'/' + name;
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

bool EndsWithoutAWriter(const QString& pipe, const std::function<void()>& call) {
  std::future<void> running = std::async(std::launch::async, call);
  if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  // Opening without blocking fails at once when nobody reads the pipe, so this thread cannot hang
  // as well. If the call is stuck in its open, the writer releases it and the close then gives it
  // end of file.
  const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  running.wait();
  return false;
}

// A xorshift generator that keeps the low byte of each state, so the same n and seed give the same
// bytes. The state must not start at 0, where it would stay.
QByteArray PatternBytes(qsizetype n, int seed) {
  QByteArray out(n, '\0');
  uint32_t x = 2463534242u + uint32_t(seed);
  for (qsizetype i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

QByteArray ReadWhole(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The offsets hold for a slot name of six bytes, such as 05.mp3. With N = 1000 the closing
// delimiter starts at 1141 and the body ends at 1188, which is N + 188.
QByteArray ExpectedUploadBody(const QByteArray& slotName, const QByteArray& file) {
  const QByteArray delimiter = QByteArray("--") + kMultipartBoundary;
  QByteArray body;
  body += delimiter;                                // 0
  body += "\r\n";                                   // 43
  body += "Content-Disposition: form-data; name=";  // 45
  body += '"';                                      // 82
  body += "upload";                                 // 83
  body += '"';                                      // 89
  body += "; filename=";                            // 90
  body += '"';                                      // 101
  body += slotName;                                 // 102
  body += '"';                                      // 108
  body += "\r\n";                                   // 109
  body += "Content-Type: audio/mpeg";               // 111
  body += "\r\n\r\n";                               // 135
  body += file;                                     // 139
  body += "\r\n";                                   // 139 + N
  body += delimiter;                                // 141 + N
  body += "--";                                     // 184 + N
  body += "\r\n";                                   // 186 + N
  return body;
}
