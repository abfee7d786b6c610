// SPDX-License-Identifier: MIT
#pragma once
// One HTTP exchange driven over a libcurl easy handle inside a multi handle of
// its own, so that a close on another thread can end any wait at once.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/inet.h"

namespace platform::inet {

struct TransferSettings {
  std::string url;     // scheme://server:port followed by the object
  std::string method;  // sent as given
  bool http11 = false;
  std::string agent;
  bool viaProxy = false;
  std::string proxy;                     // "host:port"
  std::vector<std::string> headerLines;  // each without its CR LF, in order
  SendProgress progress;
  BodySource source;  // when set, the body's bytes come from it rather than from Send's block
};

class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool Ready() const { return m_easy != nullptr && m_multi != nullptr; }
  // Starts the exchange and drives it until the response headers are in.
  // Returns 0, or the error code for the caller's LastError. The body is read
  // in place and only during this call: what is still unsent when it returns
  // (a peer that answers early) is copied, and a failed send is never driven on.
  // A body from the settings' source is read from it instead, for as long as the transfer lives.
  uint32_t Send(const TransferSettings& settings, const void* body, size_t length,
                const std::atomic<bool>* closed, uint32_t stallMs);
  // Hands over body bytes already in, or drives on until some arrive; 0 bytes at the end.
  uint32_t Read(void* buffer, uint32_t toRead, uint32_t* bytesRead, uint32_t stallMs);
  // Safe from any thread: ends a wait in progress.
  void Wake();

  int Status() const { return m_status; }
  // The value of the last response header of that name (case-insensitive).
  std::optional<std::string> Header(std::string_view name) const;

 private:
  using Clock = std::chrono::steady_clock;

  bool Configure(const TransferSettings& settings);
  uint32_t Drive(bool (*ready)(const Transfer&), uint32_t stallMs);
  void CollectEnd();

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnUpload(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);

  CURL* m_easy = nullptr;
  CURLM* m_multi = nullptr;
  curl_slist* m_headerList = nullptr;
  bool m_attached = false;
  const std::atomic<bool>* m_closed = nullptr;

  const char* m_body = nullptr;  // the caller's bytes during Send, else m_bodyRest
  size_t m_bodySize = 0;
  size_t m_bodySent = 0;
  uint64_t m_bodyTotal = 0;
  std::string m_bodyRest;
  BodySource m_source;
  bool m_sourceFailed = false;
  curl_off_t m_lastUpload = 0;
  curl_off_t m_lastDownload = 0;
  SendProgress m_progress;
  Clock::time_point m_lastActivity;

  int m_status = 0;
  bool m_headersDone = false;
  std::vector<std::pair<std::string, std::string>> m_headers;

  std::string m_pending;  // body bytes in, not yet handed over
  size_t m_pendingPos = 0;
  bool m_paused = false;
  bool m_ended = false;
  CURLcode m_endResult = CURLE_OK;
};

// The error code that stands for a libcurl result.
uint32_t ErrorFromCurl(CURLcode code);

}  // namespace platform::inet
