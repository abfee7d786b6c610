// SPDX-License-Identifier: MIT
#pragma once
// The inventory file's text: {"version": 1, "cameras": [ one object per camera ]}.
#include <QByteArray>

#include "inventory/Inventory.h"
#include "inventory/InventoryError.h"

namespace inventory {

inline constexpr int kFileVersion = 1;

// Empty text is an empty inventory. Text that is not JSON, not this layout or from a newer
// version is an error (ErrorKind::Damaged) and must not be replaced; a camera entry that does
// not read is kept in the inventory as damage, with its bytes.
Error ParseInventoryFile(const QByteArray& text, Inventory* out);
// One camera a line; damaged entries exactly as they were read.
QByteArray SerializeInventory(const Inventory& inventory);

}  // namespace inventory
