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
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return SameHeaderName(HeaderName(line), name); });
}

}  // namespace

uint32_t ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorTimeout;
    case CURLE_COULDNT_CONNECT:
      return ErrorCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ErrorNameNotResolved;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
      return ErrorOperationCancelled;
    case CURLE_URL_MALFORMAT:
      return ErrorInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      return ErrorInvalidServerResponse;
    default:
      return ErrorConnectionAborted;
  }
}

Transfer::Transfer() {
  GlobalInit();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
}

Transfer::~Transfer() {
  if (attached_) curl_multi_remove_handle(multi_, easy_);
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
  curl_slist_free_all(headerList_);
}

void Transfer::Wake() {
  if (multi_) curl_multi_wakeup(multi_);
}

std::optional<std::string> Transfer::Header(std::string_view name) const {
  for (auto it = headers_.rbegin(); it != headers_.rend(); ++it)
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
    curl_slist* grown = listed ? curl_slist_append(headerList_, line.c_str()) : nullptr;
    listed = grown != nullptr;
    if (listed) headerList_ = grown;
  }
  Wipe(&lines);
  if (!listed) return false;

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, s.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTP_VERSION, s.http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
  set(CURLOPT_CUSTOMREQUEST, s.method.c_str());
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_HTTPHEADER, headerList_);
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
  if (bodySize_ != 0) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize_));
    set(CURLOPT_READFUNCTION, &Transfer::OnUpload);
    set(CURLOPT_READDATA, this);
  }
  return ok;
}

uint32_t Transfer::Send(const TransferSettings& settings, const void* body, size_t length,
                        const std::atomic<bool>* closed, uint32_t stallMs) {
  if (!Ready() || attached_) return ErrorInvalidHandle;
  closed_ = closed;
  body_ = static_cast<const char*>(body);
  bodySize_ = length;
  bodyTotal_ = length;
  progress_ = settings.progress;
  uint32_t error = 0;
  if (!Configure(settings)) {
    error = ErrorInvalidParameter;
  } else if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    error = ErrorInvalidHandle;
  } else {
    attached_ = true;
    error = Drive([](const Transfer& t) { return t.headersDone_; }, stallMs);
    // Ended before a complete header block came in.
    if (error == 0 && !headersDone_)
      error = endResult_ == CURLE_OK ? ErrorInvalidServerResponse : ErrorFromCurl(endResult_);
  }
  // Reads drive the exchange on after a good send, when the caller's bytes may be
  // gone: a peer that answered early gets the rest from a copy. A failed send is
  // never driven on; its body ends here rather than point into the caller's memory.
  if (error == 0 && bodySent_ < bodySize_) {
    bodyRest_.assign(body_ + bodySent_, bodySize_ - bodySent_);
    bodySize_ = bodyRest_.size();
    bodySent_ = 0;
    body_ = bodyRest_.data();
  } else if (bodySent_ < bodySize_) {
    bodySize_ = bodySent_;
  }
  return error;
}

uint32_t Transfer::Read(void* buffer, uint32_t toRead, uint32_t* bytesRead, uint32_t stallMs) {
  *bytesRead = 0;
  if (!attached_ || !headersDone_) return ErrorInvalidHandle;
  if (pendingPos_ == pending_.size() && !ended_) {
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    const uint32_t error = Drive(
        [](const Transfer& t) { return t.pendingPos_ < t.pending_.size(); }, stallMs);
    if (error) return error;
  }
  const size_t available = pending_.size() - pendingPos_;
  if (available == 0) return ended_ ? ErrorFromCurl(endResult_) : ErrorConnectionAborted;
  const size_t count = std::min<size_t>(available, toRead);
  std::memcpy(buffer, pending_.data() + pendingPos_, count);
  pendingPos_ += count;
  if (pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  }
  *bytesRead = static_cast<uint32_t>(count);
  return 0;
}

uint32_t Transfer::Drive(bool (*ready)(const Transfer&), uint32_t stallMs) {
  lastActivity_ = Clock::now();
  for (;;) {
    if (closed_->load()) return ErrorOperationCancelled;
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) return ErrorConnectionAborted;
    CollectEnd();
    if (ready(*this) || ended_) return 0;
    if (closed_->load()) return ErrorOperationCancelled;
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_);
    if (idle.count() >= static_cast<int64_t>(stallMs)) return ErrorTimeout;
    const int64_t left = static_cast<int64_t>(stallMs) - idle.count();
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<int64_t>(left, kPollSliceMs)),
                    nullptr);
  }
}

void Transfer::CollectEnd() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
      ended_ = true;
      endResult_ = message->data.result;
    }
  }
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t bytes = size * count;
  t->lastActivity_ = Clock::now();
  const std::string_view line = TrimHeaderText(std::string_view(data, bytes));
  if (line.empty()) {
    // An interim 1xx block is followed by the real one.
    if (t->status_ >= 200 || t->status_ < 100) t->headersDone_ = true;
    return bytes;
  }
  if (line.size() >= 5 && std::memcmp(line.data(), "HTTP/", 5) == 0) {
    t->headers_.clear();
    t->status_ = 0;
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        t->status_ = t->status_ * 10 + (line[i] - '0');
    }
    return bytes;
  }
  const std::string_view name = HeaderName(line);
  if (!name.empty())
    t->headers_.emplace_back(std::string(name), std::string(TrimHeaderText(line.substr(name.size() + 1))));
  return bytes;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t bytes = size * count;
  t->lastActivity_ = Clock::now();
  if (t->pending_.size() - t->pendingPos_ >= kPendingLimit) {
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t->pending_.append(data, bytes);
  return bytes;
}

size_t Transfer::OnUpload(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  if (t->closed_->load()) return CURL_READFUNC_ABORT;
  const size_t bytes = std::min(size * count, t->bodySize_ - t->bodySent_);
  if (bytes == 0) return 0;
  std::memcpy(data, t->body_ + t->bodySent_, bytes);
  t->bodySent_ += bytes;
  return bytes;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
  auto* t = static_cast<Transfer*>(self);
  if (t->closed_->load()) return 1;
  if (dlNow != t->lastDownload_) {
    t->lastDownload_ = dlNow;
    t->lastActivity_ = Clock::now();
  }
  if (ulNow != t->lastUpload_) {
    t->lastUpload_ = ulNow;
    t->lastActivity_ = Clock::now();
    if (t->progress_) t->progress_(static_cast<uint64_t>(ulNow), t->bodyTotal_);
  }
  return 0;
}

}  // namespace platform::inet
