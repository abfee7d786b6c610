// SPDX-License-Identifier: MIT
#include "music/MusicSlots.h"

#include <QString>

// Names a slot's file and searches list text for that name; slot 7 becomes 07.mp3.
QString SlotFileName(uint32_t slot) {
  return QString::asprintf("%02d.mp3", static_cast<int>(slot));
}

bool ListHoldsSlot(const QString& musicList, uint32_t slot) {
  return musicList.contains(SlotFileName(slot), Qt::CaseSensitive);
}
