// SPDX-License-Identifier: MIT
#pragma once
// "HOST[:PORT]" as the music commands take it; the port defaults to 80.
#include <QString>
#include <cstdint>

struct CameraAddress {
  QString host;
  uint16_t port = 80;
};

// False, with a reason, when the text is no usable address.
bool ParseCameraAddress(const QString& text, CameraAddress* out, QString* error);
