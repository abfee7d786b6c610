// SPDX-License-Identifier: MIT
#pragma once
// Answering a camera's 401: its WWW-Authenticate challenges read, the strongest this program
// knows chosen (Digest over Basic, SHA-256 over MD5), and the Authorization header made for
// each later request of the session (Digest counts its nonce uses).
#include <cstdint>
#include <string>
#include <vector>

#include "talk/TalkTarget.h"

namespace talk {

struct AuthChallenge {
  enum class Scheme { None, Basic, Digest };
  Scheme scheme = Scheme::None;
  std::string realm;
  std::string nonce;
  std::string opaque;
  std::string algorithm = "MD5";  // as the camera spelled it: MD5, MD5-sess, SHA-256, ...
  bool sha256 = false;
  bool sess = false;
  bool qopAuth = false;     // qop offered and holds "auth"
  bool qopAuthInt = false;  // only "auth-int" offered
  bool stale = false;
};

// Reads every challenge of the WWW-Authenticate values and keeps the strongest usable one.
// False with why when none is usable or the values cannot be read.
bool ParseChallenges(const std::vector<std::string>& values, AuthChallenge* out, std::string* why);

// The Digest response (RFC 7616), lower-case hex, for one request.
std::string DigestResponse(const AuthChallenge& challenge, const Credentials& credentials,
                           const std::string& method, const std::string& uri,
                           const std::string& cnonce, const std::string& nc);

class Authorizer {
 public:
  void Set(const AuthChallenge& challenge, const Credentials& credentials);
  bool Active() const { return m_challenge.scheme != AuthChallenge::Scheme::None; }
  // The Authorization header's value for this request; empty when no challenge was taken.
  std::string Header(const std::string& method, const std::string& uri);

 private:
  AuthChallenge m_challenge;
  Credentials m_credentials;
  uint32_t m_count = 0;
  std::string m_cnonce;
};

}  // namespace talk
