// SPDX-License-Identifier: MIT
#pragma once
// The camera's music slots, numbered from 1 to kSlotCount, and the file each one is stored as.
// The count itself is in res/Limits.h, where the simulated camera takes it too.
#include <cstdint>

#include "res/Limits.h"

class QString;

// "%02d.mp3" of the slot.
QString SlotFileName(uint32_t slot);
// Whether a music list text names the slot's file, which is what makes the slot playable.
bool ListHoldsSlot(const QString& musicList, uint32_t slot);
