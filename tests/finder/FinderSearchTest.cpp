// SPDX-License-Identifier: MIT
// Searches against real simulated cameras on loopback: what arrives, in what order,
// the bytes of each record, and the operations that read a search afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"
#include "tests/finder/FinderReceiver.h"
#include "tests/finder/FinderTestEnv.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

// The record stores the port low byte first: 8080, which is 0x1F90, is the bytes 90 and 1F.
uint16_t PortOf(const CameraBytes& record) {
  return pelq::GetLe16(record.data() + PELQ_OFFSET_PORT);
}

// Text form, so that it can be compared with the MAC the simulator reports.
std::string MacOf(const CameraBytes& record) {
  return pelq::MacText(record.data() + PELQ_OFFSET_MAC);
}

// Every byte of a record: each text and its NUL within its room, zeros everywhere else.
void ExpectRecord(const CameraBytes& record, const std::string& ip, const std::string& name,
                  uint16_t port, const uint8_t mac[6], const std::string& vendor,
                  const std::string& model, const std::string& firmware) {
  // Everything starts as zero and only the fields are filled in, so stray bytes behind a text or
  // between two fields make the comparison fail.
  CameraBytes expected{};
  // Copies the text without a NUL; the zeroed array supplies it. The text must be shorter than its
  // room, or it would run into the next field.
  const auto put = [&](size_t offset, const std::string& text) {
    std::memcpy(&expected[offset], text.data(), text.size());
  };
  put(PELQ_OFFSET_IP, ip);
  put(PELQ_OFFSET_NAME, name);
  // Split by hand and not with the library's own helpers, so that a wrong byte order there cannot
  // hide itself.
  expected[PELQ_OFFSET_PORT] = static_cast<uint8_t>(port & 0xff);
  expected[PELQ_OFFSET_PORT + 1] = static_cast<uint8_t>(port >> 8);
  std::memcpy(&expected[PELQ_OFFSET_MAC], mac, 6);
  put(PELQ_OFFSET_VENDOR, vendor);
  put(PELQ_OFFSET_MODEL, model);
  put(PELQ_OFFSET_FIRMWARE, firmware);
  // Compared byte by byte so that a failure names the offset.
  for (size_t i = 0; i < PELQ_RECORD_SIZE; ++i)
    EXPECT_EQ(record[i], expected[i]) << "record byte " << i;
}

// mac is the text handed to the simulator, in one of several notations, and macBytes are the six
// bytes the record must hold for it.
struct RecordCase {
  const char* label;
  std::string name, vendor, model, firmware, mac;
  uint8_t macBytes[6];
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.label; }

class FinderRecord : public testing::TestWithParam<RecordCase> {};

// The whole record as delivered and as read back later, byte for byte.
TEST_P(FinderRecord, CarriesTheCameraFieldsByteForByte) {
  const RecordCase& c = GetParam();
  // Every field is passed explicitly, the empty ones too, so no case leans on the simulator's
  // defaults.
  CamSimProcess sim({"--name", c.name, "--vendor", c.vendor, "--model", c.model, "--firmware",
                     c.firmware, "--mac", c.mac});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  const auto cameras = receiver.Cameras();
  ASSERT_EQ(cameras.size(), 1u);
  // sim.Port() is the port the camera announces in its reply, not the discovery port that was
  // probed.
  ExpectRecord(cameras[0], "127.0.0.1", c.name, sim.Port(), c.macBytes, c.vendor, c.model,
               c.firmware);

  const int32_t index = PelqGetCameraIndex(search.handle, cameras[0].data() + PELQ_OFFSET_MAC);
  ASSERT_GE(index, 0);
  CameraBytes again;
  // The buffer is filled with a value other than zero, so a byte the call leaves unwritten shows
  // up, even in the parts of the record that must be zero.
  again.fill(0xEE);
  uint32_t size = PELQ_RECORD_SIZE;
  ASSERT_EQ(PelqGetCameraInfoL(search.handle, index, again.data(), &size), 0);
  // The size goes in as the room available and must come back as the length of a whole record.
  EXPECT_EQ(size, uint32_t{PELQ_RECORD_SIZE});
  EXPECT_EQ(again, cameras[0]);
}

// The MAC is given with colons, with dashes and without separators. The eight-bit name mixes a
// lone 0xE9, which is not valid UTF-8, with the valid pair C3 A9: both must arrive unchanged, so
// the finder must not convert or reject text by encoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinderRecord,
    testing::Values(RecordCase{"Defaults",
                               "Hall",
                               "Qelvix",
                               "QVM-445T",
                               "2.10",
                               "00:1A:2B:3C:4D:5E",
                               {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
                    // Texts that fill their rooms: the NUL is the room's last byte.
                    RecordCase{"FullRooms",
                               std::string(63, 'n'),
                               std::string(127, 'v'),
                               std::string(31, 'm'),
                               std::string(57, 'f'),
                               "FFFEFDFCFBFA",
                               {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA}},
                    RecordCase{
                        "EmptyTexts", "", "", "", "", "02-00-00-00-00-00", {0x02, 0, 0, 0, 0, 0}},
                    RecordCase{"EightBitText",
                               "Caf\xe9 \xc3\xa9t\xe9",
                               "Qelvix",
                               "QVM-410T",
                               "1.0",
                               "0A0B0C0D0E0F",
                               {10, 11, 12, 13, 14, 15}}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

TEST(FinderSearch, OneCameraThenOneEndOnTheReceiverThread) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  Search search;
  // Taken before the search starts, so the time measured to the end covers all of it.
  const auto start = std::chrono::steady_clock::now();
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  std::this_thread::sleep_for(300ms);  // nothing may follow the end
  const auto notes = receiver.Notifications();
  // Exactly two: one camera and one end. The fatal check also guards the indexing below.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].wParam, uintptr_t{FINDER_NOTIFY_CAMERA});
  EXPECT_EQ(notes[1].wParam, uintptr_t{FINDER_NOTIFY_DONE});
  for (const Notification& note : notes) {
    EXPECT_EQ(note.message, 1174u);
    // The notification must run on the receiver's thread. A call made directly from the search's
    // own thread would show a different id.
    EXPECT_EQ(note.thread, receiver.Thread());
  }
  EXPECT_EQ(MacOf(notes[0].record), sim.Camera().mac);
  EXPECT_EQ(PortOf(notes[0].record), sim.Port());
  // The stated search window, with room for a loaded machine; a search that never ends fails above.
  EXPECT_LT(notes[1].at - start, 3s);
}

// With this many replies to each probe, the test shows that none is lost and that answers to a
// repeated probe do not deliver a camera again.
TEST(FinderSearch, TwoHundredCamerasEachOnce) {
  CamSimProcess sim({"--count", "200"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Makes sure the simulator really runs 200 cameras before the finder is judged by that number.
  ASSERT_EQ(sim.Count(), 200u);
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  const auto cameras = receiver.Cameras();
  std::set<std::pair<std::string, uint16_t>> seen;
  // The set drops repeats. If its size equals that of the list, no camera was delivered twice, and
  // the loop below shows that none is missing.
  for (const CameraBytes& record : cameras) seen.emplace(MacOf(record), PortOf(record));
  EXPECT_EQ(cameras.size(), 200u);
  EXPECT_EQ(seen.size(), cameras.size()) << "a camera was delivered twice";
  for (size_t i = 0; i < sim.Count(); ++i)
    EXPECT_TRUE(seen.count({sim.Camera(i).mac, sim.Port(i)})) << sim.Camera(i).name << " missing";
  EXPECT_EQ(receiver.DoneCount(), 1u);
  // Indices are distinct and each reads back its own camera.
  std::set<int32_t> indices;
  for (const CameraBytes& record : cameras) {
    const int32_t index = PelqGetCameraIndex(search.handle, record.data() + PELQ_OFFSET_MAC);
    CameraBytes back{};
    uint32_t size = PELQ_RECORD_SIZE;
    // A failed lookup gives -1, which this call refuses, so the index needs no check of its own.
    ASSERT_EQ(PelqGetCameraInfoL(search.handle, index, back.data(), &size), 0);
    EXPECT_EQ(back, record);
    indices.insert(index);
  }
  EXPECT_EQ(indices.size(), cameras.size());
}

// Nothing answers on the port. The end must still be delivered, since it is the receiver's only
// sign that the search is over.
TEST(FinderSearch, NoCameraStillEnds) {
  AimFinder(FreeUdpPort());
  FinderReceiver receiver;
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  EXPECT_TRUE(receiver.Cameras().empty());
  EXPECT_EQ(receiver.DoneCount(), 1u);
}

// A simulated camera is listening the whole time, so an entry wrongly read as its address would
// show up as a camera.
TEST(FinderSearch, AddressListWithoutUsableEntryProbesNothingAndEnds) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // In turn: an empty list, a host name, an octet above 255 beside a blank and a bare letter, and
  // an address with a port. The last one holds the camera's real address and must still be refused
  // as a whole.
  for (const char* list : {"", "camera.local", "300.1.1.1, ,x", "127.0.0.1:80"}) {
    SCOPED_TRACE(list);
    AimFinder(sim.DiscoveryPort(), list);
    FinderReceiver receiver;
    // Each list needs a new search, because a handle can be started only once.
    Search search;
    search.Start(receiver);
    ASSERT_TRUE(receiver.WaitDone(5s));
    EXPECT_TRUE(receiver.Cameras().empty());
  }
  // A bad entry beside a good one does not spoil the good one.
  AimFinder(sim.DiscoveryPort(), "nonsense, 127.0.0.1 ,999.0.0.1");
  FinderReceiver receiver;
  Search search;
  // The good entry stands between two bad ones and has spaces around it, so the parser has to trim
  // it and go on after a failure.
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  EXPECT_EQ(receiver.Cameras().size(), 1u);
}

// The search has found exactly one camera, so 0 is the only valid index.
TEST(FinderSearch, BadArgumentsAreRefusedAndTouchNothing) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  AimFinder(sim.DiscoveryPort());
  FinderReceiver receiver;
  Search search;
  search.Start(receiver);
  ASSERT_TRUE(receiver.WaitDone(5s));
  ASSERT_EQ(receiver.Cameras().size(), 1u);

  CameraBytes record;
  record.fill(0xAB);
  // A copy of the pattern, compared after the refused calls to show that none of them wrote part
  // of a record.
  const CameraBytes untouched = record;
  uint32_t size = PELQ_RECORD_SIZE;
  // 1 is the first index past the end. The two extremes catch a range check that overflows or
  // loses the sign.
  for (const int32_t index : {-1, 1, 2, 1000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_NE(PelqGetCameraInfoL(search.handle, index, record.data(), &size), 0);
    EXPECT_NE(PelqSetLogin(search.handle, index, "admin", ""), 0);
    EXPECT_NE(PelqCheckLogin(search.handle, index), 0);
  }
  EXPECT_NE(PelqGetCameraInfoL(search.handle, 0, nullptr, &size), 0);
  EXPECT_NE(PelqGetCameraInfoL(search.handle, 0, record.data(), nullptr), 0);
  // One byte too little must be refused outright, not answered with a shortened record.
  uint32_t small = PELQ_RECORD_SIZE - 1;
  EXPECT_NE(PelqGetCameraInfoL(search.handle, 0, record.data(), &small), 0);
  EXPECT_EQ(record, untouched);
  EXPECT_NE(PelqGetCameraInfoL(nullptr, 0, record.data(), &size), 0);

  // No camera has this MAC, so the lookup must give -1 and not a default such as 0, which is a
  // valid index.
  const uint8_t unknownMac[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(PelqGetCameraIndex(search.handle, unknownMac), -1);
  EXPECT_EQ(PelqGetCameraIndex(search.handle, nullptr), -1);
  EXPECT_EQ(PelqGetCameraIndex(nullptr, unknownMac), -1);
  // A null user is refused, unlike a null password, which counts as an empty one.
  EXPECT_NE(PelqSetLogin(search.handle, 0, nullptr, ""), 0);
  EXPECT_NE(PelqSetLogin(nullptr, 0, "admin", ""), 0);
  EXPECT_NE(PelqCheckLogin(nullptr, 0), 0);
  EXPECT_NE(PelqStartSearch(nullptr, 1), 0);
  EXPECT_NE(PelqSetNotifyWindow(nullptr, nullptr, 1174), 0);
  // Destroying nothing must simply return, so callers need no null check of their own.
  PelqDestroySearch(nullptr);
  // One search per handle: a second start is refused while the results stay readable.
  EXPECT_NE(PelqStartSearch(search.handle, 1), 0);
  // Neither the refused calls nor the refused second start may have disturbed the search: its
  // camera can still be read.
  EXPECT_EQ(PelqGetCameraInfoL(search.handle, 0, record.data(), &size), 0);
}

// A search without a window has nowhere to deliver to, so it must not start.
TEST(FinderSearch, StartWithoutAWindowIsRefused) {
  Search search;
  ASSERT_NE(search.handle, nullptr);
  EXPECT_NE(PelqStartSearch(search.handle, 1), 0);
  const PelqWindow noPost{nullptr, nullptr, nullptr};
  EXPECT_NE(PelqSetNotifyWindow(search.handle, &noPost, 1174), 0);
  // Still refused, so the rejected window was not stored by the failed call.
  EXPECT_NE(PelqStartSearch(search.handle, 1), 0);
}

}  // namespace
}  // namespace sonvelle::test
