// SPDX-License-Identifier: MIT
#include "talk/RtspUrl.h"

#include <strings.h>
#include <cctype>

namespace talk {

namespace {

// Splits a stream URL into host, port and path, and refuses what cannot be used, with a reason in
// *why. Length and characters are checked over the whole text first, then the scheme, and only
// then is the authority cut out and divided. *out is written at the very end, so a refused URL
// leaves it unchanged. The text as given is kept in request beside the parts.
constexpr size_t kMaxUrlBytes = 2048;

// Colons are allowed only inside brackets, where they belong to an IPv6 address; '%' there
// introduces a zone, as in "fe80::1%eth0".
bool HostCharactersFine(const std::string& host, bool bracketed) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool fine = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' ||
                      c == '_' || (bracketed && (c == ':' || c == '%'));
    if (!fine) return false;
  }
  return true;
}

}  // namespace

bool ParseRtspUrl(const std::string& text, RtspUrl* out, std::string* why) {
  static constexpr const char kScheme[] = "rtsp://";
  constexpr size_t kSchemeBytes = sizeof(kScheme) - 1;
  if (text.size() > kMaxUrlBytes) {
    *why = "the stream URL is longer than " + std::to_string(kMaxUrlBytes) + " bytes";
    return false;
  }
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      *why = "the stream URL holds a space or control character";
      return false;
    }
  }
  if (text.size() < kSchemeBytes || strncasecmp(text.c_str(), kScheme, kSchemeBytes) != 0) {
    *why = "the stream URL must start with rtsp://";
    return false;
  }
  // The authority ends at the first '/', '?' or '#'. An '@' later in the path or query therefore
  // does not count as a user or password.
  const size_t authorityEnd = text.find_first_of("/?#", kSchemeBytes);
  const std::string authority =
      text.substr(kSchemeBytes, authorityEnd == std::string::npos ? std::string::npos
                                                                  : authorityEnd - kSchemeBytes);
  if (authority.find('@') != std::string::npos) {
    *why =
        "the stream URL holds a user or password: put them in a credentials file (one line "
        "USER:PASSWORD, mode 0600) instead";
    return false;
  }
  RtspUrl url;
  std::string portText;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      *why = "the stream URL's IPv6 address has no closing ']'";
      return false;
    }
    // The brackets are dropped from host: "[::1]:8554" gives "::1", and rest is ":8554".
    url.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        *why = "the stream URL has text after its IPv6 address";
        return false;
      }
      portText = rest.substr(1);
    }
    // At least one colon is required, so a name or IPv4 address in brackets is refused.
    if (!HostCharactersFine(url.host, true) || url.host.find(':') == std::string::npos) {
      *why = "the stream URL's IPv6 address is not valid";
      return false;
    }
  } else {
    // With no colon, substr up to npos takes the whole authority as host. With more than one, the
    // rest lands in portText and fails the digit test below.
    const size_t colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
    if (!HostCharactersFine(url.host, false)) {
      *why = url.host.empty() ? "the stream URL has no host" : "the stream URL's host is not valid";
      return false;
    }
  }
  if (!portText.empty() || (authority.find("]:") != std::string::npos) ||
      (authority.front() != '[' && authority.find(':') != std::string::npos)) {
    unsigned long port = 0;
    // Five digits at most keep stoul from overflowing; 65536 to 99999 still have to be refused by
    // value.
    bool digits = !portText.empty() && portText.size() <= 5;
    for (const char c : portText) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) digits = false;
    }
    if (digits) port = std::stoul(portText);
    if (!digits || port == 0 || port > 65535) {
      *why = "the stream URL's port must be a number from 1 to 65535";
      return false;
    }
    url.port = static_cast<uint16_t>(port);
  }
  url.path = authorityEnd == std::string::npos ? "/" : text.substr(authorityEnd);
  if (url.path.front() != '/') url.path.insert(0, "/");
  url.request = text;
  *out = std::move(url);
  return true;
}

}  // namespace talk
