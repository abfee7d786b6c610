// SPDX-License-Identifier: MIT
// Drives one exchange: headers first (the send), then the body on demand (the
// reads). Waits are curl_multi_poll calls that a close on another thread ends
// through curl_multi_wakeup; a stall is measured from the last byte that moved.
#include "platform/inet_transfer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/curl_memory.h"
#include "platform/inet_header_lines.h"
#include "platform/wipe.h"

namespace platform::inet {

namespace {

// Body bytes buffered ahead of the reader before the transfer is paused.
constexpr size_t kPendingLimit = 256 * 1024;
// Longest single poll, so that a lost wake-up costs at most this much.
constexpr int kPollSliceMs = 250;

// libcurl adds these on its own; each is removed unless the caller's text has it.
constexpr const char* kLibraryDefaults[] = {"Host",         "Accept",           "Expect",
                                            "Content-Type", "Content-Length",   "Proxy-Connection",
                                            "Connection",   "Transfer-Encoding"};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curlmem::GlobalInitWiping(CURL_GLOBAL_DEFAULT); });
}

bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return SameHeaderName(HeaderName(line), name);
  });
}

}  // namespace

void PrepareService() { GlobalInit(); }

uint32_t ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return ErrorTimeout;
    case CURLE_COULDNT_CONNECT: return ErrorCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ErrorNameNotResolved;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR: return ErrorOperationCancelled;
    case CURLE_URL_MALFORMAT: return ErrorInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY: return ErrorInvalidServerResponse;
    default: return ErrorConnectionAborted;
  }
}

Transfer::Transfer() {
  GlobalInit();
  m_easy = curl_easy_init();
  m_multi = curl_multi_init();
}

Transfer::~Transfer() {
  if (m_attached) curl_multi_remove_handle(m_multi, m_easy);
  if (m_easy) curl_easy_cleanup(m_easy);
  if (m_multi) curl_multi_cleanup(m_multi);
  curl_slist_free_all(m_headerList);
}

void Transfer::Wake() {
  if (m_multi) curl_multi_wakeup(m_multi);
}

std::optional<std::string> Transfer::Header(std::string_view name) const {
  for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it)
    if (SameHeaderName(it->first, name)) return it->second;
  return std::nullopt;
}

bool Transfer::Configure(const TransferSettings& s) {
  // The caller's lines exactly and in order (libcurl puts a Host line first
  // wherever it stands), then the agent unless the caller names one, then
  // removals, which put nothing on the wire.
  std::vector<std::string> lines;
  for (const std::string& line : s.headerLines) {
    // "Name:" with no value would read as a removal; libcurl sends "Name;" as "Name:".
    const std::string_view name = HeaderName(line);
    if (!name.empty() && TrimHeaderText(std::string_view(line).substr(name.size() + 1)).empty())
      lines.push_back(std::string(name) + ";");
    else
      lines.push_back(line);
  }
  if (!HasHeader(s.headerLines, "User-Agent")) lines.push_back("User-Agent: " + s.agent);
  for (const char* name : kLibraryDefaults)
    if (!HasHeader(s.headerLines, name)) lines.push_back(std::string(name) + ":");
  // libcurl copies each line with its allocator, which wipes them when the list is freed.
  bool listed = true;
  for (const std::string& line : lines) {
    curl_slist* grown = listed ? curl_slist_append(m_headerList, line.c_str()) : nullptr;
    listed = grown != nullptr;
    if (listed) m_headerList = grown;
  }
  Wipe(&lines);
  if (!listed) return false;

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, s.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, s.http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
  set(CURLOPT_CUSTOMREQUEST, s.method.c_str());
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_HTTPHEADER, m_headerList);
  // An empty proxy and an empty exception list keep the environment out of it.
  const std::string proxy = s.viaProxy ? "http://" + s.proxy : std::string();
  set(CURLOPT_PROXY, proxy.c_str());
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  set(CURLOPT_XFERINFODATA, this);
  if (m_bodySize != 0) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_bodySize));
    set(CURLOPT_READFUNCTION, &Transfer::OnUpload);
    set(CURLOPT_READDATA, this);
  }
  return ok;
}

uint32_t Transfer::Send(const TransferSettings& settings, const void* body, size_t length,
                        const std::atomic<bool>* closed, uint32_t stallMs) {
  if (!Ready() || m_attached) return ErrorInvalidHandle;
  m_closed = closed;
  m_source = settings.source;
  m_body = m_source ? nullptr : static_cast<const char*>(body);
  m_bodySize = length;
  m_bodyTotal = length;
  m_progress = settings.progress;
  uint32_t error = 0;
  if (!Configure(settings)) {
    error = ErrorInvalidParameter;
  } else if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
    error = ErrorInvalidHandle;
  } else {
    m_attached = true;
    error = Drive([](const Transfer& t) { return t.m_headersDone; }, stallMs);
    // Ended before a complete header block came in.
    if (error == 0 && !m_headersDone)
      error = m_endResult == CURLE_OK ? ErrorInvalidServerResponse : ErrorFromCurl(m_endResult);
    if (error != 0 && m_sourceFailed) error = ErrorReadFault;
  }
  // A source stays readable for the transfer's life, so nothing of it needs copying.
  if (m_source) {
    if (error != 0) m_bodySize = m_bodySent;
    return error;
  }
  // Reads drive the exchange on after a good send, when the caller's bytes may be
  // gone: a peer that answered early gets the rest from a copy. A failed send is
  // never driven on; its body ends here rather than point into the caller's memory.
  if (error == 0 && m_bodySent < m_bodySize) {
    m_bodyRest.assign(m_body + m_bodySent, m_bodySize - m_bodySent);
    m_bodySize = m_bodyRest.size();
    m_bodySent = 0;
    m_body = m_bodyRest.data();
  } else if (m_bodySent < m_bodySize) {
    m_bodySize = m_bodySent;
  }
  return error;
}

uint32_t Transfer::Read(void* buffer, uint32_t toRead, uint32_t* bytesRead, uint32_t stallMs) {
  *bytesRead = 0;
  if (!m_attached || !m_headersDone) return ErrorInvalidHandle;
  if (m_pendingPos == m_pending.size() && !m_ended) {
    if (m_paused) {
      m_paused = false;
      curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
    const uint32_t error =
        Drive([](const Transfer& t) { return t.m_pendingPos < t.m_pending.size(); }, stallMs);
    if (error) return error;
  }
  const size_t available = m_pending.size() - m_pendingPos;
  if (available == 0) return m_ended ? ErrorFromCurl(m_endResult) : ErrorConnectionAborted;
  const size_t count = std::min<size_t>(available, toRead);
  std::memcpy(buffer, m_pending.data() + m_pendingPos, count);
  m_pendingPos += count;
  if (m_pendingPos == m_pending.size()) {
    m_pending.clear();
    m_pendingPos = 0;
  }
  *bytesRead = static_cast<uint32_t>(count);
  return 0;
}

uint32_t Transfer::Drive(bool (*ready)(const Transfer&), uint32_t stallMs) {
  m_lastActivity = Clock::now();
  for (;;) {
    if (m_closed->load()) return ErrorOperationCancelled;
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) return ErrorConnectionAborted;
    CollectEnd();
    if (ready(*this) || m_ended) return 0;
    if (m_closed->load()) return ErrorOperationCancelled;
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastActivity);
    if (idle.count() >= static_cast<int64_t>(stallMs)) return ErrorTimeout;
    const int64_t left = static_cast<int64_t>(stallMs) - idle.count();
    curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::min<int64_t>(left, kPollSliceMs)),
                    nullptr);
  }
}

void Transfer::CollectEnd() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
      m_ended = true;
      m_endResult = message->data.result;
    }
  }
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t bytes = size * count;
  t->m_lastActivity = Clock::now();
  const std::string_view line = TrimHeaderText(std::string_view(data, bytes));
  if (line.empty()) {
    // An interim 1xx block is followed by the real one.
    if (t->m_status >= 200 || t->m_status < 100) t->m_headersDone = true;
    return bytes;
  }
  if (line.size() >= 5 && std::memcmp(line.data(), "HTTP/", 5) == 0) {
    t->m_headers.clear();
    t->m_status = 0;
    const size_t space = line.find(' ');
    // A status is exactly three digits; anything else is not an HTTP answer we can trust.
    const size_t end = space == std::string_view::npos ? space : space + 4;
    if (end != std::string_view::npos && end <= line.size() &&
        (end == line.size() || line[end] == ' ')) {
      int status = 0;
      for (size_t i = space + 1; i < end && line[i] >= '0' && line[i] <= '9'; ++i)
        status = status * 10 + (line[i] - '0');
      if (status >= 100) t->m_status = status;
    }
    return bytes;
  }
  const std::string_view name = HeaderName(line);
  if (!name.empty())
    t->m_headers.emplace_back(std::string(name),
                              std::string(TrimHeaderText(line.substr(name.size() + 1))));
  return bytes;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t bytes = size * count;
  t->m_lastActivity = Clock::now();
  if (t->m_pending.size() - t->m_pendingPos >= kPendingLimit) {
    t->m_paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t->m_pending.append(data, bytes);
  return bytes;
}

size_t Transfer::OnUpload(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  if (t->m_closed->load()) return CURL_READFUNC_ABORT;
  const size_t bytes = std::min(size * count, t->m_bodySize - t->m_bodySent);
  if (bytes == 0) return 0;
  if (t->m_source) {
    if (!t->m_source(t->m_bodySent, data, bytes)) {
      t->m_sourceFailed = true;
      return CURL_READFUNC_ABORT;
    }
  } else {
    std::memcpy(data, t->m_body + t->m_bodySent, bytes);
  }
  t->m_bodySent += bytes;
  return bytes;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(self);
  if (t->m_closed->load()) return 1;
  if (dlNow != t->m_lastDownload) {
    t->m_lastDownload = dlNow;
    t->m_lastActivity = Clock::now();
  }
  if (ulNow != t->m_lastUpload) {
    t->m_lastUpload = ulNow;
    t->m_lastActivity = Clock::now();
    if (t->m_progress) t->m_progress(static_cast<uint64_t>(ulNow), t->m_bodyTotal);
  }
  return 0;
}

}  // namespace platform::inet
