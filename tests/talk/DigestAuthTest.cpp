// SPDX-License-Identifier: MIT
// Answering a camera's 401: which challenge is taken, and Digest responses checked against
// values computed apart from this code (RFC 7616's example, and Python's hashlib for a
// password holding ':', '@', '/', '%' and a space).
#include <gtest/gtest.h>

#include <string>

#include "talk/DigestAuth.h"

namespace {

// Each case's challenge goes through ParseChallenges and the result into DigestResponse, so a
// mismatch can come from either step. The client nonce and the count are handed in instead of
// being made on the spot, which is what gives a response with one fixed value to compare.
TEST(DigestAuth, ResponsesMatchIndependentlyComputedValues) {
  // The empty cnonce and nc in the last case go with a challenge that has no qop: that older form
  // hashes only the credentials, the nonce, and the method with the URI.
  struct Case {
    const char* name;
    const char* challenge;
    const char* user;
    const char* password;
    const char* method;
    const char* uri;
    const char* cnonce;
    const char* nc;
    const char* response;
  } const cases[] = {
      {"RFC 7616 MD5",
       "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
       "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
       "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"",
       "Mufasa", "Circle of Life", "GET", "/dir/index.html",
       "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "00000001",
       "8ca523f5e9506fed4657c9700eebdbec"},
      {"RFC 7616 SHA-256",
       "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=SHA-256, "
       "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\"",
       "Mufasa", "Circle of Life", "GET", "/dir/index.html",
       "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "00000001",
       "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
      {"odd password, qop=auth", "Digest realm=\"cam\", nonce=\"abc123\", qop=\"auth\"", "admin",
       "p:a@s/s% word", "DESCRIBE", "rtsp://127.0.0.1:8554/talk", "0a4f113b", "00000001",
       "e48ebeaa0818b14c82e8e80abcaeb609"},
      {"odd password, MD5-sess",
       "Digest realm=\"cam\", nonce=\"abc123\", qop=auth, algorithm=MD5-sess", "admin",
       "p:a@s/s% word", "SETUP", "rtsp://127.0.0.1:8554/talk/track2", "0a4f113b", "00000002",
       "c83e633dad494572a79fc58e43d3e646"},
      {"odd password, no qop (RFC 2069)", "Digest realm=\"cam\", nonce=\"abc123\"", "admin",
       "p:a@s/s% word", "DESCRIBE", "rtsp://127.0.0.1:8554/talk", "", "",
       "bdc5b637a5197ef23beb9ae55a7872d3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talk::AuthChallenge challenge;
    std::string why;
    // An assertion, not an expectation: with no parsed challenge there is nothing to hash, so the
    // test ends here and the later cases do not run.
    ASSERT_TRUE(talk::ParseChallenges({c.challenge}, &challenge, &why)) << why;
    // The method and the URI are part of the hash, so they must be the ones of the request being
    // sent. With MD5-sess the two nonces also enter the first hash, the one over the user, the
    // realm and the password.
    EXPECT_EQ(
        talk::DigestResponse(challenge, {c.user, c.password}, c.method, c.uri, c.cnonce, c.nc),
        c.response);
  }
}

// Every case is a list of header values from which ParseChallenges must take one challenge or
// refuse them all. One value can hold several challenges: the second case has MD5 and SHA-256 in a
// single string, and SHA-256 is taken although it comes last. An algorithm the parser cannot do,
// here SHA-512-256, falls back to the Basic offer beside it.
TEST(DigestAuth, TakesTheStrongestChallengeItCanAnswer) {
  using Scheme = talk::AuthChallenge::Scheme;
  // In rows with ok false only ok itself is compared, and in Basic rows the algorithm is not
  // looked at, so the values standing there are fillers.
  struct Case {
    std::vector<std::string> values;
    bool ok;
    Scheme scheme;
    const char* algorithm;
    bool stale;
    const char* opaque;
  } const cases[] = {
      {{"Basic realm=\"cam\"", "Digest realm=\"cam\", nonce=\"n\""},
       true,
       Scheme::Digest,
       "MD5",
       false,
       ""},
      {{"Digest realm=\"a\", nonce=\"n\", algorithm=MD5, Digest realm=\"a\", nonce=\"m\", "
        "algorithm=SHA-256"},
       true,
       Scheme::Digest,
       "SHA-256",
       false,
       ""},
      {{"Basic realm=\"cam\""}, true, Scheme::Basic, "MD5", false, ""},
      {{"Digest realm=\"c\\\"q\", nonce=\"n2\", stale=TRUE, opaque=\"o,p\""},
       true,
       Scheme::Digest,
       "MD5",
       true,
       "o,p"},
      {{"Digest realm=\"c\", nonce=\"n\", algorithm=SHA-512-256", "Basic realm=\"c\""},
       true,
       Scheme::Basic,
       "MD5",
       false,
       ""},
      {{"Digest realm=\"c\", nonce=\"n\", qop=\"auth-conf\""}, false, Scheme::None, "", false, ""},
      {{"Digest realm=\"c\", algorithm=MD5-sess, nonce=\"n\""}, false, Scheme::None, "", false, ""},
      {{"Digest realm=\"c\""}, false, Scheme::None, "", false, ""},
      {{"Negotiate abc=="}, false, Scheme::None, "", false, ""},
      {{"Digest realm=\"open"}, false, Scheme::None, "", false, ""},
      // A parameter that would break the request it is echoed into.
      {{"Digest realm=\"cam\", nonce=\"n\rInjected: yes\""}, false, Scheme::None, "", false, ""},
      {{"realm=x"}, false, Scheme::None, "", false, ""},
      {{}, false, Scheme::None, "", false, ""},
  };
  for (const Case& c : cases) {
    // The last case has no values, and front() on an empty vector is undefined, hence the name
    // given to it here.
    SCOPED_TRACE(c.values.empty() ? std::string("(none)") : c.values.front());
    // Made anew for each case, so that a stale flag or an opaque from an earlier row cannot make a
    // later one pass.
    talk::AuthChallenge challenge;
    std::string why;
    ASSERT_EQ(talk::ParseChallenges(c.values, &challenge, &why), c.ok) << why;
    // A refusal must come with a reason, and what the challenge then holds is left unchecked.
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(challenge.scheme, c.scheme);
    if (c.scheme == Scheme::Digest) {
      EXPECT_EQ(challenge.algorithm, c.algorithm);
    }
    // The one row that expects true spells it TRUE, so the comparison in the parser has to ignore
    // case.
    EXPECT_EQ(challenge.stale, c.stale);
    // The expected "o,p" shows that a comma inside quotes belongs to the value and does not end
    // the parameter.
    EXPECT_EQ(challenge.opaque, c.opaque);
  }
}

// One Authorizer is taken through three states in turn: no challenge, a Digest challenge used
// twice, then a Basic one that replaces it. The order of the calls matters, since the count
// depends on the calls before.
TEST(DigestAuth, HeaderCountsNonceUsesAndBasicEncodesThePasswordWhole) {
  talk::AuthChallenge challenge;
  std::string why;
  ASSERT_TRUE(talk::ParseChallenges({"Digest realm=\"cam\", nonce=\"abc123\", qop=\"auth\", "
                                     "opaque=\"op\""},
                                    &challenge, &why));
  talk::Authorizer authorizer;
  // Before Set there is nothing to answer, and an empty string stands for that.
  EXPECT_EQ(authorizer.Header("DESCRIBE", "rtsp://h/x"), "");
  // The quote in the user name has to be escaped inside the quoted parameter: ad"min is sent as
  // ad\"min.
  authorizer.Set(challenge, {"ad\"min", "p:a@s/s% word"});
  const std::string first = authorizer.Header("DESCRIBE", "rtsp://h/x");
  // The same nonce is used a second time, so the count goes from 00000001 to 00000002 even though
  // the method and the URI differ.
  const std::string second = authorizer.Header("SETUP", "rtsp://h/x/t");
  // Looked for one by one, so the order of the parameters is free. The algorithm is expected
  // although the challenge names none: MD5 is the default.
  for (const char* part :
       {"Digest username=\"ad\\\"min\"", "realm=\"cam\"", "nonce=\"abc123\"", "uri=\"rtsp://h/x\"",
        "qop=auth", "nc=00000001", "opaque=\"op\"", "algorithm=MD5"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
  }
  EXPECT_NE(second.find("nc=00000002"), std::string::npos) << second;
  EXPECT_EQ(first.find("p:a@s"), std::string::npos) << "the password itself is sent";

  // The challenge object still holds the Digest values, so parsing into it must replace the
  // scheme, or the header below would not be Basic.
  ASSERT_TRUE(talk::ParseChallenges({"Basic realm=\"cam\""}, &challenge, &why));
  authorizer.Set(challenge, {"admin", "p:a@s/s% word"});
  // base64 of "admin:p:a@s/s% word", by Python's base64 module.
  EXPECT_EQ(authorizer.Header("DESCRIBE", "rtsp://h/x"), "Basic YWRtaW46cDphQHMvcyUgd29yZA==");
}

}  // namespace
