// SPDX-License-Identifier: MIT
#include "inventory/InventoryFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "inventory/CameraJson.h"
#include "inventory/JsonSpans.h"

namespace inventory {

namespace {

Error NotInventory(const QString& why) {
  return Fail(ErrorKind::Damaged, QStringLiteral("not a camera inventory: %1").arg(why));
}

// A member's key as the toolkit reads it, so that an escaped spelling of "cameras" or
// "version" is known for what it is.
QString KeyOf(const QByteArray& literal) {
  const QJsonDocument document = QJsonDocument::fromJson("[" + literal + "]");
  return document.array().at(0).toString();
}

int FileLineAt(const QByteArray& text, qsizetype offset) {
  return int(text.left(offset).count('\n')) + 1;
}

}  // namespace

Error ParseInventoryFile(const QByteArray& text, Inventory* out) {
  *out = Inventory();
  if (text.trimmed().isEmpty()) return {};
  if (text.size() > kMaxFileBytes)
    return Fail(ErrorKind::Limit, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
  // Never rewritten on the way in: a byte that is not UTF-8 or an escape JSON lacks is damage.
  if (const QString problem = JsonTextProblem(text); !problem.isEmpty())
    return Fail(ErrorKind::Damaged, QStringLiteral("not JSON (%1)").arg(problem));
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return Fail(ErrorKind::Damaged, QStringLiteral("not JSON (line %1: %2)")
                                        .arg(FileLineAt(text, parseError.offset))
                                        .arg(parseError.errorString()));
  if (!document.isObject()) return NotInventory(QStringLiteral("no object at the top"));
  const QJsonObject top = document.object();
  const QJsonValue version = top.value(QLatin1String("version"));
  if (!version.isDouble()) return NotInventory(QStringLiteral("no version number"));
  if (version.toDouble() != kFileVersion)
    return NotInventory(QStringLiteral("version %1 is not %2, the one this program writes")
                            .arg(version.toDouble())
                            .arg(kFileVersion));

  const std::vector<MemberSpan> members = ObjectMembers(text);
  std::vector<QByteArray> others;
  std::vector<Span> cameraLists;
  for (const MemberSpan& member : members) {
    const QString key = KeyOf(member.key.of(text));
    if (key == QLatin1String("cameras"))
      cameraLists.push_back(member.value);
    else if (key != QLatin1String("version"))
      others.push_back(member.key.of(text) + ": " + member.value.of(text));
  }
  const QJsonValue cameras = top.value(QLatin1String("cameras"));
  if (cameras.isUndefined() && cameraLists.empty()) {
    out->SetOtherMembers(others);
    return {};
  }
  if (!cameras.isArray() || cameraLists.size() != 1)
    return NotInventory(QStringLiteral("\"cameras\" is not one array"));
  const QJsonArray array = cameras.toArray();
  if (array.size() > kMaxCameras)
    return Fail(ErrorKind::Limit, QStringLiteral("more than %1 cameras").arg(kMaxCameras));
  const std::vector<Span> elements = ArrayElements(text, cameraLists.front());
  if (qsizetype(elements.size()) != array.size())
    return NotInventory(QStringLiteral("the camera list could not be split into entries"));

  std::set<QString> keys;
  for (qsizetype i = 0; i < array.size(); ++i) {
    Inventory::Entry entry;
    Camera camera;
    entry.cause = CameraFromJson(array[i], &camera);
    if (entry.cause.isEmpty() && !keys.insert(CameraKey(camera)).second)
      entry.cause = QStringLiteral("camera %1 is listed before").arg(CameraKey(camera));
    if (entry.cause.isEmpty())
      entry.camera = camera;
    else
      entry.raw = elements[i].of(text);
    out->AppendEntry(std::move(entry));
  }
  out->SetOtherMembers(others);
  return {};
}

QByteArray SerializeInventory(const Inventory& inventory) {
  QByteArray out = "{\n  \"version\": " + QByteArray::number(kFileVersion) + ",\n";
  for (const QByteArray& member : inventory.otherMembers()) out += "  " + member + ",\n";
  out += "  \"cameras\": [";
  bool first = true;
  for (const Inventory::Entry& entry : inventory.entries()) {
    out += first ? "\n    " : ",\n    ";
    out += entry.camera ? CameraToJson(*entry.camera) : entry.raw;
    first = false;
  }
  out += first ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace inventory
