// SPDX-License-Identifier: MIT
// After an exchange with credentials, no copy of the password or of its Base64 form
// stays in this process's memory: not in the engine's buffers, not in the HTTP
// service's header lines, not in libcurl's copies. The camera runs in a child process
// and answers 200 only when the Authorization line carried the credentials.
#include <gtest/gtest.h>

#include "http/HttpRequest.h"
#include "platform/wipe.h"
#include "tests/support/SecretScan.h"

namespace sonvelle::test {
namespace {

// "Heap-Scan-Pw-4711!" and the Base64 of "admin:" and it, masked (see SecretScan.h).
const std::vector<uint8_t> kMaskedPassword = {0x12, 0x3f, 0x3b, 0x2a, 0x77, 0x09, 0x39, 0x3b, 0x34,
                                              0x77, 0x0a, 0x2d, 0x77, 0x6e, 0x6d, 0x6b, 0x6b, 0x7b};
const std::vector<uint8_t> kMaskedBasic = {
    0x03, 0x0d, 0x08, 0x2e, 0x3b, 0x0d, 0x6e, 0x6c, 0x09, 0x1d, 0x0c, 0x32, 0x39, 0x19, 0x6b, 0x0e,
    0x03, 0x68, 0x1c, 0x2f, 0x16, 0x0c, 0x18, 0x69, 0x16, 0x0e, 0x0b, 0x69, 0x17, 0x0e, 0x1f, 0x32};

long CopiesLeft(std::string* where = nullptr) {
  long copies = 0;
  for (const auto* needle : {&kMaskedPassword, &kMaskedBasic})
    for (const bool utf16 : {false, true}) {
      if (where != nullptr)
        *where += std::string(needle == &kMaskedBasic ? "Base64" : "password") +
                  (utf16 ? " UTF-16" : " 8-bit") + ":\n";
      const long found = CountSecretInOwnMemory(*needle, utf16, where);
      if (found < 0) return -1;
      copies += found;
    }
  return copies;
}

TEST(EngineSecrets, CredentialsDoNotOutliveTheExchange) {
  if (!sonvelle::test::kOwnMemoryScannable)
    GTEST_SKIP() << "memory is not the program's own under a sanitizer";
  struct Case {
    const char* what;
    uint32_t timeLimitMs;  // a limit sends on a thread of its own
    const char* verb;
    std::string body;
  };
  const Case cases[] = {
      {"GET on the calling thread", http::kNoTimeLimit, "GET", ""},
      {"POST with a body on the send thread", 20000, "POST", "form=1"},
  };
  ChildHttpPeer camera(kMaskedBasic, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ASSERT_TRUE(camera.Started());
  ASSERT_EQ(CopiesLeft(), 0) << "the scan sees a copy before any exchange";
  for (const Case& c : cases) {
    {
      std::string plain = Unmasked(kMaskedPassword);
      QString password = QString::fromLatin1(plain.data(), static_cast<qsizetype>(plain.size()));
      WipeString(&plain);
      const QString user = QStringLiteral("admin");
      const QString verb = QString::fromLatin1(c.verb);
      const QString noHeaders;
      int32_t bodySize = 0;
      char* body = nullptr;
      const int32_t status = http::HttpRequest(
          &bodySize, &body, QStringLiteral("http://127.0.0.1:%1/login.cgi").arg(camera.Port()), 80,
          &verb, &noHeaders, &user, &password, reinterpret_cast<const uint8_t*>(c.body.data()),
          static_cast<uint32_t>(c.body.size()), c.timeLimitMs, nullptr, 0, 0, 0, nullptr);
      std::free(body);
      platform::Wipe(&password);
      EXPECT_EQ(status, 200) << c.what << ": the credentials did not reach the camera";
    }
    std::string where;
    EXPECT_EQ(CopiesLeft(&where), 0) << c.what << "\n" << where;
  }
}

}  // namespace
}  // namespace sonvelle::test
