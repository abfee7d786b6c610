// SPDX-License-Identifier: MIT
// The upload body in one block, with the file read straight into it.
#include "music/UploadBody.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/MultipartBoundary.h"
#include "music/MusicSlots.h"
#include "platform/body_buffer.h"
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

// Reads exactly n bytes; a file that ends sooner has shrunk since its length was taken.
bool ReadExactly(FILE* file, uint8_t* into, size_t n) {
  size_t done = 0;
  while (done < n) {
    const size_t got = std::fread(into + done, 1, n - done, file);
    if (got == 0) return false;
    done += got;
  }
  return true;
}

// The multipart body in one block: piece 1, the slot file name, piece 2, the
// file's bytes read straight into place, piece 3. Null, with nothing to release,
// when the path does not fit its buffer or the file cannot be read whole.
uint8_t* ReadBody(const QByteArray& name, const QString& path, uint32_t* bodyBytes) {
  const QByteArray nativePath = platform::text::ToAnsi(path);
  // The path must fit its buffer whole; a cut or NUL-split path would name another file.
  if (nativePath.isEmpty() || nativePath.size() >= qsizetype(kPathBufferBytes) ||
      nativePath.contains('\0'))
    return nullptr;
  // Opened without waiting, so that a named pipe with no writer cannot hold the
  // upload forever; only a regular file has a length to announce.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                     ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
  FILE* file = sized ? ::fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  const uint64_t fileBytes = sized ? static_cast<uint64_t>(info.st_size) : 0;
  const uint64_t total = kPiece1Bytes + name.size() + kPiece2Bytes + fileBytes + kPiece3Bytes;
  // Content-Length is written as a signed 32-bit number.
  uint8_t* body = (sized && total <= INT32_MAX)
                      ? platform::AllocateBodyBlock(static_cast<size_t>(total))
                      : nullptr;
  bool whole = false;
  if (body != nullptr) {
    uint8_t* w = body;
    std::memcpy(w, kPiece1, kPiece1Bytes);
    w += kPiece1Bytes;
    std::memcpy(w, name.constData(), name.size());
    w += name.size();
    std::memcpy(w, kPiece2, kPiece2Bytes);
    w += kPiece2Bytes;
    whole = ReadExactly(file, w, static_cast<size_t>(fileBytes));
    w += fileBytes;
    std::memcpy(w, kPiece3, kPiece3Bytes);
  }
  std::fclose(file);
  if (!whole) {
    std::free(body);
    return nullptr;
  }
  *bodyBytes = static_cast<uint32_t>(total);
  return body;
}

}  // namespace

std::shared_ptr<const UploadBody> UploadBody::Build(uint32_t slot, const QString& path) {
  uint32_t size = 0;
  uint8_t* data = ReadBody(SlotFileName(slot).toLatin1(), path, &size);
  if (data == nullptr) return nullptr;
  return std::shared_ptr<const UploadBody>(new UploadBody(data, size));
}

UploadBody::~UploadBody() { std::free(m_data); }
