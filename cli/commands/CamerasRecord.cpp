// SPDX-License-Identifier: MIT
#include "cli/commands/CamerasRecord.h"

#include <cstdio>
#include <vector>

#include "cli/commands/CamerasStream.h"
#include "cli/commands/Commands.h"
#include "cli/options/MacForms.h"
#include "cli/reports/Messages.h"
#include "fleet/ShownText.h"
#include "inventory/CameraRecords.h"
#include "inventory/CameraReference.h"
#include "inventory/InventoryStore.h"

namespace {

using inventory::Camera;
using inventory::Error;
using inventory::ErrorKind;
using inventory::Inventory;

const QLatin1String kGroupPrefix("group:");

int Failed(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Invalid:
    case ErrorKind::NotFound:
    case ErrorKind::Ambiguous:
    case ErrorKind::Exists: return UsageError(kCamerasCommand, error.text);
    default: SayToUser(kCamerasCommand, error.text); return kExitFailed;
  }
}

// The cameras a REF names: a CAMERA word, or group:NAME.
Error Find(const Inventory& inventory, const QString& text, std::vector<Camera>* found) {
  inventory::CameraReference reference;
  Error parsed = text.startsWith(kGroupPrefix)
                     ? inventory::GroupReference(text.mid(kGroupPrefix.size()), &reference)
                     : inventory::ParseCameraReference(CameraWordWithJoinedMac(text), &reference);
  if (!parsed.ok()) return parsed;
  return inventory::FindCameras(inventory, reference, found);
}

QString Signed(int offset) {
  return offset > 0 ? QStringLiteral("+%1").arg(offset) : QString::number(offset);
}

QString Length(int64_t ms) {
  if (ms <= 0) return QStringLiteral("length unknown");
  return QStringLiteral("%1:%2")
      .arg(ms / 60000)
      .arg(double(ms % 60000) / 1000, 4, 'f', 1, QLatin1Char('0'));
}

void Print(const Inventory& inventory, const Camera& c) {
  QString text = QStringLiteral("%1 (%2)\n")
                     .arg(ShownText(c.name.isEmpty() ? c.host : c.name), inventory::CameraKey(c));
  text += QStringLiteral("  address          %1:%2\n").arg(ShownText(c.host)).arg(c.port);
  if (inventory::IsStreamCamera(c)) {
    // The path only: what the file holds is read when the camera talks, and never shown.
    text += QStringLiteral("  kind             stream camera, reached live (talk)\n");
    text += QStringLiteral("  rtsp             %1\n").arg(ShownText(c.rtsp));
    text += QStringLiteral("  credentials      %1\n")
                .arg(c.credentialsFile.isEmpty() ? QStringLiteral("from %1 and %2")
                                                       .arg(QLatin1String(kRtspUserVariable),
                                                            QLatin1String(kRtspPasswordVariable))
                                                 : ShownText(c.credentialsFile));
  }
  const QStringList groups(c.groups.begin(), c.groups.end());
  text += QStringLiteral("  groups           %1\n")
              .arg(groups.isEmpty() ? QStringLiteral("-") : groups.join(u','));
  QString offsets = QStringLiteral("%1 dB").arg(Signed(inventory::EffectiveOffset(inventory, c)));
  QStringList parts{QStringLiteral("own %1").arg(Signed(c.record.loudnessOffset))};
  for (const QString& group : c.groups)
    if (const int offset = inventory::GroupOffset(inventory, group); offset != 0)
      parts.append(QStringLiteral("group %1 %2").arg(group, Signed(offset)));
  text +=
      QStringLiteral("  loudness offset  %1 (%2)\n").arg(offsets, parts.join(QStringLiteral(", ")));
  for (uint32_t slot = 1; !inventory::IsStreamCamera(c) && slot <= inventory::kRecordedSlots;
       ++slot) {
    const auto it = c.record.onCard.find(slot);
    if (it == c.record.onCard.end()) {
      text += QStringLiteral("  slot %1           not put there by Sonvelle\n").arg(slot);
      continue;
    }
    const inventory::SlotRecord& s = it->second;
    QStringList facts{Length(s.durationMs)};
    if (s.loudness) facts.append(QStringLiteral("%1 LUFS").arg(*s.loudness, 0, 'f', 1));
    if (!s.sha256.isEmpty()) facts.append(QStringLiteral("sha256 %1").arg(s.sha256.left(12)));
    if (!s.when.isEmpty()) facts.append(QStringLiteral("put %1").arg(s.when));
    text += QStringLiteral("  slot %1           %2 (%3)\n")
                .arg(slot)
                .arg(ShownText(s.source), facts.join(QStringLiteral(", ")));
  }
  const inventory::StartedRecord& started = c.record.started;
  if (inventory::IsStreamCamera(c)) {
    // No card: nothing was put on it nor started.
  } else if (started.slot == 0) {
    text += QStringLiteral("  started          nothing that still plays\n");
  } else {
    const bool playing = inventory::StillPlaying(started, QDateTime::currentDateTimeUtc());
    text += QStringLiteral("  started          slot %1 at %2 (%3)\n")
                .arg(started.slot)
                .arg(started.when,
                     playing ? QStringLiteral("may still play") : QStringLiteral("ended"));
  }
  std::fputs(text.toLocal8Bit().constData(), stdout);
}

}  // namespace

int ShowCameras(const QStringList& references) {
  Inventory inventory;
  if (Error error = inventory::LoadInventory(&inventory); !error.ok()) return Failed(error);
  std::vector<Camera> shown;
  for (const QString& text : references) {
    std::vector<Camera> found;
    if (Error error = Find(inventory, text, &found); !error.ok()) return Failed(error);
    shown.insert(shown.end(), found.begin(), found.end());
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) std::fputs("\n", stdout);
    Print(inventory, shown[i]);
  }
  return kExitOk;
}

int SetLoudnessOffsets(const QStringList& references, const QString& offsetText) {
  int offset = 0;
  if (const QString problem = inventory::ParseLoudnessOffset(offsetText, &offset);
      !problem.isEmpty())
    return UsageError(kCamerasCommand, QStringLiteral("--loudness-offset %1").arg(problem));
  QStringList changed;
  const Error error = inventory::UpdateInventory([&](Inventory& inventory, bool* any) {
    for (const QString& text : references) {
      if (text.startsWith(kGroupPrefix)) {
        const QString group = text.mid(kGroupPrefix.size());
        if (Error e = inventory::SetGroupOffset(inventory, group, offset); !e.ok()) return e;
        changed.append(text);
        continue;
      }
      std::vector<Camera> found;
      if (Error e = Find(inventory, text, &found); !e.ok()) return e;
      for (const Camera& camera : found) {
        const QString key = inventory::CameraKey(camera);
        if (Error e = inventory::SetLoudnessOffset(inventory, key, offset); !e.ok()) return e;
        changed.append(key);
      }
    }
    *any = true;
    return Error{};
  });
  if (!error.ok()) return Failed(error);
  for (const QString& what : changed)
    std::printf("loudness offset %s dB: %s\n", Signed(offset).toLocal8Bit().constData(),
                what.toLocal8Bit().constData());
  return kExitOk;
}
