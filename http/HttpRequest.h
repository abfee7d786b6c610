#pragma once
// One HTTP request-response exchange with a camera. Returns the server's
// status, or 404 (status unreadable), 408 (send step passed the time limit),
// 444 (open, connect, headers or send failed), 447 (URL could not be split).
// Texts given as pointers may be absent (null); an absent and an empty text differ.
#include <QString>
#include <cstdint>

#include "platform/inet.h"

namespace http {

constexpr int32_t kStatusNoStatus = 404;
constexpr int32_t kStatusTimeLimit = 408;
constexpr int32_t kStatusSendFailed = 444;
constexpr int32_t kStatusBadUrl = 447;
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;
constexpr const char* kAgent = "Mozilla/4.0 (compatible; )";

// On 200/202 with a body, *bodyOut receives a malloc'd, zero-filled, NUL-ended
// buffer of *bodySizeOut bytes that the caller frees; otherwise both stay untouched.
// progress (beyond the sixteen) observes the request body as it is sent.
int32_t HttpRequest(int32_t* bodySizeOut, char** bodyOut, const QString& url, uint16_t defaultPort,
                    const QString* verb, const QString* headers, const QString* userName,
                    const QString* password, const uint8_t* body, uint32_t bodyLength,
                    uint32_t timeLimitMs, const QString* proxyHost, int32_t proxyPort,
                    int32_t useProxy, int32_t bypassCheck, const QString* bypassList,
                    const platform::inet::SendProgress* progress = nullptr);

}  // namespace http
