// SPDX-License-Identifier: MIT
// Replies are hostile input: a hand-driven camera answers the probe with malformed,
// oversized, stale and flooding datagrams, and the search keeps only what is sound.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/finder/RawUdpCamera.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

// Each bad reply is given its own last MAC octet, so the set of octets that reached the receiver
// tells which of them were accepted.
std::set<uint8_t> MacLastOctets(const std::vector<CameraBytes>& cameras) {
  std::set<uint8_t> octets;
  for (const CameraBytes& record : cameras) octets.insert(record[PELQ_OFFSET_MAC + 5]);
  return octets;
}

// The camera must already be started, because its port is what the finder is aimed at. The wait is
// an EXPECT, so a search that does not end fails the test but still returns what had arrived. The
// search stays with the caller, who can go on reading indices and records through its handle.
std::vector<CameraBytes> RunAgainst(RawUdpCamera& camera, FinderReceiver& receiver,
                                    Search& search) {
  AimFinder(camera.Port());
  search.Start(receiver);
  EXPECT_TRUE(receiver.WaitDone(5s)) << "the search did not end";
  return receiver.Cameras();
}

// The camera records the probes and answers none of them, so this looks only at what the finder
// sends.
TEST(FinderProbe, HasTheDocumentedBytes) {
  RawUdpCamera camera([](uint32_t) { return std::vector<Bytes>{}; });
  ASSERT_TRUE(camera.Started());
  FinderReceiver receiver;
  Search search;
  RunAgainst(camera, receiver, search);
  const auto probes = camera.Probes();
  // front() and back() below need at least one probe.
  ASSERT_GE(probes.size(), 1u);
  for (const Bytes& probe : probes) {
    // Eight fixed bytes and four of nonce make 12. The fixed part is compared here, and bytes 8 to
    // 11 are compared between the first and the last probe below.
    ASSERT_EQ(probe.size(), 12u);
    EXPECT_EQ(Bytes(probe.begin(), probe.begin() + 8), (Bytes{'S', 'V', 'D', 'P', 1, 1, 0, 0}));
  }
  // A repeated probe carries the same nonce, so late answers to the first still count.
  EXPECT_EQ(Bytes(probes.front().begin() + 8, probes.front().end()),
            Bytes(probes.back().begin() + 8, probes.back().end()));
}

// One malformed datagram: why is printed when the search wrongly accepts it, and make builds it
// from the nonce of the probe being answered and the MAC octet that identifies it.
struct BadReply {
  const char* why;
  std::function<Bytes(uint32_t nonce, uint8_t macLast)> make;
};

// The fields go out as a list of type and text pairs, so a caller can repeat a type or choose a
// text that is too long.
Bytes WithFields(uint32_t nonce, uint8_t macLast,
                 const std::vector<std::pair<uint8_t, std::string>>& fields, uint16_t port = 8080) {
  const uint8_t mac[6] = {0x02, 0xAA, 0, 0, 0, macLast};
  return ReplyBytes(nonce, port, mac, fields);
}

// Apart from the empty one, each entry is a reply with one thing wrong, so an accepted entry
// points at the check that let it through. The table is static: the reference stays valid, and an
// entry's position, which decides its MAC octet, never changes.
const std::vector<BadReply>& BadReplies() {
  static const std::vector<BadReply> table = {
      {"empty", [](uint32_t, uint8_t) { return Bytes{}; }},
      {"header only",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b.resize(12);
         return b;
       }},
      {"one byte short of the fixed part",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         // The fixed part of a reply is 20 bytes, so 19 is the longest reply that is still too
         // short.
         b.resize(19);
         return b;
       }},
      {"wrong magic",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b[0] = 'X';
         return b;
       }},
      {"later version",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b[4] = 2;
         return b;
       }},
      {"version 0",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b[4] = 0;
         return b;
       }},
      {"a probe, not a reply",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         // The probe itself carries 1 in this byte, so this datagram claims to be a probe although
         // the rest of it is a reply.
         b[5] = 1;
         return b;
       }},
      {"stale nonce", [](uint32_t n, uint8_t m) { return GoodReply(n + 1, 8080, m); }},
      {"HTTP port 0", [](uint32_t n, uint8_t m) { return GoodReply(n, 0, m); }},
      {"field length past the end",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b.push_back(1);
         // The field claims 40 bytes of text and only one follows. Trusting the length would read
         // 39 bytes past the datagram's end.
         b.push_back(40);
         b.push_back('x');
         return b;
       }},
      {"field type without length",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         b.push_back(1);
         return b;
       }},
      {"name of 64 bytes",
       [](uint32_t n, uint8_t m) {
         // 64 characters and a NUL need 65 bytes, one more than the name's room. The same holds
         // for the vendor, model and firmware entries below. The sound reply in the test uses
         // texts one byte shorter, which pins each limit from both sides.
         return WithFields(n, m, {{1, std::string(64, 'n')}, {2, "Qelvix"}, {3, "QVM-445T"}});
       }},
      {"vendor of 128 bytes",
       [](uint32_t n, uint8_t m) {
         return WithFields(n, m, {{2, std::string(128, 'v')}, {3, "QVM-445T"}});
       }},
      {"model of 32 bytes",
       [](uint32_t n, uint8_t m) {
         return WithFields(n, m, {{2, "Qelvix"}, {3, std::string(32, 'm')}});
       }},
      {"firmware of 58 bytes",
       [](uint32_t n, uint8_t m) {
         return WithFields(n, m, {{2, "Qelvix"}, {4, std::string(58, 'f')}});
       }},
      {"NUL inside the vendor",
       [](uint32_t n, uint8_t m) {
         // The explicit length 11 counts 6 characters, the NUL and 4 more. Without it the string
         // would end at the NUL and the reply would be a valid one.
         return WithFields(n, m, {{2, std::string("Qelvix\0Evil", 11)}, {3, "QVM-445T"}});
       }},
      {"model given twice",
       [](uint32_t n, uint8_t m) {
         return WithFields(n, m, {{2, "Qelvix"}, {3, "QVM-445T"}, {3, "QVM-410T"}});
       }},
      {"longer than a datagram may be",
       [](uint32_t n, uint8_t m) {
         Bytes b = GoodReply(n, 8080, m);
         // Each round adds a complete field of 202 bytes with an unknown type, which is harmless
         // in itself. Only the total size is wrong: the loop ends with the first size above 1024.
         while (b.size() <= 1024) {
           b.push_back(200);
           b.push_back(200);
           b.insert(b.end(), 200, 'u');
         }
         return b;
       }},
  };
  return table;
}

// Bad and sound replies answer the same probe, the bad ones first, so a malformed datagram must
// neither become a camera nor keep the later ones from being read.
TEST(FinderHostileReplies, OnlySoundRepliesBecomeCameras) {
  const auto& bad = BadReplies();
  RawUdpCamera camera([&](uint32_t nonce) {
    std::vector<Bytes> out;
    // The 18 entries get the octets 100 to 117, which cannot be mistaken for the sound cameras 1
    // and 2.
    for (size_t i = 0; i < bad.size(); ++i)
      out.push_back(bad[i].make(nonce, static_cast<uint8_t>(100 + i)));
    out.push_back(GoodReply(nonce, 8081, 1));
    // Unknown field types are skipped; texts that fill their rooms exactly are fine.
    out.push_back(WithFields(nonce, 2,
                             {{9, "future"},
                              {1, std::string(63, 'n')},
                              {2, std::string(127, 'v')},
                              {3, std::string(31, 'm')},
                              {4, std::string(57, 'f')},
                              {0, ""}}));
    // The same camera twice is one camera; the same MAC on another port is another.
    out.push_back(GoodReply(nonce, 8081, 1));
    out.push_back(GoodReply(nonce, 8082, 1));
    return out;
  });
  ASSERT_TRUE(camera.Started());
  FinderReceiver receiver;
  Search search;
  const auto cameras = RunAgainst(camera, receiver, search);
  std::set<std::pair<uint8_t, uint16_t>> got;
  for (const CameraBytes& record : cameras) {
    // The pair is the camera's identity here, since the MAC alone does not separate ports 8081 and
    // 8082.
    got.emplace(record[PELQ_OFFSET_MAC + 5], pelq::GetLe16(record.data() + PELQ_OFFSET_PORT));
  }
  // The count is checked besides the set, because the set would hide a camera delivered twice.
  EXPECT_EQ(cameras.size(), 3u);
  EXPECT_EQ(got, (std::set<std::pair<uint8_t, uint16_t>>{{1, 8081}, {1, 8082}, {2, 8080}}));
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_EQ(MacLastOctets(cameras).count(static_cast<uint8_t>(100 + i)), 0u)
        << "accepted: " << bad[i].why;
  for (const CameraBytes& record : cameras) {
    if (record[PELQ_OFFSET_MAC + 5] != 2) continue;
    // The 63 characters fill offsets 0 to 62, which leaves offset 63 for the NUL.
    EXPECT_EQ(record[PELQ_OFFSET_NAME + 62], 'n');
    EXPECT_EQ(record[PELQ_OFFSET_NAME + 63], 0);
    EXPECT_EQ(record[PELQ_OFFSET_VENDOR + 127], 0);
    EXPECT_EQ(record[PELQ_OFFSET_MODEL + 31], 0);
    EXPECT_EQ(record[PELQ_OFFSET_FIRMWARE + 57], 0);
  }
  // Two cameras share a MAC; each one's record finds its own index.
  for (const CameraBytes& record : cameras) {
    // The pointer leads into a whole record, not to a bare copy of the MAC: two of these cameras
    // have the same six MAC bytes and must still read back as themselves.
    const int32_t index = PelqGetCameraIndex(search.handle, record.data() + PELQ_OFFSET_MAC);
    CameraBytes back{};
    uint32_t size = PELQ_RECORD_SIZE;
    ASSERT_EQ(PelqGetCameraInfoL(search.handle, index, back.data(), &size), 0);
    EXPECT_EQ(back, record);
  }
}

TEST(FinderHostileReplies, AnswerFromAnotherPortIsIgnored) {
  RawUdpCamera camera([](uint32_t nonce) { return std::vector<Bytes>{GoodReply(nonce, 8080, 1)}; },
                      true);
  ASSERT_TRUE(camera.Started());
  FinderReceiver receiver;
  Search search;
  EXPECT_TRUE(RunAgainst(camera, receiver, search).empty());
  // Without a probe the empty result above would prove nothing.
  EXPECT_FALSE(camera.Probes().empty());
}

TEST(FinderHostileReplies, FloodIsBoundedAndTheSearchEndsOnTime) {
  // Thousands of distinct cameras and as much garbage, answered to every probe.
  RawUdpCamera camera([](uint32_t nonce) {
    std::vector<Bytes> out;
    // The counter is spread over the last three octets, which keeps all the MACs distinct: 2999 is
    // 0x0BB7 and ends in 00, 0B, B7.
    for (uint32_t i = 0; i < 3000; ++i) {
      const uint8_t mac[6] = {0x02,
                              0xBB,
                              0,
                              static_cast<uint8_t>(i >> 16),
                              static_cast<uint8_t>(i >> 8),
                              static_cast<uint8_t>(i)};
      out.push_back(ReplyBytes(nonce, 8080, mac, {{2, "Qelvix"}, {3, "QVM-445T"}}));
      // The garbage runs through the lengths 1 to 900 and then starts over: i = 899 gives 900
      // bytes and i = 900 gives 1.
      out.push_back(Bytes(1 + i % 900, static_cast<uint8_t>(i)));
    }
    return out;
  });
  ASSERT_TRUE(camera.Started());
  FinderReceiver receiver;
  Search search;
  const auto start = std::chrono::steady_clock::now();
  const auto cameras = RunAgainst(camera, receiver, search);
  const auto notes = receiver.Notifications();
  // back() below needs an element, and a search that timed out may have delivered none.
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().wParam, uintptr_t{FINDER_NOTIFY_DONE});
  // The time was stamped when the end was delivered, so a late wake-up of this thread does not
  // count against the search.
  EXPECT_LT(notes.back().at - start, 3s) << "the flood held the search past its window";
  // UDP may drop part of such a burst, so only a range can be expected. The lower bound catches a
  // search that the flood silenced altogether.
  EXPECT_GT(cameras.size(), 0u);
  EXPECT_LE(cameras.size(), 1024u) << "more cameras than a search keeps";
  std::set<std::vector<uint8_t>> macs;
  for (const CameraBytes& record : cameras)
    macs.emplace(record.begin() + PELQ_OFFSET_MAC, record.begin() + PELQ_OFFSET_MAC + 6);
  // The flood is sent again for every probe, so the same camera can arrive repeatedly and must
  // still be kept once.
  EXPECT_EQ(macs.size(), cameras.size());
}

}  // namespace
}  // namespace sonvelle::test
