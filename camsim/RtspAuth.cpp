// SPDX-License-Identifier: MIT
#include "camsim/RtspAuth.h"

#include <openssl/evp.h>

#include <cctype>
#include <map>
#include <random>

#include <httplib.h>

namespace camsim {
namespace {

constexpr const char* kRealm = "Sonvelle camera";

std::string RandomHex(size_t bytes) {
  std::random_device random;
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned value = random() & 0xff;
    text += kDigits[value >> 4];
    text += kDigits[value & 15];
  }
  return text;
}

// The name=value and name="value" pairs after "Digest "; names lower-cased.
std::map<std::string, std::string> DigestFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
    const size_t eq = text.find('=', at);
    if (eq == std::string::npos) break;
    std::string name = text.substr(at, eq - at);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    at = eq + 1;
    std::string value;
    if (at < text.size() && text[at] == '"') {
      ++at;
      while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at++];
      }
      ++at;
    } else {
      const size_t end = text.find(',', at);
      value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      at = end == std::string::npos ? text.size() : end;
    }
    fields[name] = value;
  }
  return fields;
}

}  // namespace

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

RtspAuth::RtspAuth(RtspAuthMode mode, std::string user, std::string password)
    : m_mode(mode),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_nonce(RandomHex(16)),
      m_opaque(RandomHex(8)) {}

std::string RtspAuth::Challenge() const {
  if (m_mode == RtspAuthMode::kBasic) return std::string("Basic realm=\"") + kRealm + "\"";
  return std::string("Digest realm=\"") + kRealm + "\", nonce=\"" + m_nonce +
         "\", algorithm=MD5, qop=\"auth\", opaque=\"" + m_opaque + "\"";
}

bool RtspAuth::Admits(const std::string& method, const std::string& authorization) const {
  if (m_mode == RtspAuthMode::kNone) return true;
  if (m_mode == RtspAuthMode::kBasic)
    return authorization == httplib::make_basic_authentication_header(m_user, m_password).second;
  if (authorization.size() < 7 || authorization.compare(0, 7, "Digest ") != 0) return false;
  auto fields = DigestFields(authorization.substr(7));
  if (fields["username"] != m_user || fields["realm"] != kRealm || fields["nonce"] != m_nonce)
    return false;
  if (fields.count("opaque") != 0 && fields["opaque"] != m_opaque) return false;
  const std::string ha1 = Md5Hex(m_user + ":" + kRealm + ":" + m_password);
  const std::string ha2 = Md5Hex(method + ":" + fields["uri"]);
  const std::string& qop = fields["qop"];
  std::string expected;
  if (qop.empty())
    expected = Md5Hex(ha1 + ":" + m_nonce + ":" + ha2);
  else if (qop == "auth")
    expected = Md5Hex(ha1 + ":" + m_nonce + ":" + fields["nc"] + ":" + fields["cnonce"] + ":" +
                      qop + ":" + ha2);
  else
    return false;
  return fields["response"] == expected;
}

}  // namespace camsim
