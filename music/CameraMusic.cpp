// SPDX-License-Identifier: MIT
// The camera's four music requests, each one exchange through HttpRequest.
// The upload builds its multipart body once, with the file read straight into it.
#include "music/CameraMusic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http/HttpRequest.h"
#include "http/ReceiveTimeout.h"
#include "platform/body_buffer.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kUploadReceiveTimeoutMs = 30000000;
constexpr size_t kPathBufferBytes = 512;

constexpr char kPiece1[] =
    "-----------------------------7d8337291c0cd8\r\n"
    "Content-Disposition: form-data; name=\"upload\"; filename=\"";
constexpr char kPiece2[] = "\"\r\nContent-Type: audio/mpeg\r\n\r\n";
constexpr char kPiece3[] = "\r\n-----------------------------7d8337291c0cd8--\r\n";
constexpr size_t kPiece1Bytes = sizeof kPiece1 - 1;
constexpr size_t kPiece2Bytes = sizeof kPiece2 - 1;
constexpr size_t kPiece3Bytes = sizeof kPiece3 - 1;
static_assert(kPiece1Bytes == 102 && kPiece2Bytes == 31 && kPiece3Bytes == 49);

constexpr char kUploadPath[] = "/music/sdcard_upload.cgi";
constexpr char kListPath[] = "/music/sdcard_music_list.cgi?path=&page=1&pagesize=50";
constexpr char kPlayPathFormat[] =
    "/music/sdcard_play.cgi?path=/&file=%02d.mp3&shuffle=no&timer=00:00:00";
constexpr char kStopPath[] = "/music/music_stop.cgi";
constexpr char kUploadContentHeaders[] =
    "Content-Type: multipart/form-data; "
    "boundary=---------------------------7d8337291c0cd8\r\nContent-Length: %d\r\n";

QString RequestUrl(const ConnectionSettings& s, const QString& path) {
  return QString::asprintf("http://%s:%u%s", s.m_cameraHost.toUtf8().constData(),
                           static_cast<unsigned>(s.m_cameraPort), path.toUtf8().constData());
}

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
uint8_t* BuildUploadBody(const QByteArray& name, const QString& path, uint32_t* bodyBytes) {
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

// Sends one request with the settings every music request shares. On 200 the
// response text goes to responseText when asked for; the response is always released.
int32_t Send(const ConnectionSettings& s, const QString& url, const QString& verb,
             const QString& headers, const QString* userName, const QString* password,
             const uint8_t* body, uint32_t bodyLength, const platform::inet::SendProgress* progress,
             QString* responseText, http::RequestControl* control, http::RequestCause* cause) {
  int32_t bodySize = 0;
  char* response = nullptr;
  // Without a control of the caller's, one of our own still learns the cause.
  http::RequestControl own;
  http::RequestControl* used = control != nullptr ? control : &own;
  const int32_t status = http::HttpRequest(
      &bodySize, &response, url, static_cast<uint16_t>(s.m_cameraPort), &verb, &headers, userName,
      password, body, bodyLength, static_cast<uint32_t>(s.m_timeoutMs), &s.m_proxyHost,
      s.m_proxyPort, s.m_useProxy, s.m_bypassLocal, &s.m_proxyBypass, progress, used);
  *cause = used->LastCause();
  if (status == 200 && responseText != nullptr) {
    *responseText = response != nullptr && bodySize > 0
                        ? platform::text::FromAnsiOrLatin1(response, bodySize)
                        : QString();
  }
  std::free(response);
  return status;
}

}  // namespace

QString SlotFileName(uint32_t slot) {
  return QString::asprintf("%02d.mp3", static_cast<int>(slot));
}

int32_t CameraMusic::UploadMusicFile(uint32_t slot, const QString& path) {
  m_lastStatus = 0;  // stays 0 when no request goes out
  m_lastCause = http::RequestCause::None;
  uint32_t bodyBytes = 0;
  uint8_t* body = BuildUploadBody(SlotFileName(slot).toLatin1(), path, &bodyBytes);
  if (body == nullptr) return 0;

  const ConnectionSettings& s = m_settings;
  const QString url = RequestUrl(s, QString::fromLatin1(kUploadPath));
  const QString headers =
      QString::asprintf("Host: %s:%u\r\n", s.m_cameraHost.toUtf8().constData(),
                        static_cast<unsigned>(s.m_cameraPort)) +
      QString::asprintf(kUploadContentHeaders, static_cast<int32_t>(bodyBytes)) +
      QString::asprintf("%s\r\n", "Accept-Encoding: gzip, deflate");

  // Whether the user had a value decides restore or removal, not its sign:
  // 4294967295 reads as -1 and must still be put back, and a value of another
  // type goes back byte for byte rather than being removed. A store that
  // cannot be read is not written either, since nothing could be put back.
  const http::SavedReceiveTimeout saved = http::SaveReceiveTimeout();
  if (saved.state != http::SavedReceiveTimeout::State::Unknown)
    http::SetReceiveTimeout(kUploadReceiveTimeoutMs);

  const int32_t status =
      Send(s, url, QStringLiteral("POST"), headers, &s.m_userName, &s.m_password, body, bodyBytes,
           m_uploadProgress ? &m_uploadProgress : nullptr, nullptr, m_control, &m_lastCause);

  http::RestoreReceiveTimeout(saved);
  std::free(body);
  m_lastStatus = status;
  return status == 200 ? 1 : 0;
}

int32_t CameraMusic::FetchMusicList() {
  const QString url = RequestUrl(m_settings, QString::fromLatin1(kListPath));
  m_lastStatus = Send(m_settings, url, QStringLiteral("GET"), QString(), nullptr, nullptr, nullptr,
                      0, nullptr, &m_musicList, m_control, &m_lastCause);
  return m_lastStatus == 200 ? 1 : 0;
}

int32_t CameraMusic::PlayMusic(int32_t slot) {
  if (m_waitCursor) m_waitCursor(true);
  const QString url = RequestUrl(m_settings, QString::asprintf(kPlayPathFormat, slot));
  m_lastStatus = Send(m_settings, url, QStringLiteral("GET"), QString(), nullptr, nullptr, nullptr,
                      0, nullptr, nullptr, m_control, &m_lastCause);
  if (m_waitCursor) m_waitCursor(false);
  return m_lastStatus == 200 ? 1 : 0;
}

int32_t CameraMusic::StopMusic() {
  const QString url = RequestUrl(m_settings, QString::fromLatin1(kStopPath));
  m_lastStatus = Send(m_settings, url, QStringLiteral("POST"), QString(), nullptr, nullptr, nullptr,
                      0, nullptr, nullptr, m_control, &m_lastCause);
  return m_lastStatus == 200 ? 1 : 0;
}
