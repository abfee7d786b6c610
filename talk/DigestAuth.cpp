// SPDX-License-Identifier: MIT
#include "talk/DigestAuth.h"

#include <glib.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <random>

namespace talk {

namespace {

// Turns the WWW-Authenticate values of a 401 into an Authorization header. ParseChallenges splits
// the values into raw challenges with ReadChallenges, has Strength grade them and keeps the best.
// Authorizer::Set takes that challenge with the credentials, and Header then builds the value for
// each request, calling DigestResponse for the hash. The nonce count and client nonce live in the
// Authorizer, so one object has to serve the whole session. The constant bounds the total size of
// all values together.
constexpr size_t kMaxChallengeBytes = 8 * 1024;

struct Param {
  std::string name;
  std::string value;
};

struct RawChallenge {
  std::string scheme;
  std::vector<Param> params;
};

bool IsTokenChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // Wider than the standard's token: characters such as '/' and '+' pass, so a base64 blob is read
  // in one piece.
  return u > ' ' && u < 0x7f && c != ',' && c != '=' && c != '"' && c != ';';
}

void SkipSpaces(const std::string& text, size_t* at) {
  while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t')) ++*at;
}

// May return an empty text and leave the position where it was; callers that loop must check for
// that.
std::string Token(const std::string& text, size_t* at) {
  const size_t start = *at;
  while (*at < text.size() && IsTokenChar(text[*at])) ++*at;
  return text.substr(start, *at - start);
}

// One header value: "Scheme a=b, c="d", Scheme2 e=f". A token followed by '=' is a parameter
// of the current challenge; one followed by a space and no '=' starts the next.
bool ReadChallenges(const std::string& text, std::vector<RawChallenge>* out, std::string* why) {
  // In Digest realm="a, b", nonce=x the word Digest opens a challenge, the quoted comma stays in
  // the realm, and nonce joins the same challenge.
  size_t at = 0;
  while (true) {
    SkipSpaces(text, &at);
    // Leading, doubled and trailing commas are passed over, so an empty list element is no error.
    while (at < text.size() && text[at] == ',') {
      ++at;
      SkipSpaces(text, &at);
    }
    if (at >= text.size()) return true;
    const std::string token = Token(text, &at);
    // Nothing was consumed, for example at a ';' or a stray '='. Going on would loop here forever.
    if (token.empty()) {
      *why = "a WWW-Authenticate value that cannot be read";
      return false;
    }
    SkipSpaces(text, &at);
    // Blanks were skipped first, so "realm = x" is still read as a parameter.
    if (at < text.size() && text[at] == '=') {
      if (out->empty()) {
        *why = "a WWW-Authenticate parameter before its scheme";
        return false;
      }
      ++at;
      SkipSpaces(text, &at);
      std::string value;
      if (at < text.size() && text[at] == '"') {
        ++at;
        bool closed = false;
        while (at < text.size()) {
          char c = text[at++];
          if (c == '"') {
            closed = true;
            break;
          }
          // A backslash makes the next character literal, so an escaped quote does not end the
          // value.
          if (c == '\\' && at < text.size()) c = text[at++];
          value += c;
        }
        if (!closed) {
          *why = "a WWW-Authenticate value with an unclosed quote";
          return false;
        }
      } else {
        value = Token(text, &at);
        // token68 (Basic's or a new scheme's blob) may end in '='.
        while (at < text.size() && text[at] == '=') value += text[at++];
      }
      // Duplicates are all stored; ParamOf later returns the first.
      out->back().params.push_back({token, value});
    } else {
      out->push_back({token, {}});
    }
  }
}

// Null means absent, which differs from present but empty. The pointer leads into raw and lasts as
// long as its parameters are unchanged.
const std::string* ParamOf(const RawChallenge& raw, const char* name) {
  for (const Param& param : raw.params) {
    if (strcasecmp(param.name.c_str(), name) == 0) return &param.value;
  }
  return nullptr;
}

// Whole items are compared, so a list holding just "auth-int" does not contain "auth".
bool HasListItem(const std::string& list, const char* item) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string one = list.substr(at, end - at);
    while (!one.empty() && std::isspace(static_cast<unsigned char>(one.front()))) one.erase(0, 1);
    while (!one.empty() && std::isspace(static_cast<unsigned char>(one.back()))) one.pop_back();
    if (strcasecmp(one.c_str(), item) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool HasControl(const std::string& text) {
  for (const char c : text) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 in a realm, from looking negative and being
    // refused. Line ends and tabs are refused.
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) return true;
  }
  return false;
}

// Strength of a usable challenge; 0 when this program cannot answer it. Parameters go back
// into our requests, so one with a control character makes the challenge unusable.
int Strength(const RawChallenge& raw, AuthChallenge* out) {
  // Filled locally and copied to out only once the challenge is known to be usable.
  AuthChallenge c;
  for (const Param& param : raw.params) {
    if (HasControl(param.value)) return 0;
  }
  if (strcasecmp(raw.scheme.c_str(), "Basic") == 0) {
    c.scheme = AuthChallenge::Scheme::Basic;
    if (const std::string* realm = ParamOf(raw, "realm")) c.realm = *realm;
    *out = c;
    return 1;
  }
  if (strcasecmp(raw.scheme.c_str(), "Digest") != 0) return 0;
  const std::string* nonce = ParamOf(raw, "nonce");
  // A Digest answer hashes the nonce, so a challenge without one cannot be answered. A missing
  // realm just stays empty.
  if (nonce == nullptr) return 0;
  c.scheme = AuthChallenge::Scheme::Digest;
  c.nonce = *nonce;
  if (const std::string* realm = ParamOf(raw, "realm")) c.realm = *realm;
  if (const std::string* opaque = ParamOf(raw, "opaque")) c.opaque = *opaque;
  if (const std::string* stale = ParamOf(raw, "stale"))
    c.stale = strcasecmp(stale->c_str(), "true") == 0;
  // The camera's spelling is kept because Header sends it back; without the parameter the default
  // MD5 stands.
  if (const std::string* algorithm = ParamOf(raw, "algorithm")) c.algorithm = *algorithm;
  const std::string& a = c.algorithm;
  if (strcasecmp(a.c_str(), "MD5") == 0) {
  } else if (strcasecmp(a.c_str(), "MD5-sess") == 0) {
    c.sess = true;
  } else if (strcasecmp(a.c_str(), "SHA-256") == 0) {
    c.sha256 = true;
  } else if (strcasecmp(a.c_str(), "SHA-256-sess") == 0) {
    c.sha256 = c.sess = true;
  } else {
    return 0;
  }
  if (const std::string* qop = ParamOf(raw, "qop")) {
    c.qopAuth = HasListItem(*qop, "auth");
    // Plain auth is preferred, so "auth,auth-int" sets qopAuth alone and at most one of the two
    // flags is true.
    c.qopAuthInt = !c.qopAuth && HasListItem(*qop, "auth-int");
    // A qop that names neither kind is unusable, whereas no qop at all selects the older response
    // without a client nonce.
    if (!c.qopAuth && !c.qopAuthInt) return 0;
  }
  // The -sess algorithms need a client nonce, which only a qop answer carries.
  if (c.sess && !c.qopAuth && !c.qopAuthInt) return 0;
  *out = c;
  // Basic's 1, MD5's 2 and SHA-256's 3 are what ParseChallenges compares; a -sess variant ranks
  // with its base.
  return c.sha256 ? 3 : 2;
}

// GLib returns newly allocated lower-case hex, the form Digest hashes again in the next step, and
// it must be released with g_free.
std::string Hash(bool sha256, const std::string& text) {
  gchar* hex =
      g_compute_checksum_for_data(sha256 ? G_CHECKSUM_SHA256 : G_CHECKSUM_MD5,
                                  reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string RandomNonce() {
  std::random_device random;
  // Four 32-bit numbers at eight hex digits each make 32 characters, plus the terminating zero.
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
  return text;
}

std::string Base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

bool ParseChallenges(const std::vector<std::string>& values, AuthChallenge* out, std::string* why) {
  std::vector<RawChallenge> raws;
  size_t bytes = 0;
  for (const std::string& value : values) {
    // Summed over the values, so many short headers are bounded like one long one.
    bytes += value.size();
    if (bytes > kMaxChallengeBytes) {
      *why = "WWW-Authenticate longer than 8 KiB";
      return false;
    }
    // One unreadable value fails the whole answer, even when an earlier value held a usable
    // challenge.
    if (!ReadChallenges(value, &raws, why)) return false;
  }
  int best = 0;
  for (const RawChallenge& raw : raws) {
    AuthChallenge one;
    const int strength = Strength(raw, &one);
    // Strictly greater, so the first of equally strong challenges is kept and one of strength 0 is
    // not taken.
    if (strength > best) {
      best = strength;
      *out = one;
    }
  }
  if (best == 0) {
    *why = raws.empty() ? "a 401 without WWW-Authenticate"
                        : "a 401 asking for an authentication this program does not know";
    return false;
  }
  return true;
}

std::string DigestResponse(const AuthChallenge& c, const Credentials& credentials,
                           const std::string& method, const std::string& uri,
                           const std::string& cnonce, const std::string& nc) {
  std::string ha1 = Hash(c.sha256, credentials.user + ":" + c.realm + ":" + credentials.password);
  // The session form hashes the first result again with both nonces, so the cnonce here must be
  // the one sent in the header.
  if (c.sess) ha1 = Hash(c.sha256, ha1 + ":" + c.nonce + ":" + cnonce);
  // Our requests carry no body, so auth-int protects the empty one.
  const std::string a2 =
      c.qopAuthInt ? method + ":" + uri + ":" + Hash(c.sha256, "") : method + ":" + uri;
  const std::string ha2 = Hash(c.sha256, a2);
  // Without qop neither nc nor cnonce enters the hash, which is why Header passes empty texts for
  // them.
  if (!c.qopAuth && !c.qopAuthInt) return Hash(c.sha256, ha1 + ":" + c.nonce + ":" + ha2);
  const char* qop = c.qopAuth ? "auth" : "auth-int";
  return Hash(c.sha256, ha1 + ":" + c.nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

void Authorizer::Set(const AuthChallenge& challenge, const Credentials& credentials) {
  // Must be compared before m_challenge is overwritten. If a nonce used three times comes back,
  // the next request counts 00000004; a new nonce starts again at 00000001.
  const bool sameNonce =
      challenge.nonce == m_challenge.nonce && m_challenge.scheme == challenge.scheme;
  m_challenge = challenge;
  m_credentials = credentials;
  if (!sameNonce) m_count = 0;
  m_cnonce = RandomNonce();
}

// Each Digest call with qop uses up one nonce count, so call it once per request sent and do not
// reuse the result.
std::string Authorizer::Header(const std::string& method, const std::string& uri) {
  switch (m_challenge.scheme) {
    case AuthChallenge::Scheme::None: return "";
    case AuthChallenge::Scheme::Basic:
      return "Basic " + Base64(m_credentials.user + ":" + m_credentials.password);
    case AuthChallenge::Scheme::Digest: break;
  }
  const AuthChallenge& c = m_challenge;
  std::string header = "Digest username=" + Quoted(m_credentials.user) +
                       ", realm=" + Quoted(c.realm) + ", nonce=" + Quoted(c.nonce) +
                       ", uri=" + Quoted(uri);
  if (c.qopAuth || c.qopAuthInt) {
    char nc[9];
    // Counted up before printing, so the first use is 00000001. The same eight digits go into both
    // the hash and the header; the ninth byte is the terminating zero.
    std::snprintf(nc, sizeof nc, "%08x", ++m_count);
    header += ", response=" + Quoted(DigestResponse(c, m_credentials, method, uri, m_cnonce, nc));
    header += std::string(", qop=") + (c.qopAuth ? "auth" : "auth-int") + ", nc=" + nc +
              ", cnonce=" + Quoted(m_cnonce);
  } else {
    header += ", response=" + Quoted(DigestResponse(c, m_credentials, method, uri, "", ""));
  }
  // Sent without quotes, as are qop and nc. Strength let through only four known names, so the
  // text needs no escaping.
  header += ", algorithm=" + c.algorithm;
  if (!c.opaque.empty()) header += ", opaque=" + Quoted(c.opaque);
  return header;
}

}  // namespace talk
