// SPDX-License-Identifier: MIT
#include "inventory/CameraRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"

namespace inventory {

namespace {

const QString kGroupOffsets = QStringLiteral("group_offsets");

QJsonObject GroupOffsets(const Inventory& inventory) {
  const QByteArray member = inventory.OtherMember(kGroupOffsets);
  const qsizetype colon = member.indexOf(':');
  if (colon < 0) return {};
  return QJsonDocument::fromJson(member.mid(colon + 1)).object();
}

QString OffsetRange() {
  return QStringLiteral("a loudness offset is a whole number of dB from %1 to +%2")
      .arg(kMinLoudnessOffset)
      .arg(kMaxLoudnessOffset);
}

}  // namespace

QString ParseLoudnessOffset(const QString& text, int* offset) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok || text.trimmed() != text || value < kMinLoudnessOffset || value > kMaxLoudnessOffset)
    return QStringLiteral("'%1': %2").arg(text, OffsetRange());
  *offset = value;
  return {};
}

Error SetLoudnessOffset(Inventory& inventory, const QString& key, int offset) {
  if (offset < kMinLoudnessOffset || offset > kMaxLoudnessOffset)
    return Fail(ErrorKind::Invalid, OffsetRange());
  return inventory.ChangeCamera(key, [offset](Camera* camera) {
    camera->record.loudnessOffset = offset;
    return QString();
  });
}

Error SetGroupOffset(Inventory& inventory, const QString& group, int offset) {
  if (!IsGroupName(group))
    return Fail(ErrorKind::Invalid, QStringLiteral("'%1' is no group name").arg(group));
  if (offset < kMinLoudnessOffset || offset > kMaxLoudnessOffset)
    return Fail(ErrorKind::Invalid, OffsetRange());
  QJsonObject offsets = GroupOffsets(inventory);
  if (offset == 0)
    offsets.remove(group);
  else
    offsets.insert(group, offset);
  inventory.SetOtherMember(
      kGroupOffsets, offsets.isEmpty() ? QByteArray()
                                       : JsonString(kGroupOffsets) + ": " +
                                             QJsonDocument(offsets).toJson(QJsonDocument::Compact));
  return {};
}

int GroupOffset(const Inventory& inventory, const QString& group) {
  const int offset = GroupOffsets(inventory).value(group).toInt(0);
  return std::clamp(offset, kMinLoudnessOffset, kMaxLoudnessOffset);
}

int EffectiveOffset(const Inventory& inventory, const Camera& camera) {
  int offset = camera.record.loudnessOffset;
  for (const QString& group : camera.groups) offset += GroupOffset(inventory, group);
  return std::clamp(offset, kMinLoudnessOffset, kMaxLoudnessOffset);
}

Error RecordSlot(Inventory& inventory, const QString& key, uint32_t slot,
                 const SlotRecord& content) {
  if (slot < 1 || slot > kRecordedSlots)
    return Fail(ErrorKind::Invalid, QStringLiteral("no slot %1").arg(slot));
  return inventory.ChangeCamera(key, [&](Camera* camera) {
    SlotRecord kept = content;
    kept.source = kept.source.left(kMaxTextLength);
    camera->record.onCard[slot] = kept;
    // The camera plays from the card: a slot written over no longer plays what was started.
    if (camera->record.started.slot == slot) camera->record.started = StartedRecord{};
    return QString();
  });
}

Error RecordStarted(Inventory& inventory, const QString& key, uint32_t slot, const QString& when) {
  if (slot > kRecordedSlots)
    return Fail(ErrorKind::Invalid, QStringLiteral("no slot %1").arg(slot));
  return inventory.ChangeCamera(key, [&](Camera* camera) {
    StartedRecord started;
    if (slot != 0) {
      started.slot = slot;
      started.when = when;
      const auto it = camera->record.onCard.find(slot);
      started.durationMs = it == camera->record.onCard.end() ? 0 : it->second.durationMs;
    }
    camera->record.started = started;
    return QString();
  });
}

bool StillPlaying(const StartedRecord& started, const QDateTime& now) {
  if (started.slot == 0) return false;
  if (started.durationMs <= 0) return true;
  const QDateTime when = QDateTime::fromString(started.when, Qt::ISODate);
  if (!when.isValid()) return true;
  return now < when.addMSecs(started.durationMs);
}

}  // namespace inventory
