// SPDX-License-Identifier: MIT
#include "inventory/CameraFields.h"

#include <algorithm>

#include "inventory/StreamAddress.h"

namespace inventory {

namespace {

// Validates and normalises the values a camera entry is made of, and gives an entry its key. The
// checks that return a QString hand back the first problem as text, with an empty string meaning
// success; the others return a bool. CheckCamera ties them together: it runs the text, MAC, stream
// URL, host, group and time checks in turn and rewrites the MAC and last-seen time in place.
// ParseHostPort shares HostProblem with it, so a typed address and a stored one obey the same host
// rule.
bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString TextProblem(const char* field, const QString& value) {
  if (value.size() > kMaxTextLength)
    return QStringLiteral("%1 is longer than %2 characters").arg(field).arg(kMaxTextLength);
  if (value.contains(QChar(0))) return QStringLiteral("%1 holds a NUL character").arg(field);
  // A lone surrogate (from a JSON escape) has no UTF-8 form: it could not be written back.
  if (!value.isValidUtf16()) return QStringLiteral("%1 is not valid Unicode text").arg(field);
  return {};
}

}  // namespace

QString CameraKey(const Camera& camera) {
  // The order matters: a stream camera with a MAC is still keyed by the MAC. An entry's key
  // therefore changes once a MAC is filled in.
  if (!camera.mac.isEmpty()) return camera.mac;
  if (IsStreamCamera(camera)) return camera.rtsp;
  return camera.host + u':' + QString::number(camera.port);
}

// The result is built in a local string and stored last, so text and mac may be the same string,
// as in CheckCamera, and a failure leaves *mac untouched. "00-1a-2b-3c-4d-5e" becomes
// "00:1A:2B:3C:4D:5E".
bool NormaliseMac(const QString& text, QString* mac) {
  if (text.size() != 17) return false;
  const QChar separator = text[2];
  if (separator != u':' && separator != u'-') return false;
  for (int i = 0; i < 17; ++i) {
    // Separators sit at indexes 2, 5, 8, 11 and 14, and each must equal the first, so a mix of ':'
    // and '-' fails.
    const bool separatorPlace = i % 3 == 2;
    if (separatorPlace ? text[i] != separator : !IsHexDigit(text[i])) return false;
  }
  QString out = text.toUpper();
  out.replace(u'-', u':');
  *mac = out;
  return true;
}

QString JoinedMac(const QString& mac) {
  if (mac.size() != 12 || !std::all_of(mac.begin(), mac.end(), IsHexDigit)) return mac;
  QString joined = mac.toUpper();
  // Inserting from the back keeps the smaller positions valid: the colon at 10 goes in before
  // those at 8, 6, 4 and 2.
  for (int at = 10; at > 0; at -= 2) joined.insert(at, u':');
  return joined;
}

bool IsGroupName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxGroupLength) return false;
  for (QChar c : name) {
    const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                         (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    if (!allowed) return false;
  }
  return true;
}

QString HostProblem(const QString& host) {
  if (host.isEmpty()) return QStringLiteral("no host");
  if (host.size() > kMaxHostLength)
    return QStringLiteral("host is longer than %1 characters").arg(kMaxHostLength);
  // No host name starts with '-': such a value is an option that lost its own.
  if (host.startsWith(u'-')) return QStringLiteral("host '%1' starts with '-'").arg(host);
  // A colon is not allowed here, so an IPv6 address is refused.
  for (QChar c : host) {
    const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                         (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    if (!allowed) return QStringLiteral("host '%1' is no host name or IPv4 address").arg(host);
  }
  return {};
}

QString ParseHostPort(const QString& text, QString* host, uint16_t* port) {
  // Splitting at the last colon turns "cam.local:8080" into "cam.local" and "8080". With "::1" the
  // host part is ":", which HostProblem refuses.
  const qsizetype colon = text.lastIndexOf(u':');
  const QString hostPart = colon < 0 ? text : text.left(colon);
  if (const QString problem = HostProblem(hostPart); !problem.isEmpty()) return problem;
  uint16_t portValue = kDefaultPort;
  if (colon >= 0) {
    const QString portText = text.mid(colon + 1);
    bool ok = false;
    const uint value = portText.toUInt(&ok, 10);
    // toUInt would take a leading '+', so that is refused by hand. "cam:" has an empty port text,
    // which does not convert and is refused too.
    if (!ok || portText.startsWith(u'+') || value < 1 || value > 65535)
      return QStringLiteral("'%1' is no port from 1 to 65535").arg(portText);
    portValue = static_cast<uint16_t>(value);
  }
  *host = hostPart;
  *port = portValue;
  return {};
}

QString UtcText(const QDateTime& when) {
  return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString RecordTime(const QDateTime& when) {
  return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString CheckCamera(Camera* camera) {
  for (const auto& [field, value] : {std::pair{"name", &camera->name},
                                     {"model", &camera->model},
                                     {"firmware", &camera->firmware},
                                     {"last_result", &camera->lastResult}}) {
    if (const QString problem = TextProblem(field, *value); !problem.isEmpty()) return problem;
  }
  // Normalised in place, so a later failure can leave the camera partly rewritten; CameraFromJson
  // checks a local copy for that reason.
  if (!camera->mac.isEmpty() && !NormaliseMac(camera->mac, &camera->mac))
    return QStringLiteral("'%1' is no MAC address").arg(camera->mac);
  // A stream camera's URL is where it is reached: host and port follow it, never the reverse.
  if (IsStreamCamera(*camera)) {
    // Runs before the host and port checks below, so that they test what the URL gave.
    if (const QString problem = RtspUrlProblem(camera->rtsp, &camera->host, &camera->port);
        !problem.isEmpty())
      return problem;
  }
  if (!camera->credentialsFile.isEmpty()) {
    if (!IsStreamCamera(*camera)) return QStringLiteral("a credentials file without an rtsp URL");
    if (const QString problem = CredentialsPathProblem(camera->credentialsFile); !problem.isEmpty())
      return problem;
  }
  if (const QString problem = HostProblem(camera->host); !problem.isEmpty()) return problem;
  if (camera->port == 0) return QStringLiteral("port 0 is no port from 1 to 65535");
  if (camera->groups.size() > size_t(kMaxGroupsPerCamera))
    return QStringLiteral("more than %1 groups").arg(kMaxGroupsPerCamera);
  for (const QString& group : camera->groups) {
    if (!IsGroupName(group)) return QStringLiteral("'%1' is no group name").arg(group);
  }
  if (!camera->lastSeen.isEmpty()) {
    // A time with an offset is converted: "2026-01-31T13:00:00+01:00" is kept as
    // "2026-01-31T12:00:00Z".
    const QDateTime when = QDateTime::fromString(camera->lastSeen, Qt::ISODate);
    if (!when.isValid() || camera->lastSeen.size() > 40)
      return QStringLiteral("last_seen '%1' is no ISO 8601 time").arg(camera->lastSeen);
    camera->lastSeen = UtcText(when);
  }
  return {};
}

}  // namespace inventory
