// SPDX-License-Identifier: MIT
#pragma once
// What Sonvelle keeps of each camera beyond a search: the loudness offset of a camera and of a
// group, what it put into each slot of the card and what it last started there.
#include <QDateTime>
#include <QString>

#include "inventory/Camera.h"
#include "inventory/Inventory.h"
#include "inventory/InventoryError.h"

namespace inventory {

// "-6".."+6" (a sign is optional, "0" too); empty when fine, else why not.
QString ParseLoudnessOffset(const QString& text, int* offset);

Error SetLoudnessOffset(Inventory& inventory, const QString& key, int offset);
// Group offsets live in the file's "group_offsets" member; 0 removes the group's.
Error SetGroupOffset(Inventory& inventory, const QString& group, int offset);
int GroupOffset(const Inventory& inventory, const QString& group);
// The camera's own offset plus those of its groups, held within the offsets' range.
int EffectiveOffset(const Inventory& inventory, const Camera& camera);

// A slot's new content; what Sonvelle started there before is no longer what plays.
Error RecordSlot(Inventory& inventory, const QString& key, uint32_t slot,
                 const SlotRecord& content);
// The slot now playing (slot 0: Sonvelle stopped the camera), its length from the slot's record.
Error RecordStarted(Inventory& inventory, const QString& key, uint32_t slot, const QString& when);

// Whether what Sonvelle started may still be playing at now: a sound of unknown length is
// taken as playing until Sonvelle stops it or starts another.
bool StillPlaying(const StartedRecord& started, const QDateTime& now);

}  // namespace inventory
