// SPDX-License-Identifier: MIT
// Reading what a user gives for a stream camera: its URL and its credentials.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "talk/RtspUrl.h"
#include "talk/TalkCredentials.h"

namespace {

// The rows come in two kinds: an accepted URL is compared by host, port and path, while a refused
// one needs only whyPart to occur somewhere in the reason.
struct UrlCase {
  const char* text;
  bool ok;
  const char* host;
  int port;
  const char* path;
  const char* whyPart;  // for a refusal
};

TEST(RtspUrl, ReadsHostPortAndPathOrRefusesWithWhy) {
  // A missing port means 554 and a missing path means "/". An IPv6 host loses its brackets but
  // keeps its zone, as in "fe80::1%eth0". A user name or password in the URL is refused with a
  // pointer to the credentials file, even when the password itself contains '@'.
  const UrlCase cases[] = {
      {"rtsp://192.0.2.7/onvif/talk", true, "192.0.2.7", 554, "/onvif/talk", ""},
      {"rtsp://cam-3.local:8554/a?b=1", true, "cam-3.local", 8554, "/a?b=1", ""},
      {"RTSP://cam", true, "cam", 554, "/", ""},
      {"rtsp://[fe80::1%eth0]:10554/x", true, "fe80::1%eth0", 10554, "/x", ""},
      {"rtsp://[2001:db8::5]/", true, "2001:db8::5", 554, "/", ""},
      {"rtsp://admin:s3cr@t@cam/x", false, "", 0, "", "credentials file"},
      {"rtsp://admin@cam/x", false, "", 0, "", "credentials file"},
      {"http://cam/x", false, "", 0, "", "rtsp://"},
      {"rtsp:///x", false, "", 0, "", "no host"},
      {"rtsp://cam:0/x", false, "", 0, "", "port"},
      {"rtsp://cam:65536/x", false, "", 0, "", "port"},
      {"rtsp://cam:/x", false, "", 0, "", "port"},
      {"rtsp://cam:55a/x", false, "", 0, "", "port"},
      {"rtsp://[2001:db8::5/x", false, "", 0, "", "']'"},
      {"rtsp://[2001:db8::5]x/", false, "", 0, "", "after its IPv6"},
      {"rtsp://cam/a b", false, "", 0, "", "space"},
      {"rtsp://cam/a\r\nX: y", false, "", 0, "", "control"},
      {"rtsp://ca$m/", false, "", 0, "", "host"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.text);
    talk::RtspUrl url;
    std::string why;
    ASSERT_EQ(talk::ParseRtspUrl(c.text, &url, &why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(url.host, c.host);
      EXPECT_EQ(url.port, c.port);
      EXPECT_EQ(url.path, c.path);
      EXPECT_EQ(url.request, c.text);
    } else {
      EXPECT_NE(why.find(c.whyPart), std::string::npos) << why;
      // The reason may be shown or logged, so it must not repeat the password from the URL.
      EXPECT_EQ(why.find("s3cr"), std::string::npos) << "a refusal quotes the password";
    }
  }
}

class CredentialsFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes, mode_t mode) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    // Sets the mode in a separate step because the mode of a newly created file is cut down by the
    // process's umask.
    chmod(path_.c_str(), mode);
    return path_;
  }
  // Runs even when an ASSERT ended the test early. For a test that wrote no file, unlink just
  // fails and the result is ignored.
  void TearDown() override { unlink(path_.c_str()); }
  // The process id keeps test processes that run at the same time from using each other's file.
  std::string path_ =
      std::string(::testing::TempDir()) + "talk-credentials-" + std::to_string(getpid());
};

// Only the first colon splits, so "admin:pa:ss@/% word" gives the password "pa:ss@/% word". One
// line end, LF or CRLF, is dropped. An empty password is accepted but an empty user is not, and
// neither is a second line. Read permission for the group (0640) or for others (0604) is refused
// with the mode named.
TEST_F(CredentialsFile, SplitsAtTheFirstColonAndRefusesLooseModes) {
  struct Case {
    const char* bytes;
    mode_t mode;
    bool ok;
    const char* user;
    const char* password;
    const char* whyPart;
  } const cases[] = {
      {"admin:pa:ss@/% word\n", 0600, true, "admin", "pa:ss@/% word", ""},
      {"admin:pw\r\n", 0400, true, "admin", "pw", ""},
      {"admin:", 0600, true, "admin", "", ""},
      {"admin:pw", 0640, false, "", "", "mode 0640"},
      {"admin:pw", 0604, false, "", "", "mode 0604"},
      {"adminpw\n", 0600, false, "", "", "one line USER:PASSWORD"},
      {":pw\n", 0600, false, "", "", "one line USER:PASSWORD"},
      {"admin:pw\nsecond:line\n", 0600, false, "", "", "one line USER:PASSWORD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string file = Write(c.bytes, c.mode);
    talk::Credentials got;
    std::string why;
    ASSERT_EQ(talk::ReadTalkCredentialsFile(file, &got, &why), c.ok) << why;
    if (c.ok) {
      EXPECT_EQ(got.user, c.user);
      EXPECT_EQ(got.password, c.password);
    } else {
      EXPECT_NE(why.find(c.whyPart), std::string::npos) << why;
      // As with URLs, a refusal may describe the file's problem but not show what is in it.
      EXPECT_EQ(why.find("pw"), std::string::npos) << "a refusal quotes the content";
    }
  }
}

TEST_F(CredentialsFile, MissingFileIsNamedAndEnvironmentIsTheFallback) {
  talk::Credentials got;
  std::string why;
  // The name with "-absent" is not created by the fixture, and the reason must contain the full
  // path so that a user can see which file was looked for.
  EXPECT_FALSE(talk::ReadTalkCredentialsFile(path_ + "-absent", &got, &why));
  EXPECT_NE(why.find(path_ + "-absent"), std::string::npos) << why;

  setenv(talk::kRtspUserVariable, "op", 1);
  setenv(talk::kRtspPasswordVariable, "a:b c", 1);
  // An empty file path makes the loader take both values from the environment. The password is
  // used whole, with its colon, since user and password have separate variables here.
  ASSERT_TRUE(talk::LoadTalkCredentials("", &got, &why));
  EXPECT_EQ(got.user, "op");
  EXPECT_EQ(got.password, "a:b c");
  // The environment belongs to the whole process, so the variables are removed before the next
  // check and for the tests that follow.
  unsetenv(talk::kRtspUserVariable);
  unsetenv(talk::kRtspPasswordVariable);
  // No file and no variables is not an error: the load succeeds with empty credentials. `got`
  // still held "op" from the load before, so this also shows that old values are cleared.
  ASSERT_TRUE(talk::LoadTalkCredentials("", &got, &why));
  EXPECT_TRUE(got.Empty());
}

}  // namespace
