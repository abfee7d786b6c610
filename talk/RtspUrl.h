// SPDX-License-Identifier: MIT
#pragma once
// A stream camera's address, rtsp://HOST[:PORT]/PATH. A URL carrying a user or password is
// refused: such pairs belong in a credentials file, where no log or process list shows them.
#include <cstdint>
#include <string>

namespace talk {

inline constexpr uint16_t kDefaultRtspPort = 554;

struct RtspUrl {
  std::string host;  // without the brackets of an IPv6 literal
  uint16_t port = kDefaultRtspPort;
  std::string path;     // from the first '/' after the authority; "/" when there is none
  std::string request;  // the URL as given: what requests carry as their URI
};

// False with why (never quoting what came before an '@', which may be a password).
bool ParseRtspUrl(const std::string& text, RtspUrl* out, std::string* why);

}  // namespace talk
