// SPDX-License-Identifier: MIT
#include "discovery/CameraRecordReader.h"

#include "finder/RecordFields.h"
#include "platform/text.h"

namespace discovery {
namespace {

// The room is passed as the length, so a text that fills it completely needs no terminating NUL to
// bound it.
QString RoomText(RecordBytes record, size_t offset, size_t room) {
  return platform::text::FromAnsiOrLatin1(reinterpret_cast<const char*>(record.data() + offset),
                                          static_cast<qsizetype>(room));
}

}  // namespace

// Nothing here can verify the size: the memory behind the pointer must hold a full
// PELQ_RECORD_SIZE bytes.
RecordBytes RecordFrom(const void* record) {
  return RecordBytes(static_cast<const uint8_t*>(record), PELQ_RECORD_SIZE);
}

// Relies on the record having its full length, as the offsets are used without a check. Port and
// MAC address are binary and go through the pelq helpers; the other fields are text.
CameraFields ReadCameraRecord(RecordBytes record) {
  CameraFields fields;
  fields.ipAddress = RoomText(record, PELQ_OFFSET_IP, PELQ_ROOM_IP);
  fields.cameraName = RoomText(record, PELQ_OFFSET_NAME, PELQ_ROOM_NAME);
  fields.httpPort = pelq::GetLe16(record.data() + PELQ_OFFSET_PORT);
  fields.macText = QString::fromStdString(pelq::MacText(record.data() + PELQ_OFFSET_MAC));
  fields.vendorName = RoomText(record, PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR);
  fields.modelName = RoomText(record, PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL);
  fields.firmwareVersion = RoomText(record, PELQ_OFFSET_FIRMWARE, PELQ_ROOM_FIRMWARE);
  return fields;
}

}  // namespace discovery
