// SPDX-License-Identifier: MIT
// The login check against a real simulated camera, and against peers that refuse the
// connection or accept it and never answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "finder/PelqFinder.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/finder/RawUdpCamera.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/SecretScan.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

// A search that found exactly one camera and is kept for the login calls.
class FoundCamera {
 public:
  // Nothing is asserted here. If a step fails, or the search finds no camera or more than one, the
  // index stays -1, which is why the tests check Index() before they use it.
  explicit FoundCamera(uint16_t discoveryPort) {
    AimFinder(discoveryPort);
    const PelqWindow window = m_receiver.Window();
    PelqSetNotifyWindow(m_search, &window, 1174);
    PelqStartSearch(m_search, 1);
    m_receiver.WaitDone(5s);
    const auto cameras = m_receiver.Cameras();
    if (cameras.size() == 1)
      m_index = PelqGetCameraIndex(m_search, cameras[0].data() + PELQ_OFFSET_MAC);
  }
  // The body runs before the members are destroyed, so the search is gone while the receiver it
  // posts to still exists.
  ~FoundCamera() { PelqDestroySearch(m_search); }
  PelqHandle Search() const { return m_search; }
  int32_t Index() const { return m_index; }

 private:
  FinderReceiver m_receiver;
  // Declared after the receiver and created by its initializer, so both are ready when the
  // constructor's body starts the search.
  PelqHandle m_search = PelqCreateSearch(0);
  int32_t m_index = -1;
};

// The flags and environment set what the simulated camera expects, the user and password are what
// the finder presents, and accepted is the verdict that must follow.
struct LoginCase {
  const char* label;
  std::vector<std::string> simFlags;
  std::vector<std::string> simEnv;
  const char* user;
  const char* password;
  bool accepted;
};

// gtest finds this overload by the parameter's type and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const LoginCase& c, std::ostream* out) { *out << c.label; }

class FinderLogin : public testing::TestWithParam<LoginCase> {};

// The simulator's own request count is checked as well as the result, so a refusal must come from
// the camera's answer and not from a check that never contacted it.
TEST_P(FinderLogin, AnswersZeroOnlyWhenTheCameraAccepts) {
  const LoginCase& c = GetParam();
  CamSimProcess sim(c.simFlags, c.simEnv);
  ASSERT_TRUE(sim.Started()) << sim.Error();
  FoundCamera camera(sim.DiscoveryPort());
  ASSERT_GE(camera.Index(), 0);
  // Storing credentials succeeds even when they are wrong; only the check below finds out.
  EXPECT_EQ(PelqSetLogin(camera.Search(), camera.Index(), c.user, c.password), 0);
  const int32_t result = PelqCheckLogin(camera.Search(), camera.Index());
  if (c.accepted)
    EXPECT_EQ(result, 0);
  else
    EXPECT_NE(result, 0);
  EXPECT_EQ(sim.Status()["requests"].toObject()["login"].toInt(), 1)
      << "the check did not reach the camera once";
}

// The labels become part of the test names, where gtest allows no spaces. One password holds a
// byte above 0x7f and a colon: Basic credentials are split at the first colon, so a later one
// belongs to the password.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinderLogin,
    testing::Values(LoginCase{"FactoryDefault", {}, {}, "admin", "", true},
                    LoginCase{"NullPasswordIsEmpty", {}, {}, "admin", nullptr, true},
                    LoginCase{"WrongPassword", {}, {}, "admin", "x", false},
                    LoginCase{"WrongUser", {}, {}, "root", "", false},
                    LoginCase{"UserCaseMatters", {}, {}, "Admin", "", false},
                    LoginCase{"SpacesAreKept", {"--user", " admin "}, {}, " admin ", "", true},
                    LoginCase{"PasswordFromEnvironment",
                              {"--user", "op"},
                              {"SONVELLE_CAMSIM_PASSWORD=s3cr\xe9t:x"},
                              "op",
                              "s3cr\xe9t:x",
                              true},
                    LoginCase{"PasswordPrefixIsNotEnough",
                              {},
                              {"SONVELLE_CAMSIM_PASSWORD=secret"},
                              "admin",
                              "secre",
                              false}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.label); });

// The credentials change from none to wrong, to right and back to wrong. The last step shows that
// an earlier success is not remembered.
TEST(FinderLoginState, TheLastCredentialsCountAndNoneMeansRefused) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  FoundCamera camera(sim.DiscoveryPort());
  ASSERT_GE(camera.Index(), 0);
  EXPECT_NE(PelqCheckLogin(camera.Search(), camera.Index()), 0) << "checked without credentials";
  PelqSetLogin(camera.Search(), camera.Index(), "admin", "wrong");
  EXPECT_NE(PelqCheckLogin(camera.Search(), camera.Index()), 0);
  PelqSetLogin(camera.Search(), camera.Index(), "admin", "");
  EXPECT_EQ(PelqCheckLogin(camera.Search(), camera.Index()), 0);
  PelqSetLogin(camera.Search(), camera.Index(), "admin", "wrong");
  EXPECT_NE(PelqCheckLogin(camera.Search(), camera.Index()), 0);
}

// A TCP port on 127.0.0.1 that accepts connections (the kernel does, from the backlog)
// and never answers a byte.
class SilentPeer {
 public:
  // The port is left 0 in the address, so the kernel picks a free one and getsockname reads it
  // back. If any step fails, the port stays 0 and the caller can tell.
  SilentPeer() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_fd, 8) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~SilentPeer() { close(m_fd); }
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// The kernel completes the handshake, so connecting succeeds and the check is left waiting for an
// answer. This tests the limit on the answer, not a failed connection.
TEST(FinderLoginState, NoAnswerIsAFailureWithinTheLimit) {
  SilentPeer silent;
  ASSERT_NE(silent.Port(), 0);
  // The announcer only handles discovery; its reply names the silent peer's port as the camera's
  // HTTP port. The lambda holds a reference to the peer, which is declared first and so outlives
  // it.
  RawUdpCamera announcer(
      [&](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, silent.Port(), 1)}; });
  FoundCamera camera(announcer.Port());
  ASSERT_GE(camera.Index(), 0);
  PelqSetLogin(camera.Search(), camera.Index(), "admin", "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NE(PelqCheckLogin(camera.Search(), camera.Index()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "the check hung past its stated limit";
}

TEST(FinderLoginState, RefusedConnectionIsAFailure) {
  uint16_t closedPort = 0;
  {
    // The inner scope closes the listener while its number lives on in closedPort. Had the
    // listener failed, the port would be 0, the finder would drop the reply, and the index check
    // below would stop the test.
    SilentPeer gone;  // a port that was just free again
    closedPort = gone.Port();
  }
  RawUdpCamera announcer(
      [&](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, closedPort, 1)}; });
  FoundCamera camera(announcer.Port());
  ASSERT_GE(camera.Index(), 0);
  PelqSetLogin(camera.Search(), camera.Index(), "admin", "");
  EXPECT_NE(PelqCheckLogin(camera.Search(), camera.Index()), 0);
}

// "Heap-Scan-Pw-4711!" and the Base64 of "admin:" and it, masked (see SecretScan.h).
const std::vector<uint8_t> kMaskedPassword = {0x12, 0x3f, 0x3b, 0x2a, 0x77, 0x09, 0x39, 0x3b, 0x34,
                                              0x77, 0x0a, 0x2d, 0x77, 0x6e, 0x6d, 0x6b, 0x6b, 0x7b};
// "admin:" and the 18 password bytes make 24 bytes, which Base64 turns into 32 characters without
// padding. In plain form these constants would be found by the scan themselves.
const std::vector<uint8_t> kMaskedBasic = {
    0x03, 0x0d, 0x08, 0x2e, 0x3b, 0x0d, 0x6e, 0x6c, 0x09, 0x1d, 0x0c, 0x32, 0x39, 0x19, 0x6b, 0x0e,
    0x03, 0x68, 0x1c, 0x2f, 0x16, 0x0c, 0x18, 0x69, 0x16, 0x0e, 0x0b, 0x69, 0x17, 0x0e, 0x1f, 0x32};

// No copy of the password or of its Base64 form stays in this process's memory once
// the check has returned and the search is gone: libcurl's copies included.
TEST(FinderLoginState, CredentialsDoNotOutliveTheCheck) {
  if (!sonvelle::test::kOwnMemoryScannable)
    GTEST_SKIP() << "memory is not the program's own under a sanitizer";
  ChildHttpPeer camera(kMaskedBasic, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(camera.Started());
  RawUdpCamera announcer(
      [&](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, camera.Port(), 1)}; });
  // A count of zero beforehand means that a copy found at the end was left by the login check.
  ASSERT_EQ(CountSecretInOwnMemory(kMaskedBasic), 0) << "the scan sees a copy before the check";
  {
    // This scope destroys the search before the final scans, so the credentials it stored have to
    // be gone too.
    FoundCamera found(announcer.Port());
    ASSERT_GE(found.Index(), 0);
    std::string password = Unmasked(kMaskedPassword);
    PelqSetLogin(found.Search(), found.Index(), "admin", password.c_str());
    // The test's own copy must go, or the last scan would count it. Wiping it before the check
    // also shows that the search does not rely on the caller's buffer.
    WipeString(&password);
    EXPECT_EQ(PelqCheckLogin(found.Search(), found.Index()), 0);
    // The camera answers 200 only to a request that carried them.
  }
  // Both forms are scanned, since wiping the password would still leave the encoded header that
  // contains it.
  EXPECT_EQ(CountSecretInOwnMemory(kMaskedBasic), 0) << "Base64 credentials left in memory";
  EXPECT_EQ(CountSecretInOwnMemory(kMaskedPassword), 0) << "the password left in memory";
}

}  // namespace
}  // namespace sonvelle::test
