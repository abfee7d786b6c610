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
// A port number from 1 to 65535, written in decimal digits only ("+80" is not one).
bool ParsePortNumber(const QString& text, uint16_t* port);
