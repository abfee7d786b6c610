// SPDX-License-Identifier: MIT
// A camera's WWW-Authenticate values (one per input line): a challenge taken is answered
// with a header of its scheme that never holds the password nor a control character, and a
// refusal says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "talk/DigestAuth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> values;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    values.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  talk::AuthChallenge challenge;
  std::string why;
  if (!talk::ParseChallenges(values, &challenge, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  const talk::Credentials credentials{"admin", "Pw:@/% 9q"};
  talk::Authorizer authorizer;
  authorizer.Set(challenge, credentials);
  const std::string header = authorizer.Header("DESCRIBE", "rtsp://127.0.0.1/talk");
  const bool digest = challenge.scheme == talk::AuthChallenge::Scheme::Digest;
  if (header.rfind(digest ? "Digest " : "Basic ", 0) != 0) std::abort();
  // (unless the camera echoed it in a parameter of its own)
  if (digest && header.find("Pw:@/% 9q") != std::string::npos &&
      text.find("Pw:@/% 9q") == std::string::npos) {
    std::abort();
  }
  // Nothing of the camera's breaks the request the header goes into.
  for (const char c : header) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) std::abort();
  }
  return 0;
}
