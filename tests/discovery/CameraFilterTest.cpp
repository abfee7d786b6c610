// SPDX-License-Identifier: MIT
#include "discovery/CameraFilter.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/discovery/RecordBuilder.h"

namespace discovery {
namespace {

using testing::RecordBuilder;
using namespace std::string_literals;

struct FilterCase {
  const char* what;
  std::string vendor;  // bytes written at the vendor room, NULs as given
  std::string model;   // bytes written at the model room
  bool accepted;
};

// Rooms are zeroed first, so a text without an explicit NUL still ends in one unless it fills the
// room.
const FilterCase kCases[] = {
    {"accepted 410", "Qelvix", "QVM-410T", true},
    {"accepted 415", "Qelvix", "QVM-415T", true},
    {"accepted 445", "Qelvix", "QVM-445T", true},
    {"bytes after the vendor NUL", "Qelvix\0trailing junk"s, "QVM-410T", true},
    {"bytes after the model NUL", "Qelvix", "QVM-445T\0XYZ"s, true},
    {"vendor with trailing text", "Qelvix Ltd", "QVM-410T", false},
    {"vendor prefix only", "Qelvi", "QVM-410T", false},
    {"vendor other case", "QELVIX", "QVM-410T", false},
    {"vendor lower case", "qelvix", "QVM-445T", false},
    {"another vendor", "Acme", "QVM-445T", false},
    {"empty vendor", "", "QVM-410T", false},
    {"model longer", "Qelvix", "QVM-410TX", false},
    {"model other case", "Qelvix", "qvm-410t", false},
    {"model suffix other case", "Qelvix", "QVM-445t", false},
    {"model not accepted", "Qelvix", "QVM-420T", false},
    {"model shorter", "Qelvix", "QVM-410", false},
    {"empty model", "Qelvix", "", false},
    {"model with space before NUL", "Qelvix", "QVM-415T ", false},
};

TEST(CameraFilter, VendorAndModelTable) {
  for (const FilterCase& c : kCases) {
    RecordBuilder b = RecordBuilder::Accepted();
    b.Fill(PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR, 0).Fill(PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL, 0);
    b.Bytes(PELQ_OFFSET_VENDOR, c.vendor).Bytes(PELQ_OFFSET_MODEL, c.model);
    EXPECT_EQ(IsAcceptedCamera(RecordFrom(b.data())), c.accepted) << c.what;
  }
}

// Whatever fills the rest of the rooms and the record, only the compared bytes decide.
TEST(CameraFilter, LooksAtNoByteAfterTheComparedOnes) {
  RecordBuilder b;
  b.Fill(0, PELQ_RECORD_SIZE, 0xA5);
  b.Bytes(PELQ_OFFSET_VENDOR, "Qelvix"s + '\0').Bytes(PELQ_OFFSET_MODEL, "QVM-410T"s + '\0');
  EXPECT_TRUE(IsAcceptedCamera(RecordFrom(b.data())));

  // The same record with the vendor's NUL replaced: refused, even though a terminated
  // reading of the room would run on into noise.
  b.Bytes(PELQ_OFFSET_VENDOR + 6, "\xA5");
  EXPECT_FALSE(IsAcceptedVendor(RecordFrom(b.data())));
  EXPECT_TRUE(IsAcceptedModel(RecordFrom(b.data())));
}

}  // namespace
}  // namespace discovery
