// SPDX-License-Identifier: MIT
#pragma once
// The checks every way into the inventory shares (search, manual add, file, import), so that
// what one accepts another can read back.
#include <QDateTime>
#include <QString>

#include "inventory/Camera.h"

namespace inventory {

// "00:11:22:33:44:55" from six pairs of hex digits in any case, separated throughout by ':' or
// throughout by '-'. False for anything else.
bool NormaliseMac(const QString& text, QString* mac);
// A search answer's twelve hex digits ("025356000001") as "02:53:56:00:00:01"; any other text
// as it is.
QString JoinedMac(const QString& mac);

// Letters, digits, '-', '_' and '.', 1 to kMaxGroupLength characters.
bool IsGroupName(const QString& name);

// A host name or IPv4 address as the camera requests take it; empty when fine, else why not.
QString HostProblem(const QString& host);

// "HOST[:PORT]", the port 80 when absent; empty when fine, else why not.
QString ParseHostPort(const QString& text, QString* host, uint16_t* port);

// The time a search saw a camera, as the file keeps it.
QString UtcText(const QDateTime& when);
inline QString NowUtc() { return UtcText(QDateTime::currentDateTimeUtc()); }
// A time of what Sonvelle did on a camera, to the millisecond: a short sound's end is told by it.
QString RecordTime(const QDateTime& when);

// Checks every field and brings the MAC and last-seen time to their one written form; empty
// when the camera may be kept, else the first problem found.
QString CheckCamera(Camera* camera);

}  // namespace inventory
