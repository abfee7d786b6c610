// SPDX-License-Identifier: MIT
#include "app/ManyKnownSounds.h"

#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"

// Turns the inventory's per-slot records into arrays of sound names for the page, reading the
// inventory once for the whole list of cameras.
static_assert(inventory::kRecordedSlots == kSlotCount);

std::array<QString, kSlotCount> KnownSounds(const inventory::Inventory& inventory,
                                            const QString& mac) {
  std::array<QString, kSlotCount> names;
  QString key;
  if (!inventory::NormaliseMac(inventory::JoinedMac(mac), &key)) return names;
  const inventory::Camera* camera = inventory.Find(key);
  if (!camera) return names;
  // Slots count from 1 and the array from 0, so slot 1 fills names[0]; a recorded slot outside the
  // range is skipped rather than written past the array.
  for (const auto& [slot, content] : camera->record.onCard)
    if (slot >= 1 && slot <= kSlotCount) names[slot - 1] = content.source;
  return names;
}

void FillKnownSounds(std::vector<ManyCamera>* cameras) {
  inventory::Inventory inventory;
  if (!inventory::LoadInventory(&inventory).ok()) return;
  for (ManyCamera& camera : *cameras) camera.knownSounds = KnownSounds(inventory, camera.mac);
}
