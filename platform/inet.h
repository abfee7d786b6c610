// SPDX-License-Identifier: MIT
#pragma once
// HTTP service stand-in over libcurl. One request per handle chain
// (internet -> connection -> request); every operation reports failure
// through its result, and LastError() gives the code of the calling thread's
// last failure.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace platform::inet {

struct InetObject;
using Handle = InetObject*;

enum AccessType : uint32_t { AccessDirect = 1, AccessProxy = 3 };
enum ServiceType : uint32_t { ServiceHttp = 3 };
enum Scheme : uint32_t { SchemeOther = 0, SchemeHttp = 3, SchemeHttps = 4 };

// Request flags, as the engine combines them.
constexpr uint32_t FlagNoCacheWrite = 0x04000000;
constexpr uint32_t FlagSecure = 0x00800000;
constexpr uint32_t FlagKeepConnection = 0x00400000;
constexpr uint32_t FlagFormsSubmit = 0x00000040;

// Header-adding flags.
constexpr uint32_t AddReqFlagAdd = 0x20000000;
constexpr uint32_t AddReqFlagReplace = 0x80000000;

// What HttpQueryInfo can be asked for.
enum QueryKind : uint32_t { QueryContentLength = 5, QueryStatusCode = 19 };

// Error codes reported through LastError().
constexpr uint32_t ErrorInsufficientBuffer = 122;
constexpr uint32_t ErrorInvalidParameter = 87;
constexpr uint32_t ErrorReadFault = 30;  // a request's body source could not supply its bytes
constexpr uint32_t ErrorTimeout = 12002;
constexpr uint32_t ErrorInvalidUrl = 12005;
constexpr uint32_t ErrorNameNotResolved = 12007;
constexpr uint32_t ErrorOperationCancelled = 12017;
constexpr uint32_t ErrorInvalidHandle = 12018;
constexpr uint32_t ErrorCannotConnect = 12029;
constexpr uint32_t ErrorConnectionAborted = 12030;
constexpr uint32_t ErrorHeaderNotFound = 12150;
constexpr uint32_t ErrorInvalidServerResponse = 12152;
constexpr uint32_t ErrorRedirectNeedsConfirmation = 12168;

uint32_t LastError();

// The parts of a URL after canonicalisation. port is the URL's own port,
// or the scheme's standard one when it names none (0 when neither exists).
struct UrlParts {
  Scheme scheme = SchemeOther;
  QString server;
  QString object;  // path together with its query
  uint16_t port = 0;
};
bool CrackUrl(const QString& url, UrlParts* out);

Handle InternetOpen(const QString& agent, AccessType access, const QString* proxyName,
                    uint32_t flags);
Handle InternetConnect(Handle internet, const QString& server, uint16_t port,
                       const QString* userName, const QString* password, ServiceType service,
                       uint32_t flags, uintptr_t context);
// 0 when the network may be used.
uint32_t InternetAttemptConnect(uint32_t reserved);
Handle HttpOpenRequest(Handle connection, const QString& verb, const QString& object,
                       const QString& version, const QString* referrer,
                       const QStringList& acceptTypes, uint32_t flags, uintptr_t context);
bool HttpAddRequestHeaders(Handle request, const QString& headers, uint32_t lengthUnits,
                           uint32_t modifiers);

// Observes the bytes of the request body as they leave (sent, total). Beyond
// what the engine fixes; never changes what is sent.
using SendProgress = std::function<void(uint64_t sent, uint64_t total)>;
void SetSendProgress(Handle request, SendProgress progress);

// Supplies a request body piece by piece as it leaves, so that a large file is sent from where
// it lies instead of being copied whole first: fills `into` with the `bytes` at `offset`, or
// returns false when it no longer can (the send then fails with ErrorReadFault before the body
// ends, so the peer never takes a damaged body for a whole one). It may be called from the
// sending thread until the request handle is closed. Beyond what the engine fixes.
using BodySource = std::function<bool(uint64_t offset, void* into, size_t bytes)>;
void SetBodySource(Handle request, BodySource source);

// Sends the request and waits until the response headers are in. With a body source set, body
// is null and length is the size of the body the source supplies.
bool HttpSendRequest(Handle request, const QString* headers, const void* body, uint32_t length);
// Copies the header value as UTF-16 text with its terminator; *bufferBytes is
// the buffer size in bytes on entry, the text size without terminator on exit.
bool HttpQueryInfo(Handle request, QueryKind kind, char16_t* buffer, uint32_t* bufferBytes);
bool InternetReadFile(Handle request, void* buffer, uint32_t toRead, uint32_t* bytesRead);
// Safe from any thread; a send blocked on this request returns promptly.
bool InternetCloseHandle(Handle handle);

// The service's one-time set-up (the TLS library and its configuration), done now rather than
// by the first request, so that a caller can run it beside other work. Safe from any thread.
void PrepareService();

}  // namespace platform::inet
