// SPDX-License-Identifier: MIT
#pragma once
// The arguments of one engine call with the usual values, so that a test case names only
// what it changes; absent texts stay absent. A run goes through the named request or the
// positional entry, which must send the same bytes.
#include <QString>
#include <optional>
#include <string>

#include "http/HttpRequest.h"

namespace sonvelle::test {

const std::string kAgentLine = "User-Agent: Mozilla/4.0 (compatible; )\r\n";
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

struct EngineCall {
  explicit EngineCall(QString u) : url(std::move(u)) {}

  QString url;
  uint16_t defaultPort = 80;
  std::optional<QString> verb;
  std::optional<QString> headers = QString();
  std::optional<QString> userName;
  std::optional<QString> password;
  std::string body;
  uint32_t timeLimitMs = http::kNoTimeLimit;
  std::optional<QString> proxyHost;
  int32_t proxyPort = 8080;
  int32_t useProxy = 0;
  int32_t bypassCheck = 0;
  std::optional<QString> bypassList;
  const platform::inet::SendProgress* progress = nullptr;
  http::RequestControl* control = nullptr;
};

// Marks outputs that the engine must leave alone.
inline char kUntouchedBody[1] = {'u'};
constexpr int32_t kUntouchedSize = -7;

struct EngineResult {
  int32_t status = 0;
  int32_t bodySize = kUntouchedSize;
  char* body = kUntouchedBody;

  bool OutputsUntouched() const { return bodySize == kUntouchedSize && body == kUntouchedBody; }
  std::string Bytes() const {
    return OutputsUntouched() ? std::string() : std::string(body, bodySize);
  }
};

inline const QString* Optional(const std::optional<QString>& text) {
  return text ? &*text : nullptr;
}

enum class Entry { Named, Positional };
constexpr Entry kEntries[] = {Entry::Named, Entry::Positional};
inline const char* EntryName(Entry entry) {
  return entry == Entry::Named ? "named request" : "positional entry";
}

// Runs the call; the body buffer, when one was handed over, is released by the result's owner.
class EngineRun {
 public:
  explicit EngineRun(const EngineCall& c, Entry entry = Entry::Named) {
    const uint8_t* body =
        c.body.empty() ? nullptr : reinterpret_cast<const uint8_t*>(c.body.data());
    if (entry == Entry::Positional) {
      result_.status = http::HttpRequest(
          &result_.bodySize, &result_.body, c.url, c.defaultPort, Optional(c.verb),
          Optional(c.headers), Optional(c.userName), Optional(c.password), body,
          static_cast<uint32_t>(c.body.size()), c.timeLimitMs, Optional(c.proxyHost), c.proxyPort,
          c.useProxy, c.bypassCheck, Optional(c.bypassList), c.progress, c.control);
      return;
    }
    http::Request request;
    request.url = c.url;
    request.defaultPort = c.defaultPort;
    request.verb = Optional(c.verb);
    request.headers = Optional(c.headers);
    request.userName = Optional(c.userName);
    request.password = Optional(c.password);
    request.body = body;
    request.bodyLength = static_cast<uint32_t>(c.body.size());
    request.timeLimitMs = c.timeLimitMs;
    request.proxy.host = Optional(c.proxyHost);
    request.proxy.port = c.proxyPort;
    request.proxy.useProxy = c.useProxy;
    request.proxy.bypassCheck = c.bypassCheck;
    request.proxy.bypassList = Optional(c.bypassList);
    request.progress = c.progress;
    request.control = c.control;
    result_.status = http::HttpRequest(request, &result_.bodySize, &result_.body);
  }
  ~EngineRun() {
    if (!result_.OutputsUntouched()) free(result_.body);
  }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;
  const EngineResult& operator*() const { return result_; }
  const EngineResult* operator->() const { return &result_; }

 private:
  EngineResult result_;
};

// Replaces every "{PORT}" in the text with the port number.
inline std::string WithPort(std::string text, uint16_t port) {
  const std::string number = std::to_string(port);
  for (size_t at = text.find("{PORT}"); at != std::string::npos; at = text.find("{PORT}", at))
    text.replace(at, 6, number);
  return text;
}

inline QString WithPort(const QString& text, uint16_t port) {
  return QString::fromStdString(WithPort(text.toStdString(), port));
}

}  // namespace sonvelle::test
