// SPDX-License-Identifier: MIT
#pragma once
// The inventory file of the current user, beside the settings store: read, and changed under
// a lock so that processes of the same user never lose each other's changes.
#include <QString>
#include <functional>

#include "inventory/Inventory.h"
#include "inventory/InventoryError.h"

namespace inventory {

// SONVELLE_INVENTORY_FILE, else sonvelle/cameras.json in the user's config folder
// (platform/user_folders.h); empty when the user has none.
QString InventoryPath();

// A missing file is an empty inventory. Damaged entries come back in the inventory's damage().
Error LoadInventory(Inventory* out);
// The same for an inventory file named by a configuration (empty: the user's).
Error LoadInventoryFile(const QString& file, Inventory* out);

// Reads the file under an exclusive lock, lets op change the inventory and, when op succeeds
// and says it changed something, replaces the file atomically (mode 0600) before the lock is
// released. A file that is not an inventory, read-only, or behind a link that leads nowhere is
// an error naming the path and the cause; op is not run and the file is left as it is. A lock
// held by another process for longer than lockWaitMs is such an error too.
inline constexpr int kLockWaitMs = 10000;
Error UpdateInventory(const std::function<Error(Inventory& inventory, bool* changed)>& op,
                      int lockWaitMs = kLockWaitMs);
Error UpdateInventoryFile(const QString& file,
                          const std::function<Error(Inventory& inventory, bool* changed)>& op,
                          int lockWaitMs = kLockWaitMs);

}  // namespace inventory
