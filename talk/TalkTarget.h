// SPDX-License-Identifier: MIT
#pragma once
// A stream camera as a talk session reaches it: its RTSP address and its credentials, read
// from a file or the environment (never from the command line), and how the media travels.
#include <cstdint>
#include <string>

namespace talk {

struct Credentials {
  std::string user;
  std::string password;  // may hold ':', '@', '/', '%' and spaces: never put into a URL
  bool Empty() const { return user.empty() && password.empty(); }
};

// Interleaved on the RTSP connection (the default: one connection, through any firewall that
// lets RTSP in), or RTP over UDP to the ports the camera gives in SETUP's answer.
enum class Transport { Tcp, Udp };

struct TalkTarget {
  std::string name;  // how reports name the camera
  std::string url;   // rtsp://HOST[:PORT]/PATH, without user or password
  Credentials credentials;
};

}  // namespace talk
