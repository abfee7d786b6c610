// SPDX-License-Identifier: MIT
#include "fleet/CameraAddress.h"
#include "fleet/ShownText.h"

// Splits the text at its last colon into a host and an optional port. ParseCameraAddress fills a
// local address and copies it to out as its last step, so a failed parse leaves out as it was;
// ParsePortNumber treats its port the same way.
bool ParseCameraAddress(const QString& text, CameraAddress* out, QString* error) {
  const qsizetype colon = text.lastIndexOf(u':');
  const QString host = colon < 0 ? text : text.left(colon);
  CameraAddress address;
  address.host = host;
  if (host.isEmpty()) {
    *error = QStringLiteral("no camera host in '%1'").arg(ShownText(text));
    return false;
  }
  // No host name or address starts with '-': such a value is an option that lost its own.
  if (host.contains(u':') || host.contains(u'/') || host.contains(u'@') || host.startsWith(u'-')) {
    *error =
        QStringLiteral("'%1' is not HOST[:PORT] (IPv4 address or host name)").arg(ShownText(text));
    return false;
  }
  // A colon with nothing after it still asks for a port, so "cam:" fails here and does not fall
  // back to 80.
  if (colon >= 0) {
    const QString portText = text.mid(colon + 1);
    if (!ParsePortNumber(portText, &address.port)) {
      *error = QStringLiteral("'%1' is no port from 1 to 65535").arg(portText);
      return false;
    }
  }
  *out = address;
  return true;
}

bool ParsePortNumber(const QString& text, uint16_t* port) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  if (!ok || text.startsWith(u'+') || value < 1 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}
