// SPDX-License-Identifier: MIT
// URL splitting: what a request is sent to, and which texts are refused.
#include <gtest/gtest.h>

#include "platform/inet.h"

namespace {

using platform::inet::CrackUrl;
using platform::inet::UrlParts;

// The object is the path with its query, as it goes into the request; the server is the host
// without its port.
struct SplitCase {
  const char* url;
  platform::inet::Scheme scheme;
  const char* server;
  const char* object;
  uint16_t port;
};

// Without a port in the text, http gives 80, https 443 and another scheme 0, while a written ":0"
// is kept as 0. The host is put in lower case, a fragment and outer blanks are dropped, and an
// inner blank becomes %20. Dot segments are resolved: "/a/./b/../c" becomes "/a/c", and "/a/b/.."
// keeps the slash of its folder, "/a/".
const SplitCase kSplits[] = {
    {"http://192.168.0.20:8080/music/music_list.cgi", platform::inet::SchemeHttp, "192.168.0.20",
     "/music/music_list.cgi", 8080},
    {"http://cam.local/music/play.cgi?name=03.mp3&x=1", platform::inet::SchemeHttp, "cam.local",
     "/music/play.cgi?name=03.mp3&x=1", 80},
    {"https://Cam.Example/a", platform::inet::SchemeHttps, "cam.example", "/a", 443},
    {"http://10.0.0.1", platform::inet::SchemeHttp, "10.0.0.1", "/", 80},
    {"http://10.0.0.1:0/x", platform::inet::SchemeHttp, "10.0.0.1", "/x", 0},
    {"http://10.0.0.1/a/./b/../c", platform::inet::SchemeHttp, "10.0.0.1", "/a/c", 80},
    {"http://10.0.0.1/a/b/..?q=1", platform::inet::SchemeHttp, "10.0.0.1", "/a/?q=1", 80},
    {"http://10.0.0.1/a b", platform::inet::SchemeHttp, "10.0.0.1", "/a%20b", 80},
    {"http://10.0.0.1/x#frag", platform::inet::SchemeHttp, "10.0.0.1", "/x", 80},
    {"  http://10.0.0.1/x  ", platform::inet::SchemeHttp, "10.0.0.1", "/x", 80},
    {"ftp://10.0.0.1/x", platform::inet::SchemeOther, "10.0.0.1", "/x", 0},
    {"ftp://10.0.0.1:2121/x", platform::inet::SchemeOther, "10.0.0.1", "/x", 2121},
};

TEST(CrackUrl, SplitsIntoSchemeServerObjectAndPort) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.url);
    UrlParts parts;
    // A refusal ends the whole test here, as there would be no parts to compare.
    ASSERT_TRUE(CrackUrl(QString::fromUtf8(c.url), &parts));
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.server.toStdString(), c.server);
    EXPECT_EQ(parts.object.toStdString(), c.object);
    EXPECT_EQ(parts.port, c.port);
  }
}

TEST(CrackUrl, RefusesTextsWithoutAUsableHost) {
  // Each text lacks a usable host or, like port 99999, which is above 65535, breaks another part.
  // The file URL is well formed but has an empty host.
  const char* refused[] = {
      "",
      "not a url",
      "/music/list.cgi",
      "http://",
      "http:///x",
      "http://:80/x",
      "http://10.0.0.1:99999/x",
      "http://exa mple.com/",
      "file:///etc/passwd",
      "mailto:someone",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    UrlParts parts;
    // The marker shows that a refused text leaves the caller's server name as it was.
    parts.server = QStringLiteral("untouched");
    EXPECT_FALSE(CrackUrl(QString::fromUtf8(url), &parts));
    EXPECT_EQ(platform::inet::LastError(), platform::inet::ErrorInvalidUrl);
    EXPECT_EQ(parts.server, QStringLiteral("untouched"));
  }
}

}  // namespace
