// SPDX-License-Identifier: MIT
#include "talk/RtspExchange.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "res/Version.h"

namespace talk {

namespace {

// A request from the camera gets a plain refusal, so it does not wait for us.
void AnswerServerRequest(SessionState& s, const RtspMessage& request) {
  const long cseq = request.CSeq();
  std::string bytes = "RTSP/1.0 501 Not Implemented\r\n";
  // Without a usable CSeq in the request, the refusal goes out without one.
  if (cseq >= 0) bytes += "CSeq: " + std::to_string(cseq) + "\r\n";
  s.connection.QueueRequest(bytes + "\r\n");
}

std::string StatusText(const RtspMessage& answer) {
  std::string text = std::to_string(answer.status);
  const std::string reason = ShownText(answer.reason);
  return reason.empty() ? text : text + " " + reason;
}

}  // namespace

// The connection closes itself, but the UDP sockets are plain descriptors and must be closed here.
SessionState::~SessionState() { CloseUdp(*this); }

// Each call uses up a CSeq, the first being 1, and leaves it in the session, where Exchange reads
// which answer to await. Header lines in extra must each end with CRLF, because the blank line
// that ends the headers is appended directly.
std::string RequestBytes(SessionState& s, const std::string& method, const std::string& uri,
                         const std::string& extra) {
  std::string bytes = method + " " + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(++s.cseq) +
                      "\r\nUser-Agent: sonvelle/" SONVELLE_VERSION "\r\n";
  if (s.authorizer.Active()) bytes += "Authorization: " + s.authorizer.Header(method, uri) + "\r\n";
  if (!s.session.id.empty()) bytes += "Session: " + s.session.id + "\r\n";
  return bytes + extra + "\r\n";
}

void CloseUdp(SessionState& s) {
  if (s.udpRtp >= 0) close(s.udpRtp);
  if (s.udpRtcp >= 0) close(s.udpRtcp);
  // The -1 lets this be called again without closing a descriptor number that may by then belong
  // to something else.
  s.udpRtp = s.udpRtcp = -1;
}

// The system picks a free port for RTP, and the pair is kept only if that port is even and the
// next one is free. Given 40001 it tries again; given 40002 it binds RTCP to 40003.
bool BindUdpPair(SessionState& s, int* rtpPort, std::string* why) {
  const std::string local = s.connection.LocalAddress();
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  for (int attempt = 0; attempt < 32; ++attempt) {
    // Frees the sockets of the attempt before, so that failed attempts do not pile up descriptors.
    CloseUdp(s);
    addrinfo* ai = nullptr;
    // The same text would fail to parse each time, so there is no point in another attempt.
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
    // The address just bound is reused for RTCP with only its port changed, and where the port
    // lies depends on the family.
    uint16_t* port = address.ss_family == AF_INET6
                         ? &reinterpret_cast<sockaddr_in6&>(address).sin6_port
                         : &reinterpret_cast<sockaddr_in&>(address).sin_port;
    const int bound = ntohs(*port);
    if (bound % 2 != 0 || bound == 65534) continue;
    *port = htons(static_cast<uint16_t>(bound + 1));
    // Something else may hold the next port; a new pair is then tried.
    if (bind(s.udpRtcp, reinterpret_cast<sockaddr*>(&address), length) != 0) continue;
    *rtpPort = bound;
    return true;
  }
  CloseUdp(s);
  *why = "no pair of UDP ports for RTP";
  return false;
}

// Needs the socket from BindUdpPair. Connecting a UDP socket sends nothing: it fixes the
// destination for later sends and limits receiving to that address and port.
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
    // At most 64 datagrams a socket, so a steady stream cannot hold the caller. An empty datagram
    // returns 0 and counts as one read, and only a negative result ends the loop early.
    for (int i = 0; i < 64 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0; ++i) {
    }
  }
}

Took TakeArrived(SessionState& s, long awaited, RtspMessage* answer, std::string* why) {
  RtspMessage message;
  InterleavedFrame frame;
  while (true) {
    switch (s.reader.Next(&message, &frame)) {
      case RtspReader::Item::None: return Took::Nothing;
      case RtspReader::Item::Frame: continue;
      case RtspReader::Item::Error: *why = s.reader.Error(); return Took::Failed;
      // This break leaves only the switch, so the message is handled below, while a frame goes
      // straight round the loop.
      case RtspReader::Item::Message: break;
    }
    // A message with a method is a request from the camera. An answer with another CSeq, such as a
    // late one to an earlier request, is dropped, and a negative awaited takes whichever answer
    // comes first.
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
  // RequestBytes has just raised the counter, so this is the number of the request queued above.
  const long awaited = s.cseq;
  const int64_t deadline = NowMs() + limits.requestMs;
  while (true) {
    if (!s.connection.Flush(why) || !s.connection.Receive(&s.reader, why)) {
      if (why->rfind("the camera closed", 0) == 0) *why += " during " + method;
      // What came before the end may still hold the answer (or say what was wrong with it).
      std::string closed = *why;
      const Took took = TakeArrived(s, awaited, answer, why);
      if (took == Took::Answer) return true;
      // On Failed, TakeArrived has already put the reader's error in why, and it stays. On
      // Nothing, an unfinished answer is reported ahead of the closed connection.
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
    // A cancel does not mark the session broken, unlike the failures around it, because the
    // connection itself has not failed.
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
    // Waits at most 100 ms at a time, so a cancel is noticed soon even when the camera is silent.
    s.connection.Wait(static_cast<int>(std::min<int64_t>(left, kServiceSliceMs * 5)));
  }
}

// True means that an answer came, not that it was a success, so the caller must look at its
// status. Each round goes through Exchange and so has a new CSeq and the full time limit.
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
    // The first 401 sets the credentials. A later one is retried only for a stale nonce, and
    // staleRetried lives in the session, so that retry is not granted anew for each request.
    if (!s.authorizer.Active()) {
      s.authorizer.Set(challenge, credentials);
    } else if (challenge.stale && !s.staleRetried) {
      s.staleRetried = true;
      s.authorizer.Set(challenge, credentials);
    } else {
      // Credentials were already sent and refused, so the 401 is handed back, and Refusal words it
      // as wrong credentials.
      return true;
    }
  }
}

// Some codes have their own wording only for certain methods: 453 to SETUP is a refused second
// session, while 453 to DESCRIBE falls through to the general text with the camera's own reason.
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

}  // namespace talk
