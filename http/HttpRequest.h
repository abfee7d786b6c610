// SPDX-License-Identifier: MIT
#pragma once
// One HTTP request-response exchange with a camera. Returns the server's
// status, or 404 (status unreadable), 408 (the time limit passed, or abandoned),
// 444 (open, connect, headers or send failed), 447 (URL could not be split).
// Texts given as pointers may be absent (null); an absent and an empty text differ.
#include <QString>
#include <cstdint>

#include "http/RequestControl.h"
#include "platform/inet.h"

namespace http {

constexpr int32_t kStatusNoStatus = 404;
constexpr int32_t kStatusTimeLimit = 408;
constexpr int32_t kStatusSendFailed = 444;
constexpr int32_t kStatusBadUrl = 447;
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;
constexpr const char* kAgent = "Mozilla/4.0 (compatible; )";
// No camera reply comes near this; a larger Content-Length is not believed.
constexpr int64_t kMaxBodyBytes = 64 * 1024 * 1024;
// What is read of a body that comes without Content-Length; the rest is never read.
constexpr int64_t kLengthWhenUnannounced = 16384;

// Whether the request goes through a proxy: with useProxy set and a host present it does,
// unless bypassCheck is set and the bypass list (ProxyBypass.h) names the server.
struct ProxyRoute {
  const QString* host = nullptr;
  int32_t port = 0;
  int32_t useProxy = 0;
  int32_t bypassCheck = 0;
  const QString* bypassList = nullptr;
};

// One exchange's inputs; every pointer is borrowed for the call and may be absent (null).
struct Request {
  QString url;
  uint16_t defaultPort = 80;         // when the URL names none
  const QString* verb = nullptr;     // absent or empty: GET
  const QString* headers = nullptr;  // absent or empty: Host, Content-Length, Basic credentials
  const QString* userName = nullptr;
  const QString* password = nullptr;
  const uint8_t* body = nullptr;
  uint32_t bodyLength = 0;
  uint32_t timeLimitMs = kNoTimeLimit;
  ProxyRoute proxy;
  const platform::inet::SendProgress* progress = nullptr;
  RequestControl* control = nullptr;
  const platform::inet::BodySource* source = nullptr;
};

// On 200/202 with a body, *bodyOut receives a malloc'd, zero-filled, NUL-ended
// buffer of *bodySizeOut bytes that the caller frees; otherwise both stay untouched.
// progress (beyond the sixteen) observes the request body as it is sent; control
// (also beyond them) can abandon the request from another thread, which ends it
// with 408 as the time limit does, and is told why the request failed; source (beyond
// them too) supplies the body's bodyLength bytes as they are sent, body then being null.
// The time limit covers the whole exchange, body read included, and a body that
// ends before its Content-Length, or is announced past kMaxBodyBytes, gives 444
// with the outputs untouched.
int32_t HttpRequest(int32_t* bodySizeOut, char** bodyOut, const QString& url, uint16_t defaultPort,
                    const QString* verb, const QString* headers, const QString* userName,
                    const QString* password, const uint8_t* body, uint32_t bodyLength,
                    uint32_t timeLimitMs, const QString* proxyHost, int32_t proxyPort,
                    int32_t useProxy, int32_t bypassCheck, const QString* bypassList,
                    const platform::inet::SendProgress* progress = nullptr,
                    RequestControl* control = nullptr,
                    const platform::inet::BodySource* source = nullptr);

// The same exchange, its inputs named; what the program's own callers use.
int32_t HttpRequest(const Request& request, int32_t* bodySizeOut, char** bodyOut);

}  // namespace http
