// SPDX-License-Identifier: MIT
#pragma once
// Cameras that moved: after a DHCP lease changed, a search finds a known MAC at a new address.
#include <QString>
#include <vector>

#include "inventory/Camera.h"
#include "inventory/Inventory.h"

namespace inventory {

struct AddressChange {
  QString mac;
  QString name;
  QString oldHost;
  uint16_t oldPort = 0;
  QString newHost;
  uint16_t newPort = 0;
};

// Every entry whose MAC a search found gets the address, model and firmware found and last
// seen = now (name, groups and last result stay); the returned list holds those whose address
// changed. Sightings of unknown MACs, or that are no valid camera, change nothing.
std::vector<AddressChange> RefindCameras(Inventory* inventory,
                                         const std::vector<Sighting>& sightings,
                                         const QString& now);

}  // namespace inventory
