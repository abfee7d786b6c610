// SPDX-License-Identifier: MIT
#pragma once
// What the inventory knows Sonvelle put into each slot of the cameras of the page for many
// cameras, so that a slot on the card is shown by its sound's name.
#include <vector>

#include "app/ManyGrid.h"
#include "inventory/Inventory.h"

// The names by slot for the camera of that MAC ("025356000001", as a search reports it, or
// with ':' or '-' between the pairs); empty names where the inventory knows none.
std::array<QString, kSlotCount> KnownSounds(const inventory::Inventory& inventory,
                                            const QString& mac);
// Each camera's known sounds from the user's inventory; an inventory that cannot be read
// leaves them all unknown, as a camera the page found by a search alone.
void FillKnownSounds(std::vector<ManyCamera>* cameras);
