// SPDX-License-Identifier: MIT
// The camera's four music requests, each one exchange through HttpRequest.
#include "music/CameraMusic.h"

#include "music/MultipartBoundary.h"
#include "music/UploadBody.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http/HttpRequest.h"
#include "http/ReceiveTimeout.h"
#include "platform/text.h"

namespace {

constexpr char kUploadPath[] = "/music/sdcard_upload.cgi";
constexpr char kListPath[] = "/music/sdcard_music_list.cgi?path=&page=1&pagesize=50";
constexpr char kPlayPathFormat[] =
    "/music/sdcard_play.cgi?path=/&file=%02d.mp3&shuffle=no&timer=00:00:00";
constexpr char kStopPath[] = "/music/music_stop.cgi";
constexpr char kUploadContentHeaders[] =
    "Content-Type: multipart/form-data; "
    "boundary=" SONVELLE_MULTIPART_BOUNDARY "\r\nContent-Length: %d\r\n";

QString RequestUrl(const ConnectionSettings& s, const QString& path) {
  return QString::asprintf("http://%s:%u%s", s.m_cameraHost.toUtf8().constData(),
                           static_cast<unsigned>(s.m_cameraPort), path.toUtf8().constData());
}

// What differs between the four music requests.
struct MusicCall {
  QString url;
  QString verb;
  QString headers;               // empty: the engine's own
  bool withCredentials = false;  // the settings' user name and password
  const UploadBody* body = nullptr;
  const platform::inet::SendProgress* progress = nullptr;
};

// A request without body or credentials, with the engine's own headers.
MusicCall Bare(const QString& url, const QString& verb) {
  MusicCall call;
  call.url = url;
  call.verb = verb;
  return call;
}

// What a request tells beyond its status, each where asked for (null: not asked).
struct MusicReply {
  QString* text = nullptr;  // the response text, on 200
  bool* capped = nullptr;   // the text stopped at the engine's cap for an unannounced length
  bool* hadNul = nullptr;   // the response held a NUL byte
};

// Sends one request with the settings every music request shares; the response is always
// released.
int32_t Send(const ConnectionSettings& s, const MusicCall& call, http::RequestControl* control,
             http::RequestCause* cause, MusicReply reply = {}) {
  int32_t bodySize = 0;
  char* response = nullptr;
  // Without a control of the caller's, one of our own still learns the cause.
  http::RequestControl own;
  http::RequestControl* used = control != nullptr ? control : &own;
  // The engine closes the request before it returns, so the body outlives every read of it.
  platform::inet::BodySource source;
  const UploadBody* body = call.body;
  if (body != nullptr)
    source = [body](uint64_t offset, void* into, size_t bytes) {
      return body->Read(offset, into, bytes);
    };
  http::Request request;
  request.url = call.url;
  request.defaultPort = static_cast<uint16_t>(s.m_cameraPort);
  request.verb = &call.verb;
  request.headers = &call.headers;
  if (call.withCredentials) {
    request.userName = &s.m_userName;
    request.password = &s.m_password;
  }
  request.bodyLength = body != nullptr ? body->Size() : 0;
  request.timeLimitMs = static_cast<uint32_t>(s.m_timeoutMs);
  request.proxy = http::ProxyRoute{&s.m_proxyHost, s.m_proxyPort, s.m_useProxy, s.m_bypassLocal,
                                   &s.m_proxyBypass};
  request.progress = call.progress;
  request.control = used;
  request.source = body != nullptr ? &source : nullptr;
  const int32_t status = http::HttpRequest(request, &bodySize, &response);
  *cause = used->LastCause();
  const int64_t received = std::min<int64_t>(used->BodyReceived(), bodySize);
  if (reply.capped != nullptr) *reply.capped = status == 200 && used->BodyCapped();
  if (reply.hadNul != nullptr)
    *reply.hadNul = status == 200 && response != nullptr && received > 0 &&
                    std::memchr(response, 0, static_cast<size_t>(received)) != nullptr;
  if (status == 200 && reply.text != nullptr) {
    *reply.text = response != nullptr && bodySize > 0
                      ? platform::text::FromAnsiOrLatin1(response, bodySize)
                      : QString();
  }
  std::free(response);
  return status;
}

}  // namespace

int32_t CameraMusic::UploadMusicFile(uint32_t slot, const QString& path) {
  m_lastStatus = 0;  // stays 0 when no request goes out
  m_lastCause = http::RequestCause::None;
  const std::shared_ptr<const UploadBody> body = UploadBody::Build(slot, path);
  if (body == nullptr) return 0;
  return UploadMusicBody(*body);
}

int32_t CameraMusic::UploadMusicBody(const UploadBody& body) {
  m_lastStatus = 0;
  m_lastCause = http::RequestCause::None;
  const ConnectionSettings& s = m_settings;
  const QString url = RequestUrl(s, QString::fromLatin1(kUploadPath));
  const QString headers =
      QString::asprintf("Host: %s:%u\r\n", s.m_cameraHost.toUtf8().constData(),
                        static_cast<unsigned>(s.m_cameraPort)) +
      QString::asprintf(kUploadContentHeaders, static_cast<int32_t>(body.Size())) +
      QString::asprintf("%s\r\n", "Accept-Encoding: gzip, deflate");

  // Whether the user had a value decides restore or removal, not its sign:
  // 4294967295 reads as -1 and must still be put back, and a value of another
  // type goes back byte for byte rather than being removed. A store that
  // cannot be read is not written either, since nothing could be put back; the
  // upload then fails, since without its lease the receive time-out could cut it off.
  m_lastStoreError.clear();
  const http::SavedReceiveTimeout saved = http::SaveReceiveTimeout();
  if (saved.state == http::SavedReceiveTimeout::State::Unknown) {
    m_lastCause = http::RequestCause::Store;
    m_lastStoreError = saved.error;
    return 0;
  }
  http::SetReceiveTimeout(kUploadReceiveTimeoutMs);

  const int32_t status = Send(s,
                              MusicCall{url, QStringLiteral("POST"), headers, true, &body,
                                        m_uploadProgress ? &m_uploadProgress : nullptr},
                              m_control, &m_lastCause);

  http::RestoreReceiveTimeout(saved);
  m_lastStatus = status;
  return status == 200 ? 1 : 0;
}

int32_t CameraMusic::FetchMusicList() {
  const QString url = RequestUrl(m_settings, QString::fromLatin1(kListPath));
  m_lastStatus = Send(m_settings, Bare(url, QStringLiteral("GET")), m_control, &m_lastCause,
                      MusicReply{&m_musicList, &m_listCapped, &m_listHadNul});
  return m_lastStatus == 200 ? 1 : 0;
}

int32_t CameraMusic::PlayMusic(int32_t slot) {
  if (m_waitCursor) m_waitCursor(true);
  const QString url = RequestUrl(m_settings, QString::asprintf(kPlayPathFormat, slot));
  m_lastStatus = Send(m_settings, Bare(url, QStringLiteral("GET")), m_control, &m_lastCause);
  if (m_waitCursor) m_waitCursor(false);
  return m_lastStatus == 200 ? 1 : 0;
}

int32_t CameraMusic::StopMusic() {
  const QString url = RequestUrl(m_settings, QString::fromLatin1(kStopPath));
  m_lastStatus = Send(m_settings, Bare(url, QStringLiteral("POST")), m_control, &m_lastCause);
  return m_lastStatus == 200 ? 1 : 0;
}
