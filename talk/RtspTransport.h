// SPDX-License-Identifier: MIT
#pragma once
// The parts of SETUP's answer a talk session lives by: the Session header (its id and
// time-out) and the Transport header (the interleaved channel, or the camera's UDP ports).
#include <cstdint>
#include <string>

namespace talk {

inline constexpr int kDefaultSessionTimeoutS = 60;

struct SessionHeader {
  std::string id;
  int timeoutS = kDefaultSessionTimeoutS;
};

// "ID[;timeout=N]". False with why when there is no id, or the time-out is not a number.
bool ParseSessionHeader(const std::string& value, SessionHeader* out, std::string* why);

struct TransportAnswer {
  int channel = -1;         // interleaved=A-B: A; -1 when not said
  int serverRtpPort = -1;   // server_port=A-B: A; -1 when not said
  int serverRtcpPort = -1;  // B, or A + 1
  bool tcp = false;         // RTP/AVP/TCP
};

// The first transport of the header's list. False with why when it cannot be read.
bool ParseTransportHeader(const std::string& value, TransportAnswer* out, std::string* why);

// What a reason phrase from a camera may show in a message: printable, at most 64 bytes.
std::string ShownText(const std::string& text);

}  // namespace talk
