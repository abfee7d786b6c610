// SPDX-License-Identifier: MIT
// The upload body as its framing around an open file, read from the file on demand.
#include "music/UploadBody.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "music/MultipartBoundary.h"
#include "music/MusicSlots.h"
#include "platform/read_at.h"
#include "platform/text.h"

namespace {

constexpr size_t kPathBufferBytes = 512;

constexpr char kPiece1[] = "--" SONVELLE_MULTIPART_BOUNDARY
                           "\r\n"
                           "Content-Disposition: form-data; name=\"upload\"; filename=\"";
constexpr char kPiece2[] = "\"\r\nContent-Type: audio/mpeg\r\n\r\n";
constexpr char kPiece3[] = "\r\n--" SONVELLE_MULTIPART_BOUNDARY "--\r\n";
constexpr size_t kPiece1Bytes = sizeof kPiece1 - 1;
constexpr size_t kPiece2Bytes = sizeof kPiece2 - 1;
constexpr size_t kPiece3Bytes = sizeof kPiece3 - 1;
static_assert(kPiece1Bytes == 102 && kPiece2Bytes == 31 && kPiece3Bytes == 49);

// The open file behind a path, or -1: the path must fit its buffer whole (a cut or NUL-split
// path would name another file) and name a regular file, since only one has a length to announce.
int OpenRegularFile(const QString& path, struct stat* info) {
  const QByteArray nativePath = platform::text::ToAnsi(path);
  if (nativePath.isEmpty() || nativePath.size() >= qsizetype(kPathBufferBytes) ||
      nativePath.contains('\0'))
    return -1;
  // Opened without waiting, so that a named pipe with no writer cannot hold the upload forever.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::shared_ptr<const UploadBody> UploadBody::Build(uint32_t slot, const QString& path) {
  struct stat info {};
  const int fd = OpenRegularFile(path, &info);
  if (fd < 0) return nullptr;
  const QByteArray name = SlotFileName(slot).toLatin1();
  std::string head;
  head.reserve(kPiece1Bytes + static_cast<size_t>(name.size()) + kPiece2Bytes);
  head.append(kPiece1, kPiece1Bytes).append(name.constData(), static_cast<size_t>(name.size()));
  head.append(kPiece2, kPiece2Bytes);
  const uint64_t fileBytes = static_cast<uint64_t>(info.st_size);
  // Content-Length is written as a signed 32-bit number.
  if (head.size() + fileBytes + kPiece3Bytes > INT32_MAX) {
    ::close(fd);
    return nullptr;
  }
  // Its last byte must be there: a file that delivers fewer bytes than its length (a kernel
  // file, or one cut since) is refused before anything is sent.
  uint8_t last = 0;
  if (fileBytes != 0 && platform::ReadAt(fd, &last, 1, fileBytes - 1) != 1) {
    ::close(fd);
    return nullptr;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::shared_ptr<const UploadBody>(
      new UploadBody(std::move(head), fd, fileBytes, info.st_mtim));
}

UploadBody::UploadBody(std::string head, int fd, uint64_t fileBytes, timespec modified)
    : m_head(std::move(head)),
      m_fd(fd),
      m_fileBytes(fileBytes),
      m_modified(modified),
      m_size(static_cast<uint32_t>(m_head.size() + fileBytes + kPiece3Bytes)) {}

UploadBody::~UploadBody() { ::close(m_fd); }

bool UploadBody::FileUnchanged() const {
  struct stat now {};
  return ::fstat(m_fd, &now) == 0 && static_cast<uint64_t>(now.st_size) == m_fileBytes &&
         now.st_mtim.tv_sec == m_modified.tv_sec && now.st_mtim.tv_nsec == m_modified.tv_nsec;
}

bool UploadBody::Read(uint64_t offset, void* into, size_t bytes) const {
  if (offset > m_size || bytes > m_size - offset) return false;
  auto* out = static_cast<uint8_t*>(into);
  const uint64_t fileStart = m_head.size();
  const uint64_t fileEnd = fileStart + m_fileBytes;
  while (bytes > 0) {
    size_t n = 0;
    if (offset < fileStart) {
      n = static_cast<size_t>(std::min<uint64_t>(bytes, fileStart - offset));
      std::memcpy(out, m_head.data() + offset, n);
    } else if (offset < fileEnd) {
      n = static_cast<size_t>(std::min<uint64_t>(bytes, fileEnd - offset));
      // Fewer bytes than asked: the file has shrunk since its length was taken.
      if (platform::ReadAt(m_fd, out, n, offset - fileStart) != n) return false;
    } else {
      // Every file byte has been read by now; a write since the build may have changed some.
      if (!FileUnchanged()) return false;
      n = bytes;
      std::memcpy(out, kPiece3 + (offset - fileEnd), n);
    }
    out += n;
    offset += n;
    bytes -= n;
  }
  return true;
}
