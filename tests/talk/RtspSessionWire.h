// SPDX-License-Identifier: MIT
#pragma once
// The scripted camera every session test starts from: a description whose talk track is its
// third section, a SETUP answer on interleaved channels 4-5, and what a test changes of it.
#include <map>
#include <string>
#include <vector>

#include "tests/talk/RtspPeer.h"

namespace sonvelle::test {

inline const std::string kTalkSdp =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nt=0 0\r\na=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:trackID=0\r\na=recvonly\r\n"
    "m=audio 0 RTP/AVP 0\r\na=control:trackID=1\r\na=recvonly\r\n"
    "m=audio 0 RTP/AVP 8 0\r\na=control:trackID=2\r\na=sendonly\r\n";

inline std::string DescribeAnswer(const std::string& sdp = kTalkSdp) {
  return RtspAnswer("200 OK",
                    "Content-Base: rtsp://127.0.0.1:{PORT}/talk/\r\n"
                    "Content-Type: application/sdp\r\n",
                    sdp);
}

using PeerScriptTable = std::map<std::string, std::vector<PeerReply>>;

inline PeerScriptTable TalkCamera(const PeerScriptTable& changes = {}) {
  PeerScriptTable script = {
      {"DESCRIBE", {{DescribeAnswer()}}},
      {"SETUP",
       {{RtspAnswer(
           "200 OK",
           "Session: 5E55;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=4-5\r\n")}}},
      // An RTCP report right behind the answer: read and dropped by the client.
      {"PLAY",
       {{RtspAnswer("200 OK", "Session: 5E55\r\n") + std::string("$\x05\x00\x04", 4) + "rtcp"}}},
  };
  for (const auto& [method, replies] : changes) script[method] = replies;
  return script;
}

}  // namespace sonvelle::test
