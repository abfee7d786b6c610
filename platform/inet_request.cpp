// SPDX-License-Identifier: MIT
// Requests: open, header lines, send, header queries and body reads.
#include <QUrl>
#include <cstring>

#include "platform/inet_header_lines.h"
#include "platform/inet_objects.h"
#include "platform/text.h"
#include "platform/wipe.h"

namespace platform::inet {

namespace {

// Turns a connection handle into a request and carries it through one exchange. HttpOpenRequest
// fixes the URL, method and route, header calls add lines, HttpSendRequest sends once, and only
// after that can status queries and body reads succeed. The settings gathered on the request
// object are handed to its Transfer, which does the network work. Calls hold their own reference
// to the object, so a close on another thread cannot free it midway.
std::shared_ptr<RequestObject> AcquireRequest(Handle handle) {
  return std::static_pointer_cast<RequestObject>(Acquire(handle, Kind::Request));
}

// Splits header text into lines; false when a line has no name or carries a
// lone CR or LF, which would let one line smuggle in another. Header text may carry
// credentials: every copy made on the way is wiped before it is released.
bool SplitHeaderLines(const QString& text, std::vector<std::string>* lines) {
  QStringList parts = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  bool ok = true;
  for (const QString& line : std::as_const(parts)) {
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) ok = false;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // Rejects a missing name and blanks around it: in "Name : x" the colon is at 5 but the trimmed
    // name has 4 characters. Lines accepted before a bad one stay in the output, so callers wipe
    // it on failure.
    if (colon <= 0 || line.left(colon).trimmed().size() != colon) ok = false;
    if (!ok) break;
    lines->push_back(text::ToAnsiString(line));
  }
  for (QString& line : parts) Wipe(&line);
  return ok;
}

// With AddReqFlagReplace a line overwrites the first one of the same name, and lines merged
// earlier in the same call count too: "A: 1" then "A: 2" into an empty list leaves only "A: 2".
// Without the flag both stay. The strings are moved out, so callers must not use lines afterwards.
void MergeHeaderLines(std::vector<std::string>* into, std::vector<std::string>& lines,
                      uint32_t modifiers) {
  for (std::string& line : lines) {
    bool replaced = false;
    if (modifiers & AddReqFlagReplace) {
      for (std::string& existing : *into) {
        if (SameHeaderName(HeaderName(existing), HeaderName(line))) {
          Wipe(&existing);
          existing = std::move(line);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) into->push_back(std::move(line));
  }
  Wipe(&lines);
}

std::string RequestUrl(bool secure, const std::string& server, uint16_t port,
                       const QString& object) {
  const QByteArray host = QUrl::toAce(QString::fromStdString(server));
  const std::string hostPart =
      host.contains(':') ? "[" + host.toStdString() + "]" : host.toStdString();
  const uint16_t effective = port != 0 ? port : (secure ? 443 : 80);
  return std::string(secure ? "https://" : "http://") + hostPart + ":" + std::to_string(effective) +
         object.toStdString();
}

}  // namespace

Handle HttpOpenRequest(Handle connection, const QString& verb, const QString& object,
                       const QString& version, const QString* referrer,
                       const QStringList& acceptTypes, uint32_t flags, uintptr_t context) {
  // Accept lines come only from the header text, so that a caller's complete text is all there is.
  (void)referrer, (void)acceptTypes, (void)context;
  auto parent = std::static_pointer_cast<ConnectionObject>(Acquire(connection, Kind::Connection));
  if (!parent) return nullptr;
  const bool http11 = version == QLatin1String("HTTP/1.1");
  const QString method = verb.isEmpty() ? QStringLiteral("GET") : verb;
  const QString path = object.isEmpty() ? QStringLiteral("/") : object;
  // Refuses spaces, control characters and anything beyond ASCII, since a space or line break
  // would alter the request line. Callers must percent-encode first.
  const auto unsafe = [](const QString& s) {
    for (QChar c : s)
      if (c.unicode() <= 0x20 || c.unicode() >= 0x7F) return true;
    return false;
  };
  // An empty version passes and means HTTP/1.0. The path must begin with a slash because it is
  // joined directly to the port number.
  if ((!http11 && !version.isEmpty() && version != QLatin1String("HTTP/1.0")) || unsafe(method) ||
      unsafe(path) || !path.startsWith(QLatin1Char('/'))) {
    SetLastError(ErrorInvalidParameter);
    return nullptr;
  }
  auto request = std::make_shared<RequestObject>();
  if (!request->transfer.Ready()) {
    SetLastError(ErrorInvalidHandle);
    return nullptr;
  }
  TransferSettings& s = request->settings;
  // Values are copied from the connection, which may therefore be closed before the request is
  // sent.
  s.url = RequestUrl((flags & FlagSecure) != 0, parent->server, parent->port, path);
  s.method = method.toStdString();
  s.http11 = http11;
  s.agent = parent->route.agent;
  s.viaProxy = parent->route.viaProxy;
  s.proxy = parent->route.proxy;
  return Register(std::move(request));
}

bool HttpAddRequestHeaders(Handle request, const QString& headers, uint32_t lengthUnits,
                           uint32_t modifiers) {
  auto target = AcquireRequest(request);
  if (!target) return false;
  const QString text =
      lengthUnits == 0xFFFFFFFFu ? headers : headers.left(static_cast<qsizetype>(lengthUnits));
  std::vector<std::string> lines;
  // Lines are collected apart and merged only if all pass, so a bad one leaves the request's
  // headers unchanged.
  if (target->sent || !SplitHeaderLines(text, &lines)) {
    Wipe(&lines);
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  MergeHeaderLines(&target->settings.headerLines, lines, modifiers);
  return true;
}

void SetSendProgress(Handle request, SendProgress progress) {
  if (auto target = AcquireRequest(request)) target->settings.progress = std::move(progress);
}

void SetBodySource(Handle request, BodySource source) {
  if (auto target = AcquireRequest(request)) target->settings.source = std::move(source);
}

bool HttpSendRequest(Handle request, const QString* headers, const void* body, uint32_t length) {
  auto target = AcquireRequest(request);
  if (!target) return false;
  const bool sourced = static_cast<bool>(target->settings.source);
  if (target->sent || (body == nullptr && length != 0 && !sourced) ||
      (sourced && body != nullptr)) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  if (headers != nullptr && !headers->isEmpty()) {
    std::vector<std::string> lines;
    if (!SplitHeaderLines(*headers, &lines)) {
      Wipe(&lines);
      SetLastError(ErrorInvalidParameter);
      return false;
    }
    MergeHeaderLines(&target->settings.headerLines, lines, AddReqFlagAdd);
  }
  target->sent = true;
  target->receiveTimeoutMs = ReceiveTimeoutMs();
  const uint32_t error = target->transfer.Send(target->settings, body, length, &target->closed,
                                               target->receiveTimeoutMs);
  if (error != 0) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool HttpQueryInfo(Handle request, QueryKind kind, char16_t* buffer, uint32_t* bufferBytes) {
  auto target = AcquireRequest(request);
  if (!target) return false;
  if (bufferBytes == nullptr || (buffer == nullptr && *bufferBytes != 0)) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  QString value;
  if (!target->sent || target->transfer.Status() == 0) {
    SetLastError(ErrorHeaderNotFound);
    return false;
  }
  if (kind == QueryStatusCode) {
    value = QString::number(target->transfer.Status());
  } else if (kind == QueryContentLength) {
    const auto length = target->transfer.Header("Content-Length");
    if (!length) {
      SetLastError(ErrorHeaderNotFound);
      return false;
    }
    value = text::FromAnsi(length->data(), static_cast<qsizetype>(length->size()));
  } else {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  // Counts bytes with the terminator: "200" needs (3 + 1) * 2 = 8. A smaller buffer, including
  // null with size 0, fails and reports 8, while success reports 6.
  const uint32_t needed = static_cast<uint32_t>((value.size() + 1) * sizeof(char16_t));
  if (*bufferBytes < needed) {
    *bufferBytes = needed;
    SetLastError(ErrorInsufficientBuffer);
    return false;
  }
  std::memcpy(buffer, value.utf16(), needed - sizeof(char16_t));
  buffer[value.size()] = u'\0';
  *bufferBytes = needed - sizeof(char16_t);
  return true;
}

bool InternetReadFile(Handle request, void* buffer, uint32_t toRead, uint32_t* bytesRead) {
  if (bytesRead == nullptr || (buffer == nullptr && toRead != 0)) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  *bytesRead = 0;
  auto target = AcquireRequest(request);
  if (!target) return false;
  if (!target->sent) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  // A zero-length read succeeds with 0 bytes, just like the end of the body, so a reading loop
  // must ask for at least one.
  if (toRead == 0) return true;
  // May deliver fewer bytes than asked for.
  const uint32_t error = target->transfer.Read(buffer, toRead, bytesRead, target->receiveTimeoutMs);
  if (error != 0) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace platform::inet
