// SPDX-License-Identifier: MIT
#include "discovery/CameraRecordReader.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/discovery/RecordBuilder.h"

namespace discovery {
namespace {

using testing::RecordBuilder;

TEST(CameraRecord, ReadsEveryFieldAtItsOffset) {
  RecordBuilder b = RecordBuilder::Accepted();
  // Noise in the unused areas must not leak into any field.
  b.Fill(0, 12, 'x').Fill(162, 2, 0xEE);
  CameraFields f = ReadCameraRecord(RecordFrom(b.data()));
  EXPECT_EQ(f.ipAddress, "192.0.2.7");
  EXPECT_EQ(f.cameraName, "Porch");
  EXPECT_EQ(f.httpPort, 8080);
  EXPECT_EQ(f.macText, "001A2B3C4D5E");
  EXPECT_EQ(f.vendorName, "Qelvix");
  EXPECT_EQ(f.modelName, "QVM-415T");
  EXPECT_EQ(f.firmwareVersion, "1.03");
}

struct PortCase {
  uint8_t low, high;
  uint16_t port;
};

TEST(CameraRecord, PortIsLittleEndianAndUnsigned) {
  const PortCase cases[] = {{0x50, 0x00, 80},
                            {0x00, 0x50, 20480},
                            {0xFF, 0xFF, 65535},
                            {0x01, 0x80, 32769},
                            {0x00, 0x00, 0}};
  for (const PortCase& c : cases) {
    RecordBuilder b = RecordBuilder::Accepted();
    b.Port(c.low, c.high);
    EXPECT_EQ(ReadCameraRecord(RecordFrom(b.data())).httpPort, c.port)
        << int(c.low) << "," << int(c.high);
  }
}

struct MacCase {
  std::array<uint8_t, 6> mac;
  const char* text;
};

TEST(CameraRecord, MacIsTwelveUpperCaseHexDigitsFirstOctetFirst) {
  const MacCase cases[] = {{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "001A2B3C4D5E"},
                           {{0xFF, 0xFE, 0xab, 0xcd, 0x0f, 0xf0}, "FFFEABCD0FF0"},
                           {{0, 0, 0, 0, 0, 0}, "000000000000"}};
  for (const MacCase& c : cases) {
    RecordBuilder b = RecordBuilder::Accepted();
    b.Mac(c.mac);
    EXPECT_EQ(ReadCameraRecord(RecordFrom(b.data())).macText, c.text);
  }
}

// Each text room filled to the brim with no NUL: the text is the whole room and nothing of
// the next field. The record sits at the very end of its allocation so any overrun past the
// last room would be caught by the address sanitizer build.
TEST(CameraRecord, UnterminatedTextsStayInsideTheirRooms) {
  struct Room {
    size_t offset, room;
    char fill;
    QString CameraFields::*field;
  };
  const Room rooms[] = {
      {PELQ_OFFSET_IP, PELQ_ROOM_IP, 'i', &CameraFields::ipAddress},
      {PELQ_OFFSET_NAME, PELQ_ROOM_NAME, 'n', &CameraFields::cameraName},
      {PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR, 'v', &CameraFields::vendorName},
      {PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL, 'm', &CameraFields::modelName},
      {PELQ_OFFSET_FIRMWARE, PELQ_ROOM_FIRMWARE, 'f', &CameraFields::firmwareVersion}};
  RecordBuilder b;
  b.Fill(0, PELQ_RECORD_SIZE, 'z');
  for (const Room& r : rooms) b.Fill(r.offset, r.room, static_cast<uint8_t>(r.fill));
  auto heap = std::make_unique<uint8_t[]>(PELQ_RECORD_SIZE);
  std::memcpy(heap.get(), b.data(), PELQ_RECORD_SIZE);

  CameraFields f = ReadCameraRecord(RecordFrom(heap.get()));
  for (const Room& r : rooms) {
    EXPECT_EQ(f.*r.field, QString(static_cast<qsizetype>(r.room), QChar(r.fill)))
        << "room at offset " << r.offset;
  }
}

TEST(CameraRecord, TextEndsAtItsFirstNul) {
  RecordBuilder b = RecordBuilder::Accepted();
  b.Bytes(PELQ_OFFSET_NAME, std::string_view("Hall\0Garage", 11));
  EXPECT_EQ(ReadCameraRecord(RecordFrom(b.data())).cameraName, "Hall");
}

}  // namespace
}  // namespace discovery
