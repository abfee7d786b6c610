// SPDX-License-Identifier: MIT
#include "inventory/CameraJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "inventory/CameraFields.h"
#include "inventory/CameraHealth.h"

namespace inventory {

namespace {

// Reads a camera from a JSON object and writes it back, for both slot and stream cameras.
// CameraFromJson fills a local Camera from the plain fields, then from the health and record
// members, and finishes with CheckCamera; the caller's camera is replaced only when every step
// succeeds. CameraToJson writes the fixed keys first and then appends optional fragments that
// bring their own leading comma. Known decides which keys belong to this format: depending on the
// caller's choice the others are refused, or kept in the record and written out again.
const char* const kKeys[] = {"name",     "mac",    "host",      "port",       "model",
                             "firmware", "groups", "last_seen", "last_result"};
// Written only when they hold something, so that a camera Sonvelle never served reads as before.
const char* const kRecordKeys[] = {"loudness_offset", "slots", "started"};
// A stream camera's, written only for one, so that the file of slot cameras is as before.
const char* const kStreamKeys[] = {"rtsp", "credentialsFile"};

// A new key that is written must be found here as well. Otherwise Refuse mode rejects the writer's
// own output, and the other mode also collects the key in others and writes it twice.
bool Known(const QString& key) {
  return IsHealthKey(key) ||
         std::find(std::begin(kStreamKeys), std::end(kStreamKeys), key) != std::end(kStreamKeys) ||
         std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys) ||
         std::find(std::begin(kRecordKeys), std::end(kRecordKeys), key) != std::end(kRecordKeys);
}

// A JSON value compact, as the toolkit writes it.
QByteArray CompactJson(const QJsonValue& value) {
  // A QJsonDocument holds only an array or an object at its top, so the value is wrapped in an
  // array and the brackets are cut off: "[5]" gives "5".
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

// Both bounds are inclusive. *out is written only on success, so a caller's default survives a
// failure.
bool WholeNumber(const QJsonValue& value, double least, double most, int64_t* out) {
  const double number = value.toDouble(least - 1);
  // The range test comes before the cast to int64_t, which keeps the cast within what the type can
  // hold. 3.5 fails because the cast gives 3.
  if (!value.isDouble() || number < least || number > most || number != double(int64_t(number)))
    return false;
  *out = int64_t(number);
  return true;
}

// One day, 86,400,000 ms: the longest duration accepted for a slot or a started sound.
constexpr double kMaxDurationMs = 24.0 * 3600 * 1000;

// An empty time is allowed and means none was recorded. A valid one is rewritten to milliseconds
// in UTC, so "2026-01-31T12:00:00Z" becomes "2026-01-31T12:00:00.000Z".
QString TimeProblem(const char* what, QString* when) {
  if (when->isEmpty()) return {};
  const QDateTime time = QDateTime::fromString(*when, Qt::ISODate);
  if (!time.isValid() || when->size() > 40)
    return QStringLiteral("%1 '%2' is no ISO 8601 time").arg(QLatin1String(what), *when);
  *when = RecordTime(time);
  return {};
}

QString SlotFromJson(const QJsonValue& value, SlotRecord* slot) {
  if (!value.isObject()) return QStringLiteral("a slot is not an object");
  const QJsonObject object = value.toObject();
  // Unknown keys are refused here even when the camera's own are kept, because a SlotRecord has no
  // place to carry them and they would be lost on the next write.
  for (auto it = object.begin(); it != object.end(); ++it) {
    static const char* const kSlotKeys[] = {"source", "sha256", "duration_ms", "loudness", "when"};
    if (std::find(std::begin(kSlotKeys), std::end(kSlotKeys), it.key()) == std::end(kSlotKeys))
      return QStringLiteral("a slot has the unknown key '%1'").arg(it.key());
  }
  const QJsonValue source = object.value(QLatin1String("source"));
  const QJsonValue hash = object.value(QLatin1String("sha256"));
  const QJsonValue when = object.value(QLatin1String("when"));
  // The source is the one member a slot must have; an absent one is no string and fails here.
  if (!source.isString() || source.toString().size() > kMaxTextLength)
    return QStringLiteral("a slot's source is no text of up to %1 characters").arg(kMaxTextLength);
  slot->source = source.toString();
  static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{64}$"));
  if (!hash.isUndefined() && !(hash.isString() && kHex.match(hash.toString()).hasMatch()))
    return QStringLiteral("a slot's sha256 is not 64 lower-case hex digits");
  // An absent hash gives an empty string, which SlotToJson leaves out again.
  slot->sha256 = hash.toString();
  if (const QJsonValue ms = object.value(QLatin1String("duration_ms")); !ms.isUndefined()) {
    if (!WholeNumber(ms, 0, kMaxDurationMs, &slot->durationMs))
      return QStringLiteral("a slot's duration_ms is no whole number of milliseconds");
  }
  if (const QJsonValue lufs = object.value(QLatin1String("loudness")); !lufs.isUndefined()) {
    if (!lufs.isDouble() || lufs.toDouble() < -70 || lufs.toDouble() > 0)
      return QStringLiteral("a slot's loudness is no LUFS from -70 to 0");
    // Set only when the key is present, so a missing loudness stays distinct from a measured 0.
    slot->loudness = lufs.toDouble();
  }
  if (!when.isUndefined() && !when.isString())
    return QStringLiteral("a slot's when is not a string");
  slot->when = when.toString();
  return TimeProblem("a slot's when", &slot->when);
}

// Fills the record as it goes, so after a failure it may be half filled. CameraFromJson passes a
// local camera's record and drops it then.
QString RecordFromJson(const QJsonObject& object, CameraRecord* record) {
  if (const QJsonValue offset = object.value(QLatin1String("loudness_offset"));
      !offset.isUndefined()) {
    int64_t value = 0;
    if (!WholeNumber(offset, kMinLoudnessOffset, kMaxLoudnessOffset, &value))
      return QStringLiteral("loudness_offset is no whole number from %1 to %2")
          .arg(kMinLoudnessOffset)
          .arg(kMaxLoudnessOffset);
    record->loudnessOffset = int(value);
  }
  if (const QJsonValue card = object.value(QLatin1String("slots")); !card.isUndefined()) {
    if (!card.isObject()) return QStringLiteral("slots is not an object");
    const QJsonObject byNumber = card.toObject();
    for (auto it = byNumber.begin(); it != byNumber.end(); ++it) {
      bool ok = false;
      const uint slot = it.key().toUInt(&ok);
      // The comparison with the number's plain form refuses spellings such as "01", which would
      // otherwise land in the same onCard entry as "1".
      if (!ok || slot < 1 || slot > kRecordedSlots || it.key() != QString::number(slot))
        return QStringLiteral("slots has '%1', no slot from 1 to %2")
            .arg(it.key())
            .arg(kRecordedSlots);
      if (const QString problem = SlotFromJson(it.value(), &record->onCard[slot]);
          !problem.isEmpty())
        return problem;
    }
  }
  if (const QJsonValue started = object.value(QLatin1String("started")); !started.isUndefined()) {
    const QJsonObject o = started.toObject();
    int64_t slot = 0;
    // A started member must name a slot: slot 0 means nothing plays, and the writer then leaves
    // the whole member out.
    if (!started.isObject() ||
        !WholeNumber(o.value(QLatin1String("slot")), 1, kRecordedSlots, &slot))
      return QStringLiteral("started has no slot from 1 to %1").arg(kRecordedSlots);
    record->started.slot = uint32_t(slot);
    if (const QJsonValue ms = o.value(QLatin1String("duration_ms"));
        !ms.isUndefined() && !WholeNumber(ms, 0, kMaxDurationMs, &record->started.durationMs))
      return QStringLiteral("started's duration_ms is no whole number of milliseconds");
    record->started.when = o.value(QLatin1String("when")).toString();
    if (const QString problem = TimeProblem("started's when", &record->started.when);
        !problem.isEmpty())
      return problem;
  }
  // In Refuse mode CameraFromJson has already returned for such keys, so this collects something
  // only when unknown keys are kept.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!Known(it.key())) record->others.emplace_back(it.key(), CompactJson(it.value()));
  return {};
}

// Writes source unconditionally because SlotFromJson demands it; the other members are left out
// when they hold their default, which is what reading gives for an absent key.
QByteArray SlotToJson(const SlotRecord& slot) {
  QByteArray out = "{\"source\":" + JsonString(slot.source);
  if (!slot.sha256.isEmpty()) out += ",\"sha256\":" + JsonString(slot.sha256);
  if (slot.durationMs > 0) out += ",\"duration_ms\":" + QByteArray::number(slot.durationMs);
  // Kept to one decimal, so -14.26 is read back as -14.3.
  if (slot.loudness) out += ",\"loudness\":" + QByteArray::number(*slot.loudness, 'f', 1);
  if (!slot.when.isEmpty()) out += ",\"when\":" + JsonString(slot.when);
  return out + '}';
}

// Each member starts with a comma, so the result can only follow another member in an object. It
// is empty when the record holds nothing.
QByteArray RecordToJson(const CameraRecord& record) {
  QByteArray out;
  if (record.loudnessOffset != 0)
    out += ",\"loudness_offset\":" + QByteArray::number(record.loudnessOffset);
  if (!record.onCard.empty()) {
    out += ",\"slots\":{";
    bool first = true;
    // The map runs in slot order, so the same record gives the same bytes each time.
    for (const auto& [slot, content] : record.onCard) {
      if (!first) out += ',';
      first = false;
      out += '"' + QByteArray::number(slot) + "\":" + SlotToJson(content);
    }
    out += '}';
  }
  if (record.started.slot != 0) {
    out += ",\"started\":{\"slot\":" + QByteArray::number(record.started.slot);
    if (!record.started.when.isEmpty()) out += ",\"when\":" + JsonString(record.started.when);
    if (record.started.durationMs > 0)
      out += ",\"duration_ms\":" + QByteArray::number(record.started.durationMs);
    out += '}';
  }
  // The value is already compact JSON from CompactJson and goes in as it is; putting it through
  // JsonString would turn it into a quoted string.
  for (const auto& [key, value] : record.others) out += ',' + JsonString(key) + ':' + value;
  return out;
}

bool ReadText(const QJsonObject& object, const char* key, QString* out, QString* cause) {
  const QJsonValue value = object.value(QLatin1String(key));
  // An absent key leaves *out at its default. A JSON null is not absent, and is refused below as
  // no string.
  if (value.isUndefined()) return true;
  if (!value.isString()) {
    *cause = QStringLiteral("%1 is not a string").arg(QLatin1String(key));
    return false;
  }
  *out = value.toString();
  return true;
}

}  // namespace

QString CameraFromJson(const QJsonValue& value, Camera* camera, UnknownKeys unknown) {
  if (!value.isObject()) return QStringLiteral("not a JSON object");
  const QJsonObject object = value.toObject();
  // The mode is part of the loop condition, so when unknown keys are kept the loop does not run
  // and RecordFromJson gathers them instead.
  for (auto it = object.begin(); unknown == UnknownKeys::Refuse && it != object.end(); ++it) {
    if (!Known(it.key())) return QStringLiteral("unknown key '%1'").arg(it.key());
  }
  Camera out;
  QString cause;
  // The first failing read stops the chain, so cause names that field. For a stream camera the
  // host read here is replaced in CheckCamera by the one from its URL.
  if (!ReadText(object, "name", &out.name, &cause) || !ReadText(object, "mac", &out.mac, &cause) ||
      !ReadText(object, "host", &out.host, &cause) ||
      !ReadText(object, "model", &out.model, &cause) ||
      !ReadText(object, "firmware", &out.firmware, &cause) ||
      !ReadText(object, "last_seen", &out.lastSeen, &cause) ||
      !ReadText(object, "last_result", &out.lastResult, &cause) ||
      !ReadText(object, "rtsp", &out.rtsp, &cause) ||
      !ReadText(object, "credentialsFile", &out.credentialsFile, &cause))
    return cause;
  if (const QJsonValue port = object.value(QLatin1String("port")); !port.isUndefined()) {
    const double number = port.toDouble(-1);
    // The range is tested before int(number) and the cast to uint16_t, so neither can overflow;
    // 80.5 fails the last comparison. An absent port stays at kDefaultPort.
    if (!port.isDouble() || number < 1 || number > 65535 || number != int(number))
      return QStringLiteral("port is no number from 1 to 65535");
    out.port = static_cast<uint16_t>(number);
  }
  if (const QJsonValue groups = object.value(QLatin1String("groups")); !groups.isUndefined()) {
    if (!groups.isArray()) return QStringLiteral("groups is not an array");
    // Counts the array's entries before the set removes duplicates, so 65 copies of one name are
    // refused although they would make a single group. The names themselves are checked in
    // CheckCamera.
    if (groups.toArray().size() > kMaxGroupsPerCamera)
      return QStringLiteral("more than %1 groups").arg(kMaxGroupsPerCamera);
    for (const QJsonValue& group : groups.toArray()) {
      if (!group.isString()) return QStringLiteral("a group is not a string");
      out.groups.insert(group.toString());
    }
  }
  if (const QString problem = HealthFromJson(object, &out.health); !problem.isEmpty())
    return problem;
  if (const QString problem = RecordFromJson(object, &out.record); !problem.isEmpty())
    return problem;
  // Comes last because it needs all fields in place: it ties the credentials file to the URL and
  // normalises the MAC and last-seen time.
  if (const QString problem = CheckCamera(&out); !problem.isEmpty()) return problem;
  *camera = out;
  return {};
}

QByteArray JsonString(const QString& text) {
  // The toolkit's own writer escapes; the array's brackets are all that is ours to strip.
  QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // Its reader drops a raw byte order mark that opens a string, so that one goes escaped.
  array.replace("\xEF\xBB\xBF", "\\ufeff");
  // Cuts the array's brackets and keeps the quotes: for the text ab, ["ab"] becomes "ab" in its
  // quotes, ready to use as a key or a value.
  return array.mid(1, array.size() - 2);
}

QByteArray CameraToJson(const Camera& camera, bool withHealth) {
  QByteArray groups = "[";
  for (const QString& group : camera.groups) {
    // The text starts as "[", so a size above 1 means a group has been written and a comma is due.
    // The set is sorted, which keeps the order of groups stable.
    if (groups.size() > 1) groups += ',';
    groups += JsonString(group);
  }
  groups += ']';
  // Paired with kKeys by index: the entries must stay in the same order and number, or values land
  // under the wrong keys or the loop below reads past the end.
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
  if (!camera.rtsp.isEmpty()) out += ",\"rtsp\":" + JsonString(camera.rtsp);
  if (!camera.credentialsFile.isEmpty())
    out += ",\"credentialsFile\":" + JsonString(camera.credentialsFile);
  // No comma is added here or for the record, since both fragments start with their own or are
  // empty. withHealth makes the health members appear even for a camera never checked.
  out += HealthToJson(camera.health, withHealth);
  out += RecordToJson(camera.record);
  out += '}';
  return out;
}

}  // namespace inventory
