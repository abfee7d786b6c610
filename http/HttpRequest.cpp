// SPDX-License-Identifier: MIT
// One request-response exchange: split the URL, build the header text, open
// internet handle, connection and request, send (on a thread of its own when a
// time limit is given), then read status and body. The time limit bounds the
// whole exchange, body included, and a control may abandon it from another thread. Handles are
// closed in the order request, connection, internet handle, at one place per path.
#include "http/HttpRequest.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "http/Base64.h"
#include "http/ProxyBypass.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/wipe.h"

namespace http {

namespace {

namespace inet = platform::inet;
namespace threads = platform::threads;

// Room of the Base64 buffer: the encoding of up to 192 bytes of credential text and its NUL.
constexpr uint32_t kBase64BufferBytes = 260;

struct OpenHandles {
  inet::Handle internet = nullptr;
  inet::Handle connection = nullptr;
  inet::Handle request = nullptr;

  void CloseAll() {
    for (inet::Handle* handle : {&request, &connection, &internet}) {
      if (*handle) inet::InternetCloseHandle(*handle);
      *handle = nullptr;
    }
  }
};

using Clock = std::chrono::steady_clock;

// What the send thread shares with the engine; lives on the engine's stack,
// which the engine leaves only after the thread has ended.
struct SendBlock {
  inet::Handle request;
  const uint8_t* body;
  uint32_t bodyLength;
  uint32_t error = 0;  // the platform's code when the send failed
};

// The caller's time limit as one deadline over send and body read, and the
// control that may abandon the request earlier.
struct Bounds {
  bool limited = false;
  Clock::time_point deadline;
  RequestControl* control = nullptr;
};

bool Present(const QString* text) { return text != nullptr && !text->isEmpty(); }

// The C library's decimal conversion of a UTF-16 header value.
int64_t DecimalValue(const char16_t* text) {
  const QByteArray ascii = QString::fromUtf16(text).toLatin1();
  return std::strtoll(ascii.constData(), nullptr, 10);
}

// Appends the Base64 text of "user:password" on one line. The buffer grows past its
// fixed size for long credentials instead of being written past; the line feeds the
// encoder puts after every 76 characters are dropped, since a header line cannot hold
// them. Every buffer of ours that held the credentials is wiped before it is released;
// `text` has room reserved, so appending never leaves a copy behind in a freed block.
void AppendBasicCredentials(QString* text, const QString& userName, const QString& password) {
  QString joined;
  joined.reserve(userName.size() + 1 + password.size());
  joined += userName;
  joined += QLatin1Char(':');
  joined += password;
  std::string plain = platform::text::ToAnsiString(joined);
  platform::Wipe(&joined);
  const uint32_t length = static_cast<uint32_t>(plain.size());
  std::vector<char> encoded(std::max(kBase64BufferBytes, Base64EncodedRoom(length)), '\0');
  Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), length, encoded.data());
  platform::Wipe(&plain);
  // Base64 text is ASCII, the same in every locale's code page.
  for (const char* c = encoded.data(); *c != '\0'; ++c)
    if (*c != '\n') text->append(QLatin1Char(*c));
  platform::Wipe(&encoded);
}

QString DefaultHeaderText(const QString& server, uint16_t port, const QString* userName,
                          const QString* password, uint32_t bodyLength) {
  const bool withCredentials = userName != nullptr && password != nullptr;
  QString text;
  // Room for every line (the Base64 text of UTF-8 credentials is at most 4/3 of three
  // bytes per UTF-16 unit), so that no append moves the credentials to a new block.
  const qsizetype credentialUnits = withCredentials ? userName->size() + 1 + password->size() : 0;
  text.reserve(server.size() + 128 + credentialUnits * 4 + 8);
  text += QStringLiteral("Host: %1:%2\r\n").arg(server, QString::number(port));
  text += QStringLiteral("Accept: */*\r\n");
  if (withCredentials) {
    text += QStringLiteral("Authorization: Basic ");
    AppendBasicCredentials(&text, *userName, *password);
    text += QStringLiteral("\r\n");
  }
  if (bodyLength != 0)
    text += QStringLiteral("Content-Length: %1\r\n").arg(static_cast<int32_t>(bodyLength));
  return text;
}

RequestCause CauseOf(uint32_t error) {
  switch (error) {
    case inet::ErrorNameNotResolved: return RequestCause::NameNotResolved;
    case inet::ErrorCannotConnect: return RequestCause::Refused;
    case inet::ErrorConnectionAborted: return RequestCause::Dropped;
    case inet::ErrorTimeout: return RequestCause::NoAnswer;
    case inet::ErrorInvalidServerResponse: return RequestCause::NotHttp;
    case inet::ErrorReadFault: return RequestCause::BodyUnreadable;
    default: return RequestCause::Other;
  }
}

bool SendOnce(SendBlock* block) {
  if (inet::HttpSendRequest(block->request, nullptr, block->body, block->bodyLength) ||
      inet::LastError() == inet::ErrorRedirectNeedsConfirmation)
    return true;
  block->error = inet::LastError();
  return false;
}

enum class Ending { Done, Abandoned, NoThread };

// Runs work on a short-lived thread and waits until it ends, the deadline
// passes or the control cancels; the last two close the handles, which makes
// the blocked work return, and the thread is always waited for. Without a
// deadline or a control the work runs on the calling thread.
Ending RunBounded(OpenHandles* handles, const Bounds& bounds, const std::function<void()>& work) {
  if (!bounds.limited && bounds.control == nullptr) {
    work();
    return Ending::Done;
  }
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  threads::ThreadHandle thread = threads::CreateThread([&]() -> uint32_t {
    work();
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    wake.notify_all();
    return 0;
  });
  if (thread == nullptr) return Ending::NoThread;
  if (bounds.control) bounds.control->Attach(&mutex, &wake);
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    const auto finished = [&] {
      return done || (bounds.control != nullptr && bounds.control->Cancelled());
    };
    if (bounds.limited)
      wake.wait_until(lock, bounds.deadline, finished);
    else
      wake.wait(lock, finished);
    ended = done;
  }
  if (bounds.control) bounds.control->Detach();
  // Closing the handles is what makes the blocked work return.
  if (!ended) handles->CloseAll();
  threads::WaitForSingleObject(thread, threads::Infinite);
  threads::CloseHandle(thread);
  return ended ? Ending::Done : Ending::Abandoned;
}

// 0 when the send completed, otherwise the engine's result.
int32_t Send(OpenHandles* handles, const uint8_t* body, uint32_t bodyLength, const Bounds& bounds,
             RequestCause* cause) {
  SendBlock block{handles->request, body, bodyLength};
  bool sent = false;
  const Ending ending = RunBounded(handles, bounds, [&] { sent = SendOnce(&block); });
  if (ending == Ending::Abandoned) {
    *cause = bounds.control && bounds.control->Cancelled() ? RequestCause::Cancelled
                                                           : RequestCause::NoAnswer;
    return kStatusTimeLimit;
  }
  if (ending == Ending::NoThread || !sent) {
    *cause = CauseOf(block.error);
    return kStatusSendFailed;
  }
  return 0;
}

bool QueryNumber(inet::Handle request, inet::QueryKind kind, int64_t* value) {
  char16_t buffer[10] = {};
  uint32_t bytes = sizeof buffer;
  if (!inet::HttpQueryInfo(request, kind, buffer, &bytes)) return false;
  *value = DecimalValue(buffer);
  return true;
}

struct Body {
  char* buffer = nullptr;
  int64_t size = 0;  // the buffer's size
  int64_t received = 0;
  bool capped = false;  // no Content-Length, and the reading stopped at the cap, not the end
  // Why a body that exists was not handed over; taking the status alone would
  // report such a body as an empty one.
  RequestCause failure = RequestCause::None;
};

// Reads until expectedLength bytes or the end of the stream. A body announced
// by Content-Length must come whole; one without reads to its end.
Body ReadBody(inet::Handle request) {
  Body result;
  int64_t expected = 0;
  const bool announced = QueryNumber(request, inet::QueryContentLength, &expected);
  if (!announced) expected = kLengthWhenUnannounced;
  if (expected <= 0) return result;
  if (expected > kMaxBodyBytes) {
    result.failure = RequestCause::TooLarge;
    return result;
  }
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(expected) + 1));
  if (buffer == nullptr) {
    result.failure = RequestCause::Other;
    return result;
  }
  std::memset(buffer, 0, static_cast<size_t>(expected) + 1);
  int64_t received = 0;
  uint32_t error = 0;  // the platform's code of a failed read
  while (received < expected) {
    uint32_t count = 0;
    if (!inet::InternetReadFile(request, buffer + received,
                                static_cast<uint32_t>(expected - received), &count)) {
      error = inet::LastError();
      break;
    }
    if (count == 0) break;
    received += count;
  }
  if (announced && received < expected) {
    result.failure = error == inet::ErrorTimeout ? RequestCause::NoAnswer : RequestCause::CutShort;
  } else if (received > 0) {
    result.buffer = buffer;
    result.size = expected + 1;
    result.received = received;
    result.capped = !announced && received == expected;
    return result;
  }
  std::free(buffer);
  return result;
}

// What the engine works out before the exchange: where it goes and the header text it sends.
struct Route {
  inet::UrlParts parts;
  uint16_t port = 0;
  QString headerText;
  const QString* proxyName = nullptr;
};

// Where a body received is handed over.
struct BodyOut {
  int32_t* size;
  char** buffer;
};

int32_t Exchange(OpenHandles* handles, const Request& r, const Route& route, BodyOut out,
                 RequestCause* cause) {
  const inet::UrlParts& parts = route.parts;
  const QString* proxyName = route.proxyName;
  RequestControl* control = r.control;
  handles->internet =
      inet::InternetOpen(QString::fromLatin1(kAgent),
                         proxyName ? inet::AccessProxy : inet::AccessDirect, proxyName, 0);
  *cause = RequestCause::Other;
  if (!handles->internet) return kStatusSendFailed;
  handles->connection = inet::InternetConnect(handles->internet, parts.server, route.port,
                                              r.userName, r.password, inet::ServiceHttp, 0, 0);
  if (!handles->connection) return kStatusSendFailed;
  if (inet::InternetAttemptConnect(0) != 0) return kStatusSendFailed;

  const QString method = Present(r.verb) ? *r.verb : QStringLiteral("GET");
  uint32_t flags = inet::FlagNoCacheWrite;
  if (parts.scheme == inet::SchemeHttps) flags |= inet::FlagSecure;
  if (method == QLatin1String("POST")) flags |= inet::FlagKeepConnection | inet::FlagFormsSubmit;
  handles->request =
      inet::HttpOpenRequest(handles->connection, method, parts.object, QStringLiteral("HTTP/1.0"),
                            nullptr, QStringList{QStringLiteral("*/*")}, flags, 0);
  if (!handles->request) return kStatusSendFailed;
  if (!inet::HttpAddRequestHeaders(handles->request, route.headerText,
                                   static_cast<uint32_t>(route.headerText.size()),
                                   inet::AddReqFlagAdd | inet::AddReqFlagReplace))
    return kStatusSendFailed;
  if (r.progress != nullptr && *r.progress) inet::SetSendProgress(handles->request, *r.progress);
  if (r.source != nullptr && *r.source) inet::SetBodySource(handles->request, *r.source);

  Bounds bounds;
  bounds.control = control;
  bounds.limited = r.timeLimitMs != kNoTimeLimit;
  if (bounds.limited) bounds.deadline = Clock::now() + std::chrono::milliseconds(r.timeLimitMs);
  if (control != nullptr && control->Cancelled()) {
    *cause = RequestCause::Cancelled;
    return kStatusTimeLimit;
  }
  const int32_t sent = Send(handles, r.body, r.bodyLength, bounds, cause);
  if (sent != 0) return sent;

  int64_t status = 0;
  if (!QueryNumber(handles->request, inet::QueryStatusCode, &status)) {
    *cause = RequestCause::NotHttp;
    return kStatusNoStatus;
  }
  if (status != 200 && status != 202) {
    *cause = RequestCause::Status;
    return static_cast<int32_t>(status);
  }
  // The time limit goes on over the body: a peer that drips or stalls is closed at it.
  Body read;
  const inet::Handle request = handles->request;
  if (RunBounded(handles, bounds, [&] { read = ReadBody(request); }) != Ending::Done) {
    std::free(read.buffer);
    *cause = control && control->Cancelled() ? RequestCause::Cancelled : RequestCause::NoAnswer;
    return kStatusTimeLimit;
  }
  if (read.failure != RequestCause::None) {
    *cause = read.failure;
    return kStatusSendFailed;
  }
  if (control != nullptr) control->SetBody(read.received, read.capped);
  if (read.buffer != nullptr) {
    if (out.size != nullptr && out.buffer != nullptr) {
      *out.size = static_cast<int32_t>(read.size);
      *out.buffer = read.buffer;
    } else {
      std::free(read.buffer);
    }
  }
  return static_cast<int32_t>(status);
}

}  // namespace

int32_t HttpRequest(const Request& request, int32_t* bodySizeOut, char** bodyOut) {
  RequestControl* control = request.control;
  if (control) control->SetBody(0, false);
  Route route;
  if (!inet::CrackUrl(request.url, &route.parts)) {
    if (control) control->SetCause(RequestCause::BadUrl);
    return kStatusBadUrl;
  }
  route.port = route.parts.port != 0 ? route.parts.port : request.defaultPort;
  Request r = request;
  const bool sourced = r.source != nullptr && *r.source;
  if (sourced) r.body = nullptr;
  if (r.body == nullptr && !sourced) r.bodyLength = 0;

  const bool ownHeaders = !Present(r.headers);
  route.headerText = ownHeaders ? DefaultHeaderText(route.parts.server, route.port, r.userName,
                                                    r.password, r.bodyLength)
                                : *r.headers;
  QString proxyName;
  const ProxyRoute& proxy = r.proxy;
  const bool viaProxy =
      proxy.useProxy != 0 && Present(proxy.host) &&
      !(proxy.bypassCheck != 0 && ShouldBypassProxy(route.parts.server, proxy.bypassList) == 1);
  if (viaProxy) {
    proxyName = QStringLiteral("%1:%2").arg(*proxy.host, QString::number(proxy.port));
    route.proxyName = &proxyName;
  }

  OpenHandles handles;
  RequestCause cause = RequestCause::None;
  const int32_t result = Exchange(&handles, r, route, BodyOut{bodySizeOut, bodyOut}, &cause);
  handles.CloseAll();
  // Our own header text may carry credentials; a caller's text is the caller's to wipe.
  if (ownHeaders) platform::Wipe(&route.headerText);
  if (control) control->SetCause(result == 200 || result == 202 ? RequestCause::None : cause);
  return result;
}

int32_t HttpRequest(int32_t* bodySizeOut, char** bodyOut, const QString& url, uint16_t defaultPort,
                    const QString* verb, const QString* headers, const QString* userName,
                    const QString* password, const uint8_t* body, uint32_t bodyLength,
                    uint32_t timeLimitMs, const QString* proxyHost, int32_t proxyPort,
                    int32_t useProxy, int32_t bypassCheck, const QString* bypassList,
                    const platform::inet::SendProgress* progress, RequestControl* control,
                    const platform::inet::BodySource* source) {
  Request request;
  request.url = url;
  request.defaultPort = defaultPort;
  request.verb = verb;
  request.headers = headers;
  request.userName = userName;
  request.password = password;
  request.body = body;
  request.bodyLength = bodyLength;
  request.timeLimitMs = timeLimitMs;
  request.proxy = ProxyRoute{proxyHost, proxyPort, useProxy, bypassCheck, bypassList};
  request.progress = progress;
  request.control = control;
  request.source = source;
  return HttpRequest(request, bodySizeOut, bodyOut);
}

}  // namespace http
