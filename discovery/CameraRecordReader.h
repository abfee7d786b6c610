// SPDX-License-Identifier: MIT
#pragma once
// Reading of the finder's 388-byte camera record. Every text is read within its
// own room, so a record whose texts lack their terminating NUL never reads past it.
#include <cstdint>
#include <span>

#include <QString>

#include "finder/PelqFinder.h"

namespace discovery {

using RecordBytes = std::span<const uint8_t, PELQ_RECORD_SIZE>;

// The fields the search page shows or keeps, as UTF-16 text in the locale's code page.
struct CameraFields {
  QString ipAddress;
  QString cameraName;
  uint16_t httpPort = 0;
  QString macText;  // twelve upper-case hex digits, first octet first
  QString vendorName;
  QString modelName;
  QString firmwareVersion;
};

// lParam of a camera notification, or a record buffer, seen as its 388 bytes.
RecordBytes RecordFrom(const void* record);

CameraFields ReadCameraRecord(RecordBytes record);

}  // namespace discovery
