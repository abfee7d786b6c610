// SPDX-License-Identifier: MIT
// SONVELLE_DISCOVERY_ADDRS as every part reads it: the list from its text, and set-but-empty
// confining as much as a list does.
#include "platform/discovery_addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace addrs = platform::discovery_addresses;

// Checks the address list first from plain text through Parse, then through the process
// environment with FromEnvironment and Lists. Results are turned back into dotted text here, so
// that order and content compare directly and failures are readable.
std::vector<std::string> Texts(const std::vector<in_addr>& list) {
  std::vector<std::string> texts;
  for (const in_addr& a : list) {
    char text[INET_ADDRSTRLEN] = {};
    texts.emplace_back(inet_ntop(AF_INET, &a, text, sizeof text));
  }
  return texts;
}

struct ListCase {
  const char* text;
  std::vector<std::string> expected;
};

TEST(DiscoveryAddressesTest, ParsesTheListTheSameForEveryReader) {
  // A bad entry is dropped without spoiling its neighbours, and a repeat keeps its first place:
  // .2,.1,.2 gives .2,.1. A semicolon does not separate, so that whole text is one bad entry, and
  // the short form 1.2.3 is not accepted.
  const ListCase cases[] = {
      {"127.0.0.1", {"127.0.0.1"}},
      {"127.0.0.1,127.0.0.2", {"127.0.0.1", "127.0.0.2"}},
      {" 127.0.0.1 ,\t127.0.0.2\n", {"127.0.0.1", "127.0.0.2"}},
      {"127.0.0.2,127.0.0.1,127.0.0.2", {"127.0.0.2", "127.0.0.1"}},
      {"camera,127.0.0.3,,300.1.1.1,127.0.0.4/8", {"127.0.0.3"}},
      {"127.0.0.1;127.0.0.2", {}},
      {"1.2.3", {}},
      {"", {}},
      {",", {}},
      {"::1,127.0.0.5", {"127.0.0.5"}},
  };
  for (const ListCase& c : cases) EXPECT_EQ(Texts(addrs::Parse(c.text)), c.expected) << c.text;
}

TEST(DiscoveryAddressesTest, SetEvenEmptyConfinesUnsetDoesNot) {
  const char* saved = std::getenv(addrs::kVariable);
  // Copied because later setenv calls may invalidate getenv's pointer; optional because unset and
  // empty must be restored differently.
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::unsetenv(addrs::kVariable);
  EXPECT_FALSE(addrs::FromEnvironment().has_value());
  ::setenv(addrs::kVariable, "", 1);
  ASSERT_TRUE(addrs::FromEnvironment().has_value());
  // Present but empty is a different answer from the nullopt of an unset variable.
  EXPECT_TRUE(addrs::FromEnvironment()->empty());
  ::setenv(addrs::kVariable, "127.0.0.9, nonsense", 1);
  ASSERT_TRUE(addrs::FromEnvironment().has_value());
  EXPECT_EQ(Texts(*addrs::FromEnvironment()), std::vector<std::string>{"127.0.0.9"});
  in_addr listed{}, other{};
  inet_pton(AF_INET, "127.0.0.9", &listed);
  inet_pton(AF_INET, "127.0.0.10", &other);
  EXPECT_TRUE(addrs::Lists(*addrs::FromEnvironment(), listed));
  EXPECT_FALSE(addrs::Lists(*addrs::FromEnvironment(), other));
  if (old) {
    ::setenv(addrs::kVariable, old->c_str(), 1);
  } else {
    ::unsetenv(addrs::kVariable);
  }
}

}  // namespace
