// SPDX-License-Identifier: MIT
#include "inventory/CameraJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "inventory/CameraFields.h"

namespace inventory {

namespace {

const char* const kKeys[] = {"name",     "mac",    "host",      "port",       "model",
                             "firmware", "groups", "last_seen", "last_result"};

bool ReadText(const QJsonObject& object, const char* key, QString* out, QString* cause) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined()) return true;
  if (!value.isString()) {
    *cause = QStringLiteral("%1 is not a string").arg(QLatin1String(key));
    return false;
  }
  *out = value.toString();
  return true;
}

}  // namespace

QString CameraFromJson(const QJsonValue& value, Camera* camera) {
  if (!value.isObject()) return QStringLiteral("not a JSON object");
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
      return QStringLiteral("unknown key '%1'").arg(it.key());
  }
  Camera out;
  QString cause;
  if (!ReadText(object, "name", &out.name, &cause) || !ReadText(object, "mac", &out.mac, &cause) ||
      !ReadText(object, "host", &out.host, &cause) ||
      !ReadText(object, "model", &out.model, &cause) ||
      !ReadText(object, "firmware", &out.firmware, &cause) ||
      !ReadText(object, "last_seen", &out.lastSeen, &cause) ||
      !ReadText(object, "last_result", &out.lastResult, &cause))
    return cause;
  if (const QJsonValue port = object.value(QLatin1String("port")); !port.isUndefined()) {
    const double number = port.toDouble(-1);
    if (!port.isDouble() || number < 1 || number > 65535 || number != int(number))
      return QStringLiteral("port is no number from 1 to 65535");
    out.port = static_cast<uint16_t>(number);
  }
  if (const QJsonValue groups = object.value(QLatin1String("groups")); !groups.isUndefined()) {
    if (!groups.isArray()) return QStringLiteral("groups is not an array");
    if (groups.toArray().size() > kMaxGroupsPerCamera)
      return QStringLiteral("more than %1 groups").arg(kMaxGroupsPerCamera);
    for (const QJsonValue& group : groups.toArray()) {
      if (!group.isString()) return QStringLiteral("a group is not a string");
      out.groups.insert(group.toString());
    }
  }
  if (const QString problem = CheckCamera(&out); !problem.isEmpty()) return problem;
  *camera = out;
  return {};
}

QByteArray JsonString(const QString& text) {
  // The toolkit's own writer escapes; the array's brackets are all that is ours to strip.
  QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // Its reader drops a raw byte order mark that opens a string, so that one goes escaped.
  array.replace("\xEF\xBB\xBF", "\\ufeff");
  return array.mid(1, array.size() - 2);
}

QByteArray CameraToJson(const Camera& camera) {
  QByteArray groups = "[";
  for (const QString& group : camera.groups) {
    if (groups.size() > 1) groups += ',';
    groups += JsonString(group);
  }
  groups += ']';
  const QByteArray values[] = {JsonString(camera.name),
                               JsonString(camera.mac),
                               JsonString(camera.host),
                               QByteArray::number(camera.port),
                               JsonString(camera.model),
                               JsonString(camera.firmware),
                               groups,
                               JsonString(camera.lastSeen),
                               JsonString(camera.lastResult)};
  QByteArray out = "{";
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += kKeys[i];
    out += "\":";
    out += values[i];
  }
  out += '}';
  return out;
}

}  // namespace inventory
