// SPDX-License-Identifier: MIT
#pragma once
// The cameras the agent may serve: those of its inventory file and nothing else. Rules and
// commands name them by name, MAC or group; topics and replies key them by the MAC as twelve
// lower-case hex digits.
#include <QString>
#include <QStringList>
#include <vector>

#include "inventory/Camera.h"
#include "inventory/Inventory.h"

namespace agent {

// The inventory file the agent reads: the configured one, else the user's.
QString InventoryFileFor(const QString& configured);
// Reads the inventory from that file (missing: empty); false with why.
bool LoadSiteInventory(const QString& file, inventory::Inventory* out, QString* why);

// "001122aabbcc" from "00:11:22:AA:BB:CC"; empty for a camera without a MAC.
QString MacKey(const QString& mac);
// "00:11:22:aa:bb:cc" from twelve hex digits (any case); empty when the text is not that.
QString MacFromKey(const QString& key);

// The cameras a list of references names, each once in the order first named. A reference
// is "name:X", "mac:M", "group:G" or a plain camera name. False, with why, at the first that
// names no camera, names two, or names a camera that has no MAC (it could not be keyed).
bool ResolveSiteCameras(const inventory::Inventory& inventory, const QStringList& references,
                        std::vector<inventory::Camera>* out, QString* why);

}  // namespace agent
