// SPDX-License-Identifier: MIT
#include "camsim/SimCamera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "camsim/CardUpload.h"
#include "camsim/JsonText.h"
#include "camsim/MultipartForm.h"
#include "finder/RecordFields.h"

namespace camsim {
namespace {

// Plays a camera's HTTP side: upload to a card, listing, play, stop, login and a JSON status. Bind
// installs the routes, then takes the port. The request hook first notes facts in X-Camsim
// headers, which the upload handler and the logger read back; the music handlers then count the
// request, apply the configured faults and do their work. The play state, counters and last upload
// error are shared between handlers under m_mutex, and OnStatus reports them. Stop ends the waits
// of slow or hanging requests.
constexpr size_t kMaxUploadBytes = 64u << 20;
constexpr const char* kFormTypeHeader = "X-Camsim-Form-Type";
constexpr const char* kNoLengthHeader = "X-Camsim-No-Length";
// When the request's head had arrived, for its log line (a slow answer logs its arrival).
constexpr const char* kArrivedHeader = "X-Camsim-Arrived";

// ISO 8601 in UTC with milliseconds: "2027-01-04T02:18:06.123Z".
std::string UtcNow() {
  // The clock is read once and split, so seconds and milliseconds agree: 1500 ms becomes second 1
  // and ".500".
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  std::tm utc{};
  // Fills the caller's struct, where gmtime would share one between threads.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms.count() % 1000));
  return text;
}

// httplib does not hand a handler its socket, so find it by its two ends and shut it:
// the client then sees the connection end without a byte of answer.
void DropConnection(const httplib::Request& req) {
  // Bounds the search by the process's descriptor limit, at most 65536, or 1024 if the limit
  // cannot be read.
  struct rlimit limit;
  const int maxFd = getrlimit(RLIMIT_NOFILE, &limit) == 0
                        ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536))
                        : 1024;
  for (int fd = 0; fd < maxFd; ++fd) {
    sockaddr_in peer{}, self{};
    socklen_t peerLen = sizeof peer, selfLen = sizeof self;
    // Fails for unused numbers, plain files and listening sockets, so only connected sockets go on
    // to the IPv4 test.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0 ||
        peer.sin_family != AF_INET)
      continue;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLen) != 0) continue;
    char peerText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    if (ntohs(peer.sin_port) == req.remote_port && ntohs(self.sin_port) == req.local_port &&
        req.remote_addr == peerText) {
      // Lingering for zero seconds makes the later close send a reset instead of an orderly end.
      // The descriptor is shut down but not closed, because the server still owns it and its
      // number could be reused under it.
      const linger reset{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

ConnectionLimits LimitsFor(const CameraFaults& faults) {
  ConnectionLimits limits;
  // Lifts just the deadline for the head; the other limits keep their defaults.
  if (faults.waitForHeaders) limits.head = kNoHeadDeadline;
  return limits;
}

}  // namespace

SimCamera::SimCamera(CameraIdentity identity, CameraFaults faults, std::string user,
                     std::string password, std::string storageDir)
    : m_identity(std::move(identity)),
      m_faults(faults),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_storage(std::move(storageDir)),
      m_server(std::make_unique<CameraServer>(kMaxUploadBytes, LimitsFor(faults))) {}

SimCamera::~SimCamera() { Stop(); }

bool SimCamera::Bind(const std::string& host, int port, std::string* error) {
  // Without SO_REUSEPORT, which httplib sets by default: a port in use is an error, not shared.
  m_server->set_socket_options([](socket_t sock) {
    // Lets a restarted simulator bind while old connections on the port are still in TIME_WAIT.
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  Route();
  // Port 0 takes any free port, and bind_to_any_port returns the one it got. A fixed port that
  // cannot be bound leaves -1 here, so one test below covers both ways to fail.
  int bound = -1;
  if (port == 0)
    bound = m_server->bind_to_any_port(host);
  else if (m_server->bind_to_port(host, port))
    bound = port;
  if (bound <= 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  m_port = static_cast<uint16_t>(bound);
  return true;
}

// The flag is set under the mutex so that a thread in Wait cannot check it, miss the change and
// then sleep through the notification. It never goes back to false here, so later waits end at
// once.
void SimCamera::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
}

// True when the whole time passed, false when Stop cut it short. A negative time waits for Stop
// alone. wait_for returns the predicate's value, hence the negation. The lock is released while
// waiting, so other requests go on.
bool SimCamera::Wait(int ms) {
  std::unique_lock lock(m_mutex);
  if (ms < 0) {
    m_wake.wait(lock, [this] { return m_stopping; });
    return false;
  }
  return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// Takes m_mutex itself, so call it before locking, as the handlers do.
void SimCamera::Count(const char* kind) {
  std::lock_guard lock(m_mutex);
  ++m_requests[kind];
}

// False means Stop came during the delay and 503 is already set; the caller should just return.
bool SimCamera::Delay(const httplib::Request&, httplib::Response& res) {
  if (m_faults.slowMs > 0 && !Wait(m_faults.slowMs)) {
    res.status = 503;
    return false;
  }
  return true;
}

// The music requests' fault flags; true when the request has been dealt with.
bool SimCamera::Faulted(const httplib::Request& req, httplib::Response& res) {
  // The delay comes first, so it can be combined with either fault below. A drop wins over a
  // status, since a dropped connection carries no answer.
  if (!Delay(req, res)) return true;
  if (m_faults.dropConnection) {
    DropConnection(req);
    return true;
  }
  if (m_faults.status != 0) {
    res.status = m_faults.status;
    res.set_content("simulated status\n", "text/plain");
    return true;
  }
  return false;
}

void SimCamera::Route() {
  using httplib::Request;
  using httplib::Response;
  // Adjusts what httplib would otherwise do unlike a camera, before it reads the body (the
  // request is the server's own non-const object, handed to this hook by reference):
  // - the camera answers plain text, so Accept-Encoding must not make httplib compress;
  // - a POST without Content-Length (the stop request) has no body, where httplib would
  //   read until the client closes;
  // - httplib parses any multipart body itself, but the camera checks the raw form, so the
  //   upload's Content-Type is moved aside.
  m_server->SetRefusalHook([this](const Request& q) {
    if (q.path != "/music/sdcard_upload.cgi") return;
    Count("upload");
    std::lock_guard lock(m_mutex);
    // The same text OnUpload gives for a body over the limit, so the status page reads alike for
    // both; 64 << 20 bytes shifted back gives 64.
    m_lastUploadError = "the body is larger than " + std::to_string(kMaxUploadBytes >> 20) + " MiB";
  });
  m_server->SetRequestHook([](const Request& q, Response&) {
    auto& request = const_cast<Request&>(q);
    request.headers.erase("Accept-Encoding");
    // Our own names are cleared before they are set, so a value found later comes from this hook
    // and not from the client.
    request.headers.erase(kFormTypeHeader);
    request.headers.erase(kNoLengthHeader);
    request.headers.erase(kArrivedHeader);
    request.set_header(kArrivedHeader, UtcNow());
    // A chunked body has no Content-Length either but does have content, so Transfer-Encoding is
    // left alone. The mark lets OnUpload tell this made-up "0" from one the client sent.
    if (q.method == "POST" && !q.has_header("Content-Length") &&
        !q.has_header("Transfer-Encoding")) {
      request.set_header("Content-Length", "0");
      request.set_header(kNoLengthHeader, "1");
    }
    if (q.path == "/music/sdcard_upload.cgi" && q.has_header("Content-Type")) {
      request.set_header(kFormTypeHeader, q.get_header_value("Content-Type"));
      request.headers.erase("Content-Type");
    }
    // Lets httplib carry on to the routes below.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The handler form with a ContentReader gets the body piece by piece, so a large file is not
  // gathered in memory first.
  m_server->Post("/music/sdcard_upload.cgi",
                 [this](const Request& q, Response& r, const httplib::ContentReader& read) {
                   OnUpload(q, r, read);
                 });
  m_server->Get("/music/sdcard_music_list.cgi",
                [this](const Request& q, Response& r) { OnList(q, r); });
  m_server->Get("/music/sdcard_play.cgi", [this](const Request& q, Response& r) { OnPlay(q, r); });
  m_server->Post("/music/music_stop.cgi", [this](const Request& q, Response& r) { OnStop(q, r); });
  m_server->Get("/login.cgi", [this](const Request& q, Response& r) { OnLogin(q, r); });
  m_server->Get("/status", [this](const Request& q, Response& r) { OnStatus(q, r); });
  // One line per request: when it arrived, the camera, the request line's target with its
  // query (never a header, so never a credential) and the status.
  m_server->set_logger([this](const Request& q, const Response& r) {
    // Falls back to the present time for a request the hook did not stamp.
    const std::string arrived =
        q.has_header(kArrivedHeader) ? q.get_header_value(kArrivedHeader) : UtcNow();
    const std::string& target = q.target.empty() ? q.path : q.target;
    std::fprintf(stderr, "camsim: %s port %u %s %s -> %d\n", arrived.c_str(), unsigned(m_port),
                 q.method.c_str(), target.c_str(), r.status);
  });
}

void SimCamera::OnUpload(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& read) {
  Count("upload");
  // Done before the body is read and without the delay, so the client loses the connection during
  // its upload.
  if (m_faults.dropConnection) {
    DropConnection(req);
    return;
  }
  // The file goes to the card as it arrives; only a good form is renamed into its slot.
  CardUpload card(m_storage.Dir());
  std::string storeError;
  // Links parser and card: a slot number opens the file and the data that follows is written to
  // it. An error from Open is kept, and answered after the body has been read.
  UploadFormReader form([&](int slot) { return card.Open(slot, &storeError); },
                        [&](const char* data, size_t size) { card.Write(data, size); });
  // A complaint about the Content-Type is also held back until the body is in.
  const std::string typeReason = form.Begin(req.get_header_value(kFormTypeHeader));
  size_t received = 0;
  const bool complete = read([&](const char* data, size_t size) {
    received += size;
    form.Feed(data, size);
    // Returning false ends the reading. A body of exactly 67108864 bytes passes and one more byte
    // does not.
    return received <= kMaxUploadBytes;
  });
  if (!complete) {
    card.Discard();
    // Reading fails either at the limit or because the body broke off; the byte count tells which,
    // for both the text and the status.
    const bool tooLarge = received > kMaxUploadBytes;
    std::lock_guard lock(m_mutex);
    m_lastUploadError =
        tooLarge ? "the body is larger than " + std::to_string(kMaxUploadBytes >> 20) + " MiB"
                 : "the body could not be read whole";
    res.status = tooLarge ? 413 : 400;
    res.set_content(m_lastUploadError + "\n", "text/plain");
    return;
  }
  // The client has sent everything by now and waits for an answer. Wait(-1) returns only on Stop,
  // so the 503 is set at shutdown.
  if (m_faults.hangUpload) {
    card.Discard();
    Wait(-1);
    res.status = 503;
    return;
  }
  // Returns before Commit, so a simulated status leaves the stored files as they were. The drop
  // was handled above, which leaves the delay and the status for here.
  if (Faulted(req, res)) return;
  std::string reason;
  // Only the first reason found is reported. The mark must be tested before the lengths are
  // compared: the hook's "0" would otherwise be reported as a wrong length. The comparison is
  // between texts, so "007" does not match 7 bytes.
  if (req.has_header(kNoLengthHeader))
    reason = "the request announces no Content-Length";
  else if (req.get_header_value("Content-Length") != std::to_string(received))
    reason = "the body is not as long as its Content-Length";
  else if (!typeReason.empty())
    reason = typeReason;
  else
    reason = form.Finish();
  // Commit is reached only when the form is good and the file could be opened, so a refused upload
  // replaces nothing. Trouble with storage is answered 500, a bad request 400.
  if (reason.empty() && (!storeError.empty() || !card.Commit(&storeError))) {
    reason = storeError;
    res.status = 500;
  } else {
    res.status = reason.empty() ? 200 : 400;
  }
  {
    std::lock_guard lock(m_mutex);
    // Empty after a good upload, which clears an earlier error from the status page.
    m_lastUploadError = reason;
  }
  res.set_content(reason.empty() ? std::string("OK\n") : reason + "\n", "text/plain");
}

void SimCamera::OnList(const httplib::Request& req, httplib::Response& res) {
  Count("list");
  if (Faulted(req, res)) return;
  std::string listing;
  // One name to a line; an empty card gives an empty body, still with 200.
  for (const StoredFile& file : m_storage.Files()) listing += file.name + "\n";
  res.status = 200;
  res.set_content(listing, "text/plain");
}

// The caller must hold m_mutex. The newest 64 entries are kept, so the 65th pushes out the oldest.
void SimCamera::LogPlay(const std::string& file) {
  constexpr size_t kKept = 64;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  m_playLog.push_back(
      {file, uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())});
  if (m_playLog.size() > kKept) m_playLog.pop_front();
}

void SimCamera::OnPlay(const httplib::Request& req, httplib::Response& res) {
  Count("play");
  if (Faulted(req, res)) return;
  const std::string file = req.get_param_value("file");
  // The query is kept raw, not decoded, to show what the client really sent:
  // "/music/sdcard_play.cgi?file=a.mp3" gives "file=a.mp3". Without a '?' it is empty.
  const size_t mark = req.target.find('?');
  const std::string query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
  // Looked up before m_mutex is taken, so the storage is not searched under it.
  const bool stored = m_storage.Has(file);
  {
    std::lock_guard lock(m_mutex);
    // Kept for a missing file too, whereas the playing file and the log change only for a stored
    // one.
    m_lastPlayQuery = query;
    if (stored) m_playing = file;
    if (stored) LogPlay(file);
  }
  res.status = stored ? 200 : 404;
  res.set_content(stored ? "OK\n" : "no such file\n", "text/plain");
}

void SimCamera::OnStop(const httplib::Request& req, httplib::Response& res) {
  Count("stop");
  if (Faulted(req, res)) return;
  {
    std::lock_guard lock(m_mutex);
    m_playing.clear();
    // An empty name in the log stands for a stop. It is logged, and answered 200, even if nothing
    // was playing.
    LogPlay({});
  }
  res.status = 200;
  res.set_content("OK\n", "text/plain");
}

void SimCamera::OnLogin(const httplib::Request& req, httplib::Response& res) {
  Count("login");
  // Only the delay applies to a login; the drop and status faults belong to the music requests.
  if (!Delay(req, res)) return;
  // The pair holds the header's name and value. The whole value is compared, so the word "Basic"
  // must match in case as well.
  const auto expected = httplib::make_basic_authentication_header(m_user, m_password);
  if (req.get_header_value("Authorization") == expected.second) {
    res.status = 200;
    res.set_content("OK\n", "text/plain");
  } else {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"camera\"");
    res.set_content("authentication failed\n", "text/plain");
  }
}

// Not counted and not subject to any fault, so the state can be read while the other requests are
// slow or failing.
void SimCamera::OnStatus(const httplib::Request&, httplib::Response& res) {
  JsonText json;
  json.Open('{');
  json.Key("name").String(m_identity.name);
  json.Key("model").String(m_identity.model);
  json.Key("vendor").String(m_identity.vendor);
  json.Key("firmware").String(m_identity.firmware);
  json.Key("mac").String(pelq::MacText(m_identity.mac));
  json.Key("port").Number(m_port);
  json.Key("storage").String(m_storage.Dir());
  json.Key("files").Open('[');
  for (const StoredFile& file : m_storage.Files()) {
    json.Open('{');
    json.Key("name").String(file.name);
    json.Key("size").Number(file.size);
    json.Close('}');
  }
  json.Close(']');
  {
    // Held to the end of the counters, so the playing file, the log and the counts come from the
    // same moment.
    std::lock_guard lock(m_mutex);
    json.Key("playing").String(m_playing);
    json.Key("lastPlayQuery").String(m_lastPlayQuery);
    json.Key("lastUploadError").String(m_lastUploadError);
    json.Key("playLog").Open('[');
    for (const LoggedPlay& play : m_playLog) {
      json.Open('{');
      json.Key("file").String(play.file);
      json.Key("atMs").Number(play.atMs);
      json.Close('}');
    }
    json.Close(']');
    json.Key("requests").Open('{');
    // A fixed list, so each kind shows up, with 0 before its first request. find adds no entry, as
    // operator[] would. A new kind given to Count must be added here to be reported.
    for (const char* kind : {"upload", "list", "play", "stop", "login"}) {
      const auto it = m_requests.find(kind);
      json.Key(kind).Number(it == m_requests.end() ? 0 : it->second);
    }
    json.Close('}');
  }
  json.Close('}');
  res.status = 200;
  res.set_content(json.Text() + "\n", "application/json");
}

}  // namespace camsim
