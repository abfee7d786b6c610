// SPDX-License-Identifier: MIT
// Reading a target, the addresses a range stands for, and the list forms.
#include "finder/SearchTargets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelq {
namespace {

// Checks target handling as pure computation, with no socket opened: one text to a range, ranges
// to a list of addresses, and separated lists to ranges. The first two run from tables whose rows
// carry their expected result. Ranges and Texts convert between readable strings and the types
// under test, so the expansion tests rely on ParseTarget, which the first table covers by itself.
struct ParseCase {
  const char* text;
  TargetError error;
  const char* canonical;  // when valid
  size_t addresses;       // when valid
};

TEST(SearchTargets, ParseTable) {
  const ParseCase cases[] = {
      {"192.168.7.20", TargetError::kNone, "192.168.7.20", 1},
      {"192.168.7.20/32", TargetError::kNone, "192.168.7.20", 1},
      {"192.168.7.20/31", TargetError::kNone, "192.168.7.20/31", 2},
      {"192.168.7.21/31", TargetError::kNone, "192.168.7.20/31", 2},
      {"192.168.7.0/30", TargetError::kNone, "192.168.7.0/30", 2},
      {"192.168.7.77/24", TargetError::kNone, "192.168.7.0/24", 254},
      {"10.1.0.0/22", TargetError::kNone, "10.1.0.0/22", 1022},
      {"10.1.3.255/22", TargetError::kNone, "10.1.0.0/22", 1022},
      {"127.0.0.2", TargetError::kNone, "127.0.0.2", 1},
      {"10.1.0.0/21", TargetError::kRangeTooLarge, "", 0},
      {"10.0.0.0/8", TargetError::kRangeTooLarge, "", 0},
      {"10.0.0.0/0", TargetError::kRangeTooLarge, "", 0},
      {"10.0.0.0/33", TargetError::kBadPrefix, "", 0},
      {"10.0.0.0/", TargetError::kBadPrefix, "", 0},
      {"10.0.0.0/024", TargetError::kBadPrefix, "", 0},
      {"10.0.0.0/2x", TargetError::kBadPrefix, "", 0},
      {"10.0.0.0/-24", TargetError::kBadPrefix, "", 0},
      {"10.0.0.0/24/24", TargetError::kBadPrefix, "", 0},
      {"", TargetError::kNotAnAddress, "", 0},
      {"/24", TargetError::kNotAnAddress, "", 0},
      {"camera.local", TargetError::kNotAnAddress, "", 0},
      {"10.0.0", TargetError::kNotAnAddress, "", 0},
      {"10.0.0.256", TargetError::kNotAnAddress, "", 0},
      {"010.0.0.1", TargetError::kNotAnAddress, "", 0},
      {" 10.0.0.1", TargetError::kNotAnAddress, "", 0},
      {"10.0.0.1 ", TargetError::kNotAnAddress, "", 0},
      {"::1", TargetError::kNotAnAddress, "", 0},
      {"0.0.0.0", TargetError::kNotUnicast, "", 0},
      {"0.1.2.3", TargetError::kNotUnicast, "", 0},
      {"224.0.0.1", TargetError::kNotUnicast, "", 0},
      {"239.255.255.250", TargetError::kNotUnicast, "", 0},
      {"240.0.0.1", TargetError::kNotUnicast, "", 0},
      {"255.255.255.255", TargetError::kNotUnicast, "", 0},
      {"223.255.252.0/22", TargetError::kNone, "223.255.252.0/22", 1022},
  };
  for (const ParseCase& c : cases) {
    // An arbitrary starting value, so that a refused parse that still wrote to the range would
    // show.
    TargetRange range{123, 7};
    EXPECT_EQ(ParseTarget(c.text, &range), c.error) << "'" << c.text << "'";
    if (c.error != TargetError::kNone) {
      EXPECT_EQ(range, (TargetRange{123, 7}))
          << "a refused text leaves the range alone: " << c.text;
      EXPECT_FALSE(TargetErrorText(c.error).empty());
      // A refused row has no canonical text or count to compare.
      continue;
    }
    EXPECT_EQ(TargetText(range), c.canonical) << c.text;
    EXPECT_EQ(TargetAddressCount(range), c.addresses) << c.text;
  }
}

// Turns addresses into dotted text, so a failed comparison prints something readable.
std::vector<std::string> Texts(const std::vector<in_addr>& addresses) {
  std::vector<std::string> texts;
  for (const in_addr& a : addresses) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    texts.push_back(text);
  }
  return texts;
}

std::vector<TargetRange> Ranges(const std::vector<std::string>& texts) {
  std::vector<TargetRange> ranges;
  for (const std::string& t : texts) {
    TargetRange r;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. A bad text fails the test, but its range is still appended.
    EXPECT_EQ(ParseTarget(t, &r), TargetError::kNone) << t;
    ranges.push_back(r);
  }
  return ranges;
}

// One expansion: the ranges, the cap on addresses and the loopback filter go in; the list, its
// length and the returned flag are expected back.
struct ExpandCase {
  const char* label;
  std::vector<std::string> targets;
  size_t limit;
  bool loopbackOnly;
  std::vector<std::string> expected;  // whole list, or first and last when long
  size_t count;
  bool complete;
};

TEST(SearchTargets, ExpandTable) {
  const ExpandCase cases[] = {
      {"one address", {"10.0.0.5"}, 4096, false, {"10.0.0.5"}, 1, true},
      {"a /32 is that address", {"10.0.0.5/32"}, 4096, false, {"10.0.0.5"}, 1, true},
      {"a /31 keeps both", {"10.0.0.6/31"}, 4096, false, {"10.0.0.6", "10.0.0.7"}, 2, true},
      {"a /30 skips network and broadcast",
       {"10.0.0.0/30"},
       4096,
       false,
       {"10.0.0.1", "10.0.0.2"},
       2,
       true},
      {"a /24", {"10.0.0.0/24"}, 4096, false, {"10.0.0.1", "10.0.0.254"}, 254, true},
      {"a /22", {"10.0.4.0/22"}, 4096, false, {"10.0.4.1", "10.0.7.254"}, 1022, true},
      {"repeats once",
       {"10.0.0.1", "10.0.0.0/30", "10.0.0.2"},
       4096,
       false,
       {"10.0.0.1", "10.0.0.2"},
       2,
       true},
      {"limit cuts", {"10.0.0.0/24"}, 10, false, {"10.0.0.1", "10.0.0.10"}, 10, false},
      {"limit exactly met", {"10.0.0.0/30"}, 2, false, {"10.0.0.1", "10.0.0.2"}, 2, true},
      {"loopback only keeps loopback",
       {"10.0.0.1", "127.0.0.0/30", "192.168.1.9"},
       4096,
       true,
       {"127.0.0.1", "127.0.0.2"},
       2,
       true},
      {"loopback only, none", {"10.0.0.0/24"}, 4096, true, {}, 0, true},
  };
  for (const ExpandCase& c : cases) {
    std::vector<in_addr> out;
    EXPECT_EQ(ExpandTargets(Ranges(c.targets), c.limit, c.loopbackOnly, &out), c.complete)
        << c.label;
    const std::vector<std::string> texts = Texts(out);
    // ASSERT, because front() and back() below must not be called on a list that came out empty.
    ASSERT_EQ(texts.size(), c.count) << c.label;
    // Equal sizes mean that the row spells out its whole list. The /24 row has a count of 254 but
    // two texts, so just its ends are compared.
    if (c.count == c.expected.size()) {
      EXPECT_EQ(texts, c.expected) << c.label;
    } else {
      EXPECT_EQ(texts.front(), c.expected.front()) << c.label;
      EXPECT_EQ(texts.back(), c.expected.back()) << c.label;
    }
  }
}

TEST(SearchTargets, ExpandedRangeIsEveryHostOnce) {
  std::vector<in_addr> out;
  ASSERT_TRUE(ExpandTargets(Ranges({"172.16.8.0/22"}), 4096, false, &out));
  ASSERT_EQ(out.size(), 1022u);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(ntohl(out[i].s_addr), 0xAC100800u + 1 + i);
}

TEST(SearchTargets, ListFormsSplitAndParse) {
  // Commas, spaces, tabs and both line-end characters separate entries, and a run of them yields
  // no empty ones.
  EXPECT_EQ(SplitTargetList(" 10.0.0.1,10.0.0.2\n\n10.0.0.0/30\r\n\t, "),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.0/30"}));
  EXPECT_TRUE(SplitTargetList("").empty());
  std::vector<TargetRange> ranges;
  EXPECT_TRUE(ParseTargetList("10.0.0.1\n10.0.0.0/30", &ranges));
  EXPECT_EQ(ranges.size(), 2u);
  ranges.clear();
  // False reports that something was refused, but the good entries around it are kept.
  // PelqAddSearchTargets is stricter and refuses such a list whole.
  EXPECT_FALSE(ParseTargetList("10.0.0.1,nonsense,10.0.0.0/8,10.0.0.9", &ranges));
  EXPECT_EQ(ranges, Ranges({"10.0.0.1", "10.0.0.9"})) << "the valid entries are still taken";
}

}  // namespace
}  // namespace pelq
