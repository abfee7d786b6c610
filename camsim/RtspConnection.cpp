// SPDX-License-Identifier: MIT
#include "camsim/RtspConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "camsim/TalkTrackStore.h"

namespace camsim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kBackchannel = "www.onvif.org/ver20/backchannel";
constexpr const char* kPublic = "OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER";
constexpr int kTickMs = 100;

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, 5000) <= 0) return false;
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A UDP socket on host with an even port and one on the next port, for RTP and RTCP.
bool BindUdpPair(const std::string& host, int fds[2], int ports[2]) {
  for (int attempt = 0; attempt < 32; ++attempt) {
    fds[0] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    socklen_t length = sizeof address;
    if (fds[0] < 0 || bind(fds[0], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fds[0], reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (fds[0] >= 0) close(fds[0]);
      return false;
    }
    ports[0] = ntohs(address.sin_port);
    fds[1] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    address.sin_port = htons(static_cast<uint16_t>(ports[0] + 1));
    if (ports[0] % 2 == 0 && ports[0] < 65535 && fds[1] >= 0 &&
        bind(fds[1], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      ports[1] = ports[0] + 1;
      return true;
    }
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  return false;
}

// The path of an rtsp:// URI ("/stream1/track2"), without a trailing '/'.
std::string PathOf(const std::string& uri) {
  std::string path = uri;
  if (path.rfind("rtsp://", 0) == 0) {
    const size_t slash = path.find('/', 7);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  path = path.substr(0, path.find('?'));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

class Connection {
 public:
  Connection(RtspCamera& camera, int fd, const std::atomic<bool>& stopping)
      : m_camera(camera),
        m_settings(camera.Settings()),
        m_fd(fd),
        m_stopping(stopping),
        m_number(camera.NextConnection()) {}
  ~Connection() { EndSession(); }

  void Serve();

 private:
  struct Answer {
    RtspResponse response;
    bool close = false;
  };
  bool Process();
  Answer Handle(const RtspRequest& request);
  Answer Describe(const RtspRequest& request);
  Answer Setup(const RtspRequest& request);
  Answer Play(const RtspRequest& request);
  // The request names this connection's session (or none when none is needed).
  bool SessionMatches(const RtspRequest& request) const;
  void EndSession();
  // Waits up to ms for the simulator to stop or the client to go; false when either happened.
  bool Wait(int ms);
  void ReadUdp();

  RtspCamera& m_camera;
  const RtspSettings& m_settings;
  int m_fd;
  const std::atomic<bool>& m_stopping;
  int m_number;
  std::string m_in;

  int m_session = 0;  // 0: none
  std::string m_sessionId;
  Clock::time_point m_lastKeepAlive{};
  bool m_playing = false;
  Clock::time_point m_playAt{};
  int m_talkChannel = -1;
  int m_udp[2] = {-1, -1};
  TalkTrackStore m_store;
};

void Connection::Serve() {
  char buffer[16384];
  const auto timeout = std::chrono::seconds(m_settings.sessionTimeoutS);
  while (!m_stopping) {
    if (m_session != 0 && Clock::now() - m_lastKeepAlive > timeout) {
      m_camera.LogEvent(m_number, m_session, "timed out");
      return;
    }
    if (m_playing && m_settings.faults.neverRead) {
      // Holds the connection unread until the client gives up or the simulator stops.
      while (Wait(kTickMs)) {
      }
      return;
    }
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_udp[0], POLLIN, 0}};
    const int ready = poll(fds, m_udp[0] >= 0 ? 2 : 1, kTickMs);
    if (ready <= 0) continue;
    if (m_udp[0] >= 0 && (fds[1].revents & POLLIN)) ReadUdp();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    m_in.append(buffer, static_cast<size_t>(n));
    if (!Process()) return;
  }
}

bool Connection::Process() {
  while (!m_in.empty()) {
    if (m_in[0] == '$') {
      if (m_in.size() < 4) return true;
      const size_t length = (static_cast<uint8_t>(m_in[2]) << 8) | static_cast<uint8_t>(m_in[3]);
      if (m_in.size() < 4 + length) return true;
      const int channel = static_cast<uint8_t>(m_in[1]);
      if (m_playing && channel == m_talkChannel)
        m_store.Add(
            reinterpret_cast<const uint8_t*>(m_in.data()) + 4, length,
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_playAt).count());
      m_in.erase(0, 4 + length);
      continue;
    }
    RtspRequest request;
    size_t consumed = 0;
    int badStatus = 0;
    std::string why;
    switch (ParseRtspRequest(m_in, &request, &consumed, &badStatus, &why)) {
      case RtspParse::kNeedMore: return true;
      case RtspParse::kBad: {
        RtspResponse response;
        response.status = badStatus;
        response.body = why + "\n";
        response.headers.emplace_back("Content-Type", "text/plain");
        SendAll(m_fd, response.Text({}));
        return false;
      }
      case RtspParse::kDone: break;
    }
    m_in.erase(0, consumed);
    const std::string cseq = request.Header("CSeq");
    const int session = m_session;  // a TEARDOWN's line names the session it ended
    Answer answer;
    if (cseq.empty()) {
      answer.response.status = 400;
      answer.close = true;
    } else {
      answer = Handle(request);
    }
    m_camera.LogRequest(m_number, m_session != 0 ? m_session : session, request,
                        answer.response.status);
    if (!SendAll(m_fd, answer.response.Text(cseq)) || answer.close) return false;
    if (m_playing && m_settings.faults.neverRead) return true;
  }
  return true;
}

Connection::Answer Connection::Handle(const RtspRequest& request) {
  Answer answer;
  RtspResponse& response = answer.response;
  const std::string& method = request.method;
  const bool known = method == "OPTIONS" || method == "DESCRIBE" || method == "SETUP" ||
                     method == "PLAY" || method == "TEARDOWN" || method == "GET_PARAMETER";
  if (!known) {
    response.status = 501;
    response.headers.emplace_back("Public", kPublic);
    return answer;
  }
  if (method != "OPTIONS" && !m_camera.Auth().Admits(method, request.Header("Authorization"))) {
    response.status = 401;
    response.headers.emplace_back("WWW-Authenticate", m_camera.Auth().Challenge());
    return answer;
  }
  const std::string path = PathOf(request.uri);
  if (request.uri != "*" && path != kRtspPath && path.rfind(std::string(kRtspPath) + "/", 0) != 0) {
    response.status = 404;
    return answer;
  }
  if (method == "DESCRIBE") return Describe(request);
  if (method == "SETUP") return Setup(request);
  if (method == "PLAY") return Play(request);
  if (request.Has("Session") && !SessionMatches(request)) {
    response.status = 454;
    return answer;
  }
  if (m_session != 0 && request.Has("Session")) m_lastKeepAlive = Clock::now();
  if (m_session != 0) response.headers.emplace_back("Session", m_sessionId);
  if (method == "OPTIONS") response.headers.emplace_back("Public", kPublic);
  if (method == "TEARDOWN" && m_session != 0) EndSession();
  return answer;
}

Connection::Answer Connection::Describe(const RtspRequest& request) {
  Answer answer;
  RtspResponse& response = answer.response;
  const std::string require = request.Header("Require");
  const bool talk = require.find(kBackchannel) != std::string::npos;
  if (!require.empty() && (!talk || m_settings.faults.noTalk)) {
    response.status = 551;
    response.headers.emplace_back("Unsupported", require);
    return answer;
  }
  if (m_settings.faults.slowDescribeMs > 0 && !Wait(m_settings.faults.slowDescribeMs)) {
    answer.close = true;
    response.status = 503;
    return answer;
  }
  const std::string base =
      "rtsp://" + m_camera.Host() + ":" + std::to_string(m_camera.Port()) + kRtspPath + "/";
  response.headers.emplace_back("Content-Base", base);
  response.headers.emplace_back("Content-Type", "application/sdp");
  response.body = DescribeSdp(m_camera.Host(), talk, m_settings.codec);
  return answer;
}

Connection::Answer Connection::Setup(const RtspRequest& request) {
  Answer answer;
  RtspResponse& response = answer.response;
  const std::string path = PathOf(request.uri);
  const std::string track = path.substr(path.rfind('/') + 1);
  const bool talk = track == kTalkControl;
  if ((!talk && track != kVideoControl) || (talk && m_settings.faults.noTalk)) {
    response.status = 404;
    return answer;
  }
  if (request.Has("Session") && !SessionMatches(request)) {
    response.status = 454;
    return answer;
  }
  RtspTransport transport;
  if (!ParseRtspTransport(request.Header("Transport"), &transport)) {
    response.status = 461;
    return answer;
  }
  if (m_session == 0) {
    const int number = m_camera.OpenSession();
    if (number == 0) {
      response.status = 453;
      return answer;
    }
    m_session = number;
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "%08X%04X", static_cast<unsigned>(random()), number & 0xffff);
    m_sessionId = id;
  }
  m_lastKeepAlive = Clock::now();
  std::string reply;
  if (transport.tcp) {
    reply = "RTP/AVP/TCP;unicast;interleaved=" + std::to_string(transport.rtpChannel) + "-" +
            std::to_string(transport.rtcpChannel);
    if (talk) m_talkChannel = transport.rtpChannel;
  } else {
    int fds[2] = {-1, -1};
    int ports[2] = {0, 0};
    if (!BindUdpPair(m_camera.Host(), fds, ports)) {
      response.status = 500;
      return answer;
    }
    reply = "RTP/AVP;unicast;client_port=" + std::to_string(transport.rtpPort) + "-" +
            std::to_string(transport.rtcpPort) + ";server_port=" + std::to_string(ports[0]) + "-" +
            std::to_string(ports[1]);
    if (talk) {
      for (int& fd : m_udp)
        if (fd >= 0) close(fd);
      m_udp[0] = fds[0];
      m_udp[1] = fds[1];
    } else {
      close(fds[0]);
      close(fds[1]);
    }
  }
  if (talk && !m_store.IsOpen()) {
    std::string error;
    if (!m_store.Open(m_camera.SessionDir(m_session), m_settings.codec, &error)) {
      std::fprintf(stderr, "camsim: %s\n", error.c_str());
      response.status = 500;
      return answer;
    }
  }
  response.headers.emplace_back("Transport", reply);
  response.headers.emplace_back(
      "Session", m_sessionId + ";timeout=" + std::to_string(m_settings.sessionTimeoutS));
  return answer;
}

Connection::Answer Connection::Play(const RtspRequest& request) {
  Answer answer;
  RtspResponse& response = answer.response;
  if (m_session == 0) {
    // A session of another connection, or none: with one session at a time, that is refused.
    response.status = m_settings.faults.oneSession && request.Has("Session") ? 453 : 454;
    return answer;
  }
  if (!SessionMatches(request)) {
    response.status = 454;
    return answer;
  }
  m_lastKeepAlive = Clock::now();
  if (!m_playing) m_playAt = Clock::now();
  m_playing = true;
  response.headers.emplace_back("Session", m_sessionId);
  response.headers.emplace_back("Range", "npt=0.000-");
  return answer;
}

bool Connection::SessionMatches(const RtspRequest& request) const {
  const std::string value = request.Header("Session");
  return m_session != 0 && value.substr(0, value.find(';')) == m_sessionId;
}

void Connection::EndSession() {
  if (m_session == 0) return;
  m_store.Close();
  for (int& fd : m_udp) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  m_camera.CloseSession();
  m_session = 0;
  m_sessionId.clear();
  m_playing = false;
  m_talkChannel = -1;
}

bool Connection::Wait(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!m_stopping) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return true;
    pollfd wait{m_fd, POLLRDHUP, 0};
    if (poll(&wait, 1, static_cast<int>(std::min<long>(left, kTickMs))) > 0 &&
        (wait.revents & (POLLRDHUP | POLLHUP | POLLERR)))
      return false;
  }
  return false;
}

void Connection::ReadUdp() {
  uint8_t packet[65536];
  for (;;) {
    const ssize_t n = recv(m_udp[0], packet, sizeof packet, MSG_DONTWAIT);
    if (n <= 0) return;
    if (m_playing)
      m_store.Add(
          packet, static_cast<size_t>(n),
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_playAt).count());
  }
}

}  // namespace

void ServeRtspConnection(RtspCamera& camera, int fd, const std::atomic<bool>& stopping) {
  if (camera.Settings().faults.neverRead) {
    // A small receive buffer, so a client that goes on sending finds the camera full soon.
    const int size = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  Connection(camera, fd, stopping).Serve();
}

}  // namespace camsim
