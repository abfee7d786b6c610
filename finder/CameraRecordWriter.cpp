// SPDX-License-Identifier: MIT
#include "finder/CameraRecordWriter.h"

#include <arpa/inet.h>

#include <cstring>

#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"

namespace pelq {
namespace {

// Texts were checked against their rooms when the reply was decoded; the bound stays here too.
void PutText(uint8_t* record, size_t offset, size_t room, const std::string& text) {
  // Keeps a byte for the NUL: in a room of 16, a text of 15 fits whole and one of 16 is cut to 15.
  // The room must be at least 1.
  const size_t length = text.size() < room ? text.size() : room - 1;
  std::memcpy(record + offset, text.data(), length);
  record[offset + length] = 0;
}

}  // namespace

void FillRecord(const Reply& reply, in_addr from, uint8_t* record) {
  // Clears what the buffer held before, so bytes that no field fills read as zero.
  std::memset(record, 0, PELQ_RECORD_SIZE);
  char ip[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &from, ip, sizeof ip);
  PutText(record, PELQ_OFFSET_IP, PELQ_ROOM_IP, ip);
  PutText(record, PELQ_OFFSET_NAME, PELQ_ROOM_NAME, reply.name);
  PutLe16(reply.httpPort, record + PELQ_OFFSET_PORT);
  // The MAC is copied as raw bytes, with no terminating NUL.
  std::memcpy(record + PELQ_OFFSET_MAC, reply.mac, PELQ_ROOM_MAC);
  PutText(record, PELQ_OFFSET_VENDOR, PELQ_ROOM_VENDOR, reply.vendor);
  PutText(record, PELQ_OFFSET_MODEL, PELQ_ROOM_MODEL, reply.model);
  PutText(record, PELQ_OFFSET_FIRMWARE, PELQ_ROOM_FIRMWARE, reply.firmware);
}

}  // namespace pelq
