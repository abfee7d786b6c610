// SPDX-License-Identifier: MIT
#include "talk/RtspSession.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "talk/RtspExchange.h"
#include "talk/SdpOffer.h"

namespace talk {

namespace {

// Runs one talk session from connection to TEARDOWN. Describe builds a fresh m_state, connects,
// and settles the talk format and the control URLs; Open calls it, then adds SETUP and PLAY. While
// setUp is true, SendRtp hands over one packet and ends in Service, which moves bytes both ways,
// takes answers and keeps the session alive. Once a connection or keep-alive failure there sets
// broken, SendRtp and Service return false at once, leaving m_error as it was, and Close skips the
// TEARDOWN. m_status holds the status of the latest answer these methods took.
constexpr const char* kBackchannel = "www.onvif.org/ver20/backchannel";
// Seconds of audio the send queue holds before its oldest frames go.
constexpr uint32_t kQueueSpanS = 2;

bool Success(int status) { return status >= 200 && status < 300; }

// The camera's controls become our request lines: nothing in them may end or split one.
bool UsableUri(const std::string& uri) {
  // Applied to the resolved URLs, since those are what goes into the request lines.
  if (uri.empty() || uri.size() > 4096) return false;
  for (const char c : uri) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

// Adds nothing to SessionState; it lets the header declare the state without its contents, while
// helpers here take a plain SessionState&.
struct RtspSession::State : SessionState {};

// A request limit of zero or less becomes 1 ms. The cancel flag is kept as a pointer and not
// owned, so it must outlive the session.
RtspSession::RtspSession(TalkTarget target, Transport transport, int32_t requestMs,
                         const std::atomic<bool>* cancel)
    : m_target(std::move(target)),
      m_transport(transport),
      m_requestMs(std::max<int32_t>(requestMs, 1)),
      m_cancel(cancel) {}

RtspSession::~RtspSession() { delete m_state; }

bool RtspSession::Describe() {
  // Each call starts from a new state, so no connection, half-read answer or session id of an
  // earlier attempt carries over. m_state is null only before the first call.
  delete m_state;
  m_state = new State;
  m_error.clear();
  m_status = 0;
  State& s = *m_state;
  const Limits limits{m_requestMs, m_cancel};
  std::string why;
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
  // Only the first 15 characters are compared, without regard to case, so
  // "application/sdp;charset=utf-8" passes too.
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
  // The index is negative when there is no such track, so it must be tested before the cast to
  // size_t below.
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
  return true;
}

bool RtspSession::Open() {
  if (!Describe()) return false;
  State& s = *m_state;
  const Limits limits{m_requestMs, m_cancel};
  std::string why;
  RtspMessage answer;
  const std::string require = std::string("Require: ") + kBackchannel + "\r\n";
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

  // SETUP of the talk track, on the connection or on a pair of UDP ports.
  std::string transport = "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
  // The ports are bound before SETUP because the request has to name them: with rtpPort 5000 it
  // says client_port=5000-5001.
  if (m_transport == Transport::Udp) {
    int rtpPort = 0;
    if (!BindUdpPair(s, &rtpPort, &why)) {
      m_error = why;
      return false;
    }
    transport = "Transport: RTP/AVP;unicast;client_port=" + std::to_string(rtpPort) + "-" +
                std::to_string(rtpPort + 1) + "\r\n";
  }
  // Failures up to the Session header return plainly instead of through Abandon: there is no
  // session id yet to tear down.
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
  // Set as soon as the id is known and before the Transport is read, so every later failure goes
  // through Abandon.
  s.setUp = true;
  if (transportValue == nullptr || !ParseTransportHeader(*transportValue, &given, &why)) {
    return Abandon(s, "answer refused: " +
                          (transportValue == nullptr ? "SETUP's answer has no Transport" : why));
  }
  if (m_transport == Transport::Tcp) {
    // The camera may choose another channel than the one asked for. When it names none, channel 0
    // of the requested 0-1 stands.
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
  // The first keep-alive interval is counted from PLAY's answer.
  s.lastKeepAliveMs = NowMs();
  return true;
}

namespace {

// Method not allowed, parameter not understood, not implemented, option not supported: the camera
// is answering but does not take this request, so another method is worth trying.
bool KeepAliveRefused(int status) {
  return status == 405 || status == 451 || status == 501 || status == 551;
}

void SendKeepAlive(SessionState& s) {
  // GET_PARAMETER without a body is the keep-alive RTSP names; OPTIONS when a camera refuses it.
  const std::string method = s.keepAliveByOptions ? "OPTIONS" : "GET_PARAMETER";
  s.connection.QueueRequest(RequestBytes(s, method, s.aggregateUrl, ""));
  // Read after RequestBytes has built the request, so that Service can match the answer to this
  // number. A value of 0 or more means an answer is awaited, and Service sends no further
  // keep-alive meanwhile.
  s.keepAliveCSeq = s.cseq;
  s.keepAliveSentMs = s.lastKeepAliveMs = NowMs();
}

// An answer to a keep-alive: false with why when it ends the session.
bool TakeKeepAliveAnswer(SessionState& s, const RtspMessage& answer, const Credentials& credentials,
                         std::string* why) {
  // Cleared first, because the branches below may call SendKeepAlive, which sets it anew.
  s.keepAliveCSeq = -1;
  if (answer.status == 454) {
    *why = "the camera ended the session (454)";
    return false;
  }
  if (answer.status == 401) {
    AuthChallenge challenge;
    std::string reading;
    // Only a challenge marked stale earns another try, as it says that the nonce has expired and
    // not that the password is wrong.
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
  // What was queued goes out before reading. A failure of either step breaks the session for good.
  if (!s.connection.Flush(&why) || !s.connection.Receive(&s.reader, &why)) {
    m_error = why;
    s.broken = true;
    return false;
  }
  DrainUdp(s);
  while (true) {
    RtspMessage answer;
    // RtspMessage::CSeq gives -1 for a missing or unreadable number, so "nothing awaited" is -2,
    // which no message can match.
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
  // Two fifths of the session's time-out: 60 s gives a keep-alive every 24 s, which leaves room
  // for a late answer. The 64-bit cast comes before the multiplication.
  const int64_t intervalMs = static_cast<int64_t>(s.session.timeoutS) * 1000 * 2 / 5;
  if (s.keepAliveCSeq >= 0 &&
      now - s.keepAliveSentMs > std::max<int64_t>(m_requestMs, s.session.timeoutS * 1000LL)) {
    m_error = "keep-alive not answered in " + SecondsText(m_requestMs) + " s";
    s.broken = true;
    return false;
  }
  if (s.keepAliveCSeq < 0 && now - s.lastKeepAliveMs >= intervalMs) SendKeepAlive(s);
  // A second flush, so that a keep-alive queued just above leaves in this call and not in the next
  // one.
  if (!s.connection.Flush(&why)) {
    m_error = why;
    s.broken = true;
    return false;
  }
  // An empty queue never counts as a stall, however long ago the last progress was.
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
  // 12 bytes is the fixed RTP header, which the timestamp read below depends on; 0xffff is the
  // most the frame's 16-bit length can state. A refused size leaves the session usable.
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
  // Bytes 4 to 7 of an RTP header are its timestamp, high byte first. It goes with the frame so
  // that the queue's span can be measured in audio time and not in bytes.
  const uint32_t rtpTime = (static_cast<uint32_t>(packet[4]) << 24) |
                           (static_cast<uint32_t>(packet[5]) << 16) |
                           (static_cast<uint32_t>(packet[6]) << 8) | packet[7];
  std::string frame(4 + size, '\0');
  frame[0] = '$';
  frame[1] = static_cast<char>(s.channel);
  // The length counts the packet without these four bytes: 172 is written as 0x00 0xAC.
  frame[2] = static_cast<char>(size >> 8);
  frame[3] = static_cast<char>(size & 0xff);
  std::memcpy(frame.data() + 4, packet, size);
  // The span is given in timestamp units: a rate of 8000 makes it 16000 for two seconds.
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
    // Packets still queued go ahead of TEARDOWN. The loop ends when the queue is empty, the
    // deadline passes or the connection fails.
    while (s.connection.QueuedBytes() > 0 && NowMs() < deadline && s.connection.Flush(&why)) {
      s.connection.Wait(kServiceSliceMs);
    }
    RtspMessage answer;
    // With packets still stuck in the queue TEARDOWN is not tried, and the connection is simply
    // closed.
    if (s.connection.QueuedBytes() == 0 &&
        Exchange(s, limits, "TEARDOWN", s.aggregateUrl, "", &answer, &why)) {
      m_status = answer.status;
    }
  }
  // Cleared whether or not TEARDOWN was answered, so a second Close sends none.
  s.setUp = false;
  s.session.id.clear();
  s.connection.Close();
  CloseUdp(s);
}

}  // namespace talk
