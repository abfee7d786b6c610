// SPDX-License-Identifier: MIT
#pragma once
// A stream camera's check of a request's credentials: Digest (MD5, qop=auth, with an opaque
// value) or Basic, against the camera's user and password; or none at all.
#include <string>

namespace camsim {

enum class RtspAuthMode { kNone, kBasic, kDigest };

class RtspAuth {
 public:
  RtspAuth(RtspAuthMode mode, std::string user, std::string password);

  RtspAuthMode Mode() const { return m_mode; }
  // The WWW-Authenticate value of a 401.
  std::string Challenge() const;
  // Whether the Authorization header (may be empty) admits this request.
  bool Admits(const std::string& method, const std::string& authorization) const;

 private:
  RtspAuthMode m_mode;
  std::string m_user;
  std::string m_password;
  std::string m_nonce;
  std::string m_opaque;
};

// The MD5 of text in lower-case hex.
std::string Md5Hex(const std::string& text);

}  // namespace camsim
