// SPDX-License-Identifier: MIT
#pragma once
// The request and answer of one talk session's RTSP connection: what a session keeps between
// its requests, a request sent and its answer awaited within the limit (answered once more
// with credentials on a 401), and the UDP ports of a session whose media goes that way.
#include <atomic>
#include <cstdint>
#include <string>

#include "talk/DigestAuth.h"
#include "talk/RtspConnection.h"
#include "talk/RtspReader.h"
#include "talk/RtspTransport.h"
#include "talk/RtspUrl.h"
#include "talk/TalkTarget.h"

namespace talk {

inline constexpr int kServiceSliceMs = 20;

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

  SessionState() = default;
  ~SessionState();
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
};

struct Limits {
  int32_t requestMs;
  const std::atomic<bool>* cancel;
  bool Cancelled() const { return cancel != nullptr && cancel->load(); }
};

// A request's bytes: CSeq, User-Agent, the Authorization and Session once there are any.
std::string RequestBytes(SessionState& s, const std::string& method, const std::string& uri,
                         const std::string& extra);

// What arrived is read; frames from the camera (RTCP) are dropped, its requests refused, and
// an answer of the awaited CSeq is handed back.
enum class Took { Nothing, Answer, Failed };
Took TakeArrived(SessionState& s, long awaited, RtspMessage* answer, std::string* why);

// One request sent and its answer awaited within the limit. False with why when none came
// (the connection is then of no further use).
bool Exchange(SessionState& s, const Limits& limits, const std::string& method,
              const std::string& uri, const std::string& extra, RtspMessage* answer,
              std::string* why);
// Exchange, answered once more with credentials when the camera asks for them (and once
// more again when it says the nonce went stale).
bool Request(SessionState& s, const Limits& limits, const Credentials& credentials,
             const std::string& method, const std::string& uri, const std::string& extra,
             RtspMessage* answer, std::string* why);
// The user's message for an answer that is not a success.
std::string Refusal(const std::string& method, const RtspMessage& answer);

// An even port for RTP and the next for RTCP, on the interface the RTSP connection uses.
bool BindUdpPair(SessionState& s, int* rtpPort, std::string* why);
bool ConnectUdp(SessionState& s, int serverPort, std::string* why);
// What the camera sends to the UDP ports (RTCP) is read and dropped.
void DrainUdp(const SessionState& s);
void CloseUdp(SessionState& s);

}  // namespace talk
