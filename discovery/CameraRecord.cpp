/*
 * Turns the raw bytes of one camera record into a CameraFields value. RecordFrom puts a fixed
 * length on a bare pointer, and ReadCameraRecord then reads each field at its own offset, with
 * text bounded by the room reserved for it. No field is checked for plausible content here.
 */
#include "discovery/CameraRecord.h"

#include <cstdio>

#include "platform/text.h"

namespace discovery {
namespace {

QString RoomText(RecordBytes record, size_t offset, size_t room) {
  return platform::text::FromAnsiOrLatin1(reinterpret_cast<const char*>(record.data() + offset),
                                          static_cast<qsizetype>(room));
}

QString MacText(RecordBytes record) {
  const uint8_t* mac = record.data() + PELQ_OFFSET_MAC;
  // Six bytes of two digits each, plus the NUL that snprintf writes; the NUL is left out of the
  // result.
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return QString::fromLatin1(text, 12);
}

}  // namespace

// The pointer carries no length, so the caller must guarantee PELQ_RECORD_SIZE readable bytes.
RecordBytes RecordFrom(const void* record) {
  return RecordBytes(static_cast<const uint8_t*>(record), PELQ_RECORD_SIZE);
}

// The port is put together low byte first: 0x90 followed by 0x1F gives 0x1F90, which is 8080.
CameraFields ReadCameraRecord(RecordBytes record) {
  CameraFields fields;
  fields.ipAddress = RoomText(record, PELQ_OFFSET_IP, PELQ_ROOM_IP);
  fields.cameraName = RoomText(record, PELQ_OFFSET_NAME, PELQ_ROOM_NAME);
  // The port is little-endian on the wire of the record whatever the host's byte order.
  fields.httpPort = static_cast<uint16_t>(record[PELQ_OFFSET_PORT] |
                                          (record[PELQ_OFFSET_PORT + 1] << 8));
  fields.macText = MacText(record);
  fields.vendorName = RoomText(record, PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR);
  fields.modelName = RoomText(record, PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL);
  fields.firmwareVersion = RoomText(record, PELQ_OFFSET_FIRMWARE, PELQ_ROOM_FIRMWARE);
  return fields;
}

}  // namespace discovery
