// SPDX-License-Identifier: MIT
#include "talk/RtspSession.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "res/Version.h"
#include "talk/DigestAuth.h"
#include "talk/RtspConnection.h"
#include "talk/RtspReader.h"
#include "talk/RtspTransport.h"
#include "talk/RtspUrl.h"
#include "talk/SdpOffer.h"

namespace talk {

namespace {

constexpr const char* kBackchannel = "www.onvif.org/ver20/backchannel";
constexpr int kServiceSliceMs = 20;
// Seconds of audio the send queue holds before its oldest frames go.
constexpr uint32_t kQueueSpanS = 2;

bool Success(int status) { return status >= 200 && status < 300; }

// The camera's controls become our request lines: nothing in them may end or split one.
bool UsableUri(const std::string& uri) {
  if (uri.empty() || uri.size() > 4096) return false;
  for (const char c : uri) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

struct SessionState {
  RtspUrl url;
  RtspConnection connection;
  RtspReader reader;
  Authorizer authorizer;
  bool staleRetried = false;
  long cseq = 0;
  std::string aggregateUrl;  // what GET_PARAMETER, PLAY and TEARDOWN name
  std::string trackUrl;
  SessionHeader session;
  bool setUp = false;
  bool broken = false;
  int channel = 0;
  int udpRtp = -1;
  int udpRtcp = -1;
  // The keep-alive in flight (-1: none), when it went, and whether GET_PARAMETER was refused.
  long keepAliveCSeq = -1;
  int64_t keepAliveSentMs = 0;
  int64_t lastKeepAliveMs = 0;
  bool keepAliveByOptions = false;

  ~SessionState() {
    if (udpRtp >= 0) close(udpRtp);
    if (udpRtcp >= 0) close(udpRtcp);
  }
};

namespace {

std::string RequestBytes(SessionState& s, const std::string& method, const std::string& uri,
                         const std::string& extra) {
  std::string bytes = method + " " + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(++s.cseq) +
                      "\r\nUser-Agent: sonvelle/" SONVELLE_VERSION "\r\n";
  if (s.authorizer.Active()) bytes += "Authorization: " + s.authorizer.Header(method, uri) + "\r\n";
  if (!s.session.id.empty()) bytes += "Session: " + s.session.id + "\r\n";
  return bytes + extra + "\r\n";
}

// A request from the camera gets a plain refusal, so it does not wait for us.
void AnswerServerRequest(SessionState& s, const RtspMessage& request) {
  const long cseq = request.CSeq();
  std::string bytes = "RTSP/1.0 501 Not Implemented\r\n";
  if (cseq >= 0) bytes += "CSeq: " + std::to_string(cseq) + "\r\n";
  s.connection.QueueRequest(bytes + "\r\n");
}

void CloseUdp(SessionState& s) {
  if (s.udpRtp >= 0) close(s.udpRtp);
  if (s.udpRtcp >= 0) close(s.udpRtcp);
  s.udpRtp = s.udpRtcp = -1;
}

// An even port for RTP and the next for RTCP, on the interface the RTSP connection uses.
bool BindUdpPair(SessionState& s, int* rtpPort, std::string* why) {
  const std::string local = s.connection.LocalAddress();
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  for (int attempt = 0; attempt < 32; ++attempt) {
    CloseUdp(s);
    addrinfo* ai = nullptr;
    if (getaddrinfo(local.c_str(), "0", &hints, &ai) != 0) break;
    s.udpRtp = socket(ai->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    s.udpRtcp = socket(ai->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    std::memcpy(&address, ai->ai_addr, ai->ai_addrlen);
    const socklen_t length = ai->ai_addrlen;
    freeaddrinfo(ai);
    if (s.udpRtp < 0 || s.udpRtcp < 0 ||
        bind(s.udpRtp, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      continue;
    }
    socklen_t got = length;
    getsockname(s.udpRtp, reinterpret_cast<sockaddr*>(&address), &got);
    uint16_t* port = address.ss_family == AF_INET6
                         ? &reinterpret_cast<sockaddr_in6&>(address).sin6_port
                         : &reinterpret_cast<sockaddr_in&>(address).sin_port;
    const int bound = ntohs(*port);
    if (bound % 2 != 0 || bound == 65534) continue;
    *port = htons(static_cast<uint16_t>(bound + 1));
    if (bind(s.udpRtcp, reinterpret_cast<sockaddr*>(&address), length) != 0) continue;
    *rtpPort = bound;
    return true;
  }
  CloseUdp(s);
  *why = "no pair of UDP ports for RTP";
  return false;
}

bool ConnectUdp(SessionState& s, int serverPort, std::string* why) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* ai = nullptr;
  const std::string peer = s.connection.PeerAddress();
  const std::string port = std::to_string(serverPort);
  bool ok = getaddrinfo(peer.c_str(), port.c_str(), &hints, &ai) == 0 &&
            connect(s.udpRtp, ai->ai_addr, ai->ai_addrlen) == 0;
  if (ai != nullptr) freeaddrinfo(ai);
  if (!ok) *why = "cannot address the camera's RTP port " + port;
  return ok;
}

void DrainUdp(const SessionState& s) {
  char buffer[2048];
  for (const int fd : {s.udpRtp, s.udpRtcp}) {
    if (fd < 0) continue;
    for (int i = 0; i < 64 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0; ++i) {
    }
  }
}

std::string StatusText(const RtspMessage& answer) {
  std::string text = std::to_string(answer.status);
  const std::string reason = ShownText(answer.reason);
  return reason.empty() ? text : text + " " + reason;
}

}  // namespace

struct RtspSession::State : SessionState {};

RtspSession::RtspSession(TalkTarget target, Transport transport, int32_t requestMs,
                         const std::atomic<bool>* cancel)
    : m_target(std::move(target)),
      m_transport(transport),
      m_requestMs(std::max<int32_t>(requestMs, 1)),
      m_cancel(cancel) {}

RtspSession::~RtspSession() { delete m_state; }

namespace {

struct Limits {
  int32_t requestMs;
  const std::atomic<bool>* cancel;
  bool Cancelled() const { return cancel != nullptr && cancel->load(); }
};

// What arrived is read; frames from the camera (RTCP) are dropped, its requests refused, and
// an answer of the awaited CSeq (or, with -1, any answer) is handed back.
enum class Took { Nothing, Answer, Failed };
Took TakeArrived(SessionState& s, long awaited, RtspMessage* answer, std::string* why) {
  RtspMessage message;
  InterleavedFrame frame;
  while (true) {
    switch (s.reader.Next(&message, &frame)) {
      case RtspReader::Item::None: return Took::Nothing;
      case RtspReader::Item::Frame: continue;
      case RtspReader::Item::Error: *why = s.reader.Error(); return Took::Failed;
      case RtspReader::Item::Message: break;
    }
    if (!message.method.empty()) {
      AnswerServerRequest(s, message);
    } else if (awaited < 0 || message.CSeq() == awaited) {
      *answer = std::move(message);
      return Took::Answer;
    }
  }
}

bool Exchange(SessionState& s, const Limits& limits, const std::string& method,
              const std::string& uri, const std::string& extra, RtspMessage* answer,
              std::string* why) {
  s.connection.QueueRequest(RequestBytes(s, method, uri, extra));
  const long awaited = s.cseq;
  const int64_t deadline = NowMs() + limits.requestMs;
  while (true) {
    if (!s.connection.Flush(why) || !s.connection.Receive(&s.reader, why)) {
      if (why->rfind("the camera closed", 0) == 0) *why += " during " + method;
      // What came before the end may still hold the answer (or say what was wrong with it).
      std::string closed = *why;
      const Took took = TakeArrived(s, awaited, answer, why);
      if (took == Took::Answer) return true;
      if (took == Took::Nothing) {
        const std::string pending = s.reader.PendingWhat();
        *why = pending.empty() ? closed : "answer refused: " + pending;
      }
      s.broken = true;
      return false;
    }
    const Took took = TakeArrived(s, awaited, answer, why);
    if (took == Took::Answer) return true;
    if (took == Took::Failed) {
      s.broken = true;
      return false;
    }
    if (limits.Cancelled()) {
      *why = "cancelled";
      return false;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      const std::string pending = s.reader.PendingWhat();
      *why = pending.empty() ? method + " not answered in " + SecondsText(limits.requestMs) + " s"
                             : "answer refused: " + pending;
      s.broken = true;
      return false;
    }
    s.connection.Wait(static_cast<int>(std::min<int64_t>(left, kServiceSliceMs * 5)));
  }
}

// One request, answered once more with credentials when the camera asks for them (and once
// more again when it says the nonce went stale).
bool Request(SessionState& s, const Limits& limits, const Credentials& credentials,
             const std::string& method, const std::string& uri, const std::string& extra,
             RtspMessage* answer, std::string* why) {
  while (true) {
    if (!Exchange(s, limits, method, uri, extra, answer, why)) return false;
    if (answer->status != 401) return true;
    AuthChallenge challenge;
    std::string reading;
    if (!ParseChallenges(answer->Headers("WWW-Authenticate"), &challenge, &reading)) {
      *why = "answer refused: " + reading;
      return false;
    }
    if (!s.authorizer.Active()) {
      s.authorizer.Set(challenge, credentials);
    } else if (challenge.stale && !s.staleRetried) {
      s.staleRetried = true;
      s.authorizer.Set(challenge, credentials);
    } else {
      return true;
    }
  }
}

// The user's message for an answer that is not a success.
std::string Refusal(const std::string& method, const RtspMessage& answer) {
  const int status = answer.status;
  if (status == 401) return "wrong credentials (401)";
  if (status == 551 && (method == "DESCRIBE" || method == "SETUP")) return "no talk track (551)";
  if (method == "SETUP" || method == "PLAY") {
    if (status == 453) return "refused a second session (453)";
    if (status == 455 || status == 503)
      return "refused the session (" + std::to_string(status) + ")";
  }
  return method + " refused (" + StatusText(answer) + ")";
}

}  // namespace

bool RtspSession::Open() {
  delete m_state;
  m_state = new State;
  m_error.clear();
  m_status = 0;
  State& s = *m_state;
  const Limits limits{m_requestMs, m_cancel};
  std::string why;
  // Failing once SETUP made a session: the camera hears of it without our waiting for its
  // answer, so a single-session camera is free for the next try.
  const auto Abandon = [this](State& state, std::string error) {
    m_error = std::move(error);
    if (!state.broken && state.connection.Connected()) {
      std::string ignored;
      state.connection.QueueRequest(RequestBytes(state, "TEARDOWN", state.aggregateUrl, ""));
      state.connection.Flush(&ignored);
    }
    state.setUp = false;
    state.session.id.clear();
    return false;
  };
  if (!ParseRtspUrl(m_target.url, &s.url, &why)) {
    m_error = why;
    return false;
  }
  if (!s.connection.Connect(s.url.host, s.url.port, m_requestMs, m_cancel, &why)) {
    m_error = why;
    return false;
  }
  // DESCRIBE: the description with the talk track, which a camera offers only when asked.
  RtspMessage answer;
  const std::string require = std::string("Require: ") + kBackchannel + "\r\n";
  if (!Request(s, limits, m_target.credentials, "DESCRIBE", s.url.request,
               require + "Accept: application/sdp\r\n", &answer, &why)) {
    m_error = why;
    return false;
  }
  m_status = answer.status;
  if (!Success(answer.status)) {
    m_error = Refusal("DESCRIBE", answer);
    return false;
  }
  const std::string* type = answer.Header("Content-Type");
  if (type == nullptr || strncasecmp(type->c_str(), "application/sdp", 15) != 0) {
    m_error = "answer refused: DESCRIBE's answer is not application/sdp";
    return false;
  }
  SdpOffer offer;
  if (!ParseSdp(answer.body, &offer, &why)) {
    m_error = "answer refused: " + why;
    return false;
  }
  const int track = TalkTrack(offer);
  if (track < 0) {
    m_error = "no talk track in the description";
    return false;
  }
  if (!ChooseTalkFormat(offer.media[static_cast<size_t>(track)], &m_format, &why)) {
    m_error = "answer refused: " + why;
    return false;
  }
  const std::string* base = answer.Header("Content-Base");
  const std::string* location = answer.Header("Content-Location");
  const std::string controlBase =
      ControlBase(base ? *base : "", location ? *location : "", s.url.request);
  s.aggregateUrl = ResolveControl(controlBase, offer.control);
  s.trackUrl = TrackControlUrl(offer, track, controlBase);
  if (!UsableUri(s.aggregateUrl) || !UsableUri(s.trackUrl)) {
    m_error = "answer refused: a control URL with a space or control character";
    return false;
  }

  // SETUP of the talk track, on the connection or on a pair of UDP ports.
  std::string transport = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
  if (m_transport == Transport::Udp) {
    int rtpPort = 0;
    if (!BindUdpPair(s, &rtpPort, &why)) {
      m_error = why;
      return false;
    }
    transport = "Transport: RTP/AVP;unicast;client_port=" + std::to_string(rtpPort) + "-" +
                std::to_string(rtpPort + 1) + "\r\n";
  }
  if (!Request(s, limits, m_target.credentials, "SETUP", s.trackUrl, require + transport, &answer,
               &why)) {
    m_error = why;
    return false;
  }
  m_status = answer.status;
  if (!Success(answer.status)) {
    m_error = Refusal("SETUP", answer);
    return false;
  }
  const std::string* sessionValue = answer.Header("Session");
  const std::string* transportValue = answer.Header("Transport");
  TransportAnswer given;
  if (sessionValue == nullptr || !ParseSessionHeader(*sessionValue, &s.session, &why)) {
    m_error =
        "answer refused: " + (sessionValue == nullptr ? "SETUP's answer has no Session" : why);
    return false;
  }
  s.setUp = true;
  if (transportValue == nullptr || !ParseTransportHeader(*transportValue, &given, &why)) {
    return Abandon(s, "answer refused: " +
                          (transportValue == nullptr ? "SETUP's answer has no Transport" : why));
  }
  if (m_transport == Transport::Tcp) {
    s.channel = given.channel >= 0 ? given.channel : 0;
  } else if (given.serverRtpPort <= 0) {
    return Abandon(s, "answer refused: SETUP's Transport has no server_port");
  } else if (!ConnectUdp(s, given.serverRtpPort, &why)) {
    return Abandon(s, why);
  }

  if (!Request(s, limits, m_target.credentials, "PLAY", s.aggregateUrl, "Range: npt=0.000-\r\n",
               &answer, &why)) {
    return Abandon(s, why);
  }
  m_status = answer.status;
  if (!Success(answer.status)) {
    return Abandon(s, Refusal("PLAY", answer));
  }
  s.lastKeepAliveMs = NowMs();
  return true;
}

namespace {

bool KeepAliveRefused(int status) {
  return status == 405 || status == 451 || status == 501 || status == 551;
}

void SendKeepAlive(SessionState& s) {
  // GET_PARAMETER without a body is the keep-alive RTSP names; OPTIONS when a camera refuses it.
  const std::string method = s.keepAliveByOptions ? "OPTIONS" : "GET_PARAMETER";
  s.connection.QueueRequest(RequestBytes(s, method, s.aggregateUrl, ""));
  s.keepAliveCSeq = s.cseq;
  s.keepAliveSentMs = s.lastKeepAliveMs = NowMs();
}

// An answer to a keep-alive: false with why when it ends the session.
bool TakeKeepAliveAnswer(SessionState& s, const RtspMessage& answer, const Credentials& credentials,
                         std::string* why) {
  s.keepAliveCSeq = -1;
  if (answer.status == 454) {
    *why = "the camera ended the session (454)";
    return false;
  }
  if (answer.status == 401) {
    AuthChallenge challenge;
    std::string reading;
    if (!ParseChallenges(answer.Headers("WWW-Authenticate"), &challenge, &reading) ||
        !challenge.stale) {
      *why = "wrong credentials (401)";
      return false;
    }
    s.authorizer.Set(challenge, credentials);
    SendKeepAlive(s);
  } else if (KeepAliveRefused(answer.status) && !s.keepAliveByOptions) {
    s.keepAliveByOptions = true;
    SendKeepAlive(s);
  }
  return true;
}

}  // namespace

bool RtspSession::Service(int32_t stallMs) {
  if (m_state == nullptr || !m_state->setUp) {
    if (m_error.empty()) m_error = "the session is not open";
    return false;
  }
  State& s = *m_state;
  if (s.broken) return false;
  std::string why;
  if (!s.connection.Flush(&why) || !s.connection.Receive(&s.reader, &why)) {
    m_error = why;
    s.broken = true;
    return false;
  }
  DrainUdp(s);
  while (true) {
    RtspMessage answer;
    const long awaited = s.keepAliveCSeq >= 0 ? s.keepAliveCSeq : -2;
    const Took took = TakeArrived(s, awaited, &answer, &why);
    if (took == Took::Nothing) break;
    if (took == Took::Failed || !TakeKeepAliveAnswer(s, answer, m_target.credentials, &why)) {
      m_error = why;
      s.broken = true;
      return false;
    }
    m_status = answer.status;
  }
  const int64_t now = NowMs();
  const int64_t intervalMs = static_cast<int64_t>(s.session.timeoutS) * 1000 * 2 / 5;
  if (s.keepAliveCSeq >= 0 &&
      now - s.keepAliveSentMs > std::max<int64_t>(m_requestMs, s.session.timeoutS * 1000LL)) {
    m_error = "keep-alive not answered in " + SecondsText(m_requestMs) + " s";
    s.broken = true;
    return false;
  }
  if (s.keepAliveCSeq < 0 && now - s.lastKeepAliveMs >= intervalMs) SendKeepAlive(s);
  if (!s.connection.Flush(&why)) {
    m_error = why;
    s.broken = true;
    return false;
  }
  if (s.connection.QueuedBytes() > 0 && now - s.connection.LastProgressMs() >= stallMs) {
    m_error = "stopped reading";
    s.broken = true;
    return false;
  }
  return true;
}

bool RtspSession::SendRtp(const uint8_t* packet, size_t size, int32_t stallMs) {
  if (m_state == nullptr || !m_state->setUp) {
    if (m_error.empty()) m_error = "the session is not open";
    return false;
  }
  State& s = *m_state;
  if (s.broken) return false;
  if (size < 12 || size > 0xffff) {
    m_error = "an RTP packet of " + std::to_string(size) + " bytes";
    return false;
  }
  if (m_transport == Transport::Udp) {
    // A lost datagram is RTP's own affair; only a vanished socket ends the session.
    if (send(s.udpRtp, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EBADF) {
      m_error = "the UDP socket is gone";
      s.broken = true;
      return false;
    }
    return Service(stallMs);
  }
  const uint32_t rtpTime = (static_cast<uint32_t>(packet[4]) << 24) |
                           (static_cast<uint32_t>(packet[5]) << 16) |
                           (static_cast<uint32_t>(packet[6]) << 8) | packet[7];
  std::string frame(4 + size, '\0');
  frame[0] = '$';
  frame[1] = static_cast<char>(s.channel);
  frame[2] = static_cast<char>(size >> 8);
  frame[3] = static_cast<char>(size & 0xff);
  std::memcpy(frame.data() + 4, packet, size);
  s.connection.QueueFrame(std::move(frame), rtpTime,
                          static_cast<uint32_t>(m_format.rate) * kQueueSpanS);
  return Service(stallMs);
}

void RtspSession::Close() {
  if (m_state == nullptr) return;
  State& s = *m_state;
  if (s.setUp && !s.broken && s.connection.Connected()) {
    // Ctrl-C still ends the session at the camera, so these waits ignore the cancel flag.
    const Limits limits{m_requestMs, nullptr};
    const int64_t deadline = NowMs() + m_requestMs;
    std::string why;
    while (s.connection.QueuedBytes() > 0 && NowMs() < deadline && s.connection.Flush(&why)) {
      s.connection.Wait(kServiceSliceMs);
    }
    RtspMessage answer;
    if (s.connection.QueuedBytes() == 0 &&
        Exchange(s, limits, "TEARDOWN", s.aggregateUrl, "", &answer, &why)) {
      m_status = answer.status;
    }
  }
  s.setUp = false;
  s.session.id.clear();
  s.connection.Close();
  CloseUdp(s);
}

}  // namespace talk
