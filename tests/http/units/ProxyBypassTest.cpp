// SPDX-License-Identifier: MIT
// The proxy bypass decision: the wildcard matcher, the list split, the subnet
// test and the decision with the machine's own adapters.
#include <gtest/gtest.h>

#include "http/ProxyBypass.h"

using namespace http;

namespace {

// A documentation-only network that no test machine sits on.
const QString kFarHost = QStringLiteral("203.0.113.77");

// Pins the bypass decision in parts: the wildcard matcher, the comparison under a mask, and
// ShouldBypassProxy, which joins a semicolon-separated list with the machine's own subnets. The
// matcher answers 0 for a match and -1 otherwise, while the subnet and bypass calls answer 1 for
// yes and 0 for no, so the conventions must not be mixed. The list and loopback tests depend on
// the adapters of the machine they run on; the two others work on text alone.
TEST(ProxyBypassTest, PatternMatching) {
  struct Case {
    const char* pattern;
    const char* host;
    int32_t expected;
  };
  // The results agree with a search that is free at the head, bound at the tail and takes the
  // first hit without trying a later one. "cam" is found at the end of "mycam", but "abc" is found
  // at the start of "abcabc" and leaves text over, so it fails. Case and blanks count.
  const Case cases[] = {
      {"192.168.*", "192.168.0.20", 0},
      {"192.168.*", "10.192.168.1", 0},
      {"*.local", "cam.local", 0},
      {"*.local", "cam.local.net", -1},
      {"cam", "mycam", 0},
      {"cam", "camera", -1},
      {"abc", "abcabc", -1},
      {"a*c", "abcxc", -1},
      {"a*c", "abc", 0},
      {"*", "", 0},
      {"*", "anything.example", 0},
      {"***", "x", 0},
      {"a**c", "abc", 0},
      {"HOST", "host", -1},
      {"cam ", "cam", -1},
      {"10.0.*.5", "10.0.77.5", 0},
      {"10.0.*.5", "10.0.77.50", -1},
      {"", "", 0},
      {"", "x", -1},
      {"x", "", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchBypassPattern(QString::fromLatin1(c.pattern), QString::fromLatin1(c.host)),
              c.expected)
        << '"' << c.pattern << "\" against \"" << c.host << '"';
  }
}

TEST(ProxyBypassTest, ListSplitAndOrder) {
  // A host on a local subnet bypasses the proxy whatever the list says, so on such a machine the
  // rows expecting 0 would fail without saying anything about the list.
  ASSERT_EQ(IsOnLocalSubnet(kFarHost), 0) << "the test machine sits on 203.0.113.0/24";
  struct Case {
    const char* list;  // null: absent
    int32_t expected;
  };
  const Case cases[] = {
      {nullptr, 0},        {"", 0},
      {";;;", 0},          {";;10.*;;203.0.113.*;", 1},
      {"203.0.113.77", 1}, {" 203.0.113.77", 0},  // blanks are not trimmed
      {"10.*;192.*", 0},   {"*", 1},
      {"nomatch;*.77", 1},
  };
  for (const Case& c : cases) {
    const QString list = c.list ? QString::fromLatin1(c.list) : QString();
    EXPECT_EQ(ShouldBypassProxy(kFarHost, c.list ? &list : nullptr), c.expected)
        << (c.list ? c.list : "(absent)");
  }
}

TEST(ProxyBypassTest, SameSubnet) {
  struct Case {
    const char* address;
    const char* mask;
    const char* host;
    int32_t expected;
  };
  const Case cases[] = {
      {"192.168.0.1", "255.255.255.0", "192.168.0.200", 1},
      {"192.168.0.1", "255.255.255.0", "192.168.1.200", 0},
      {"10.1.2.3", "255.0.0.0", "10.200.200.200", 1},
      {"10.1.2.3", "255.0.0.0", "11.1.2.3", 0},
      {"10.0.1.0", "255.255.255.0", "10..0.1", 1},  // empty part skipped: 10, 0, 1
      {"10.0.0.1", "255.255.255.0", "10..0.1", 0},
      {"10.0.0.300", "255.255.255.65535", "10.0.0.300", 1},
      {"10.0.0.300", "255.255.255.65535", "10.0.0.44", 0},  // 300 stays 300
      {"10.0.0.300", "255.255.255.255", "10.0.0.44", 1},    // 300 AND 255 is 44
      {"10.0.0.1", "255.255.255.0", " 10.+0.0x9.77", 1},    // blank, sign, digits up to the x
      {"10.0.0.1", "255.255.255.0", "ten.0.0.1", 0},
      {"0.0.0.1", "255.255.255.0", "ten.0.0.1", 1},  // no digits reads 0
      {"192.168.0.1", "0.0.0.0", "8.8.8.8", 1},
      {"127.0.0.1", "255.0.0.0", "127.9.9.9", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSameSubnet(QString::fromLatin1(c.address), QString::fromLatin1(c.mask),
                           QString::fromLatin1(c.host)),
              c.expected)
        << c.address << "/" << c.mask << " host " << c.host;
  }
}

TEST(ProxyBypassTest, LoopbackIsOnTheSubnetOfTheLoopbackAdapter) {
  EXPECT_EQ(IsOnLocalSubnet(QStringLiteral("127.0.0.1")), 1);
  EXPECT_EQ(IsOnLocalSubnet(QStringLiteral("127.200.3.4")), 1);
  const QString empty;
  const QString unrelated = QStringLiteral("10.*");
  // The list can add hosts to the bypass but not take a local one out: absent, empty and unrelated
  // lists give the same answer.
  EXPECT_EQ(ShouldBypassProxy(QStringLiteral("127.0.0.1"), nullptr), 1);
  EXPECT_EQ(ShouldBypassProxy(QStringLiteral("127.0.0.1"), &empty), 1);
  EXPECT_EQ(ShouldBypassProxy(QStringLiteral("127.0.0.1"), &unrelated), 1);
}

}  // namespace
