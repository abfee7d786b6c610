// SPDX-License-Identifier: MIT
#pragma once
// What the page for many cameras reads from and writes to the inventory: the names and groups
// the user gave (here or on the command line).
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "app/ManyGrid.h"
#include "inventory/InventoryError.h"

// Each camera's name and groups as the inventory knows them by its MAC; a camera it does not
// know keeps the search's name. An inventory that cannot be read changes nothing.
void FillNaming(std::vector<ManyCamera>* cameras);
// A camera the inventory does not know yet is kept as the search found it first.
inventory::Error RenameInInventory(const ManyCamera& camera, const QString& name);
inventory::Error SetGroupsInInventory(const ManyCamera& camera, const QStringList& groups);
// "b, a" from the user: the groups, trimmed, empty ones dropped, each once, sorted as the
// inventory keeps them.
QStringList ParseGroups(const QString& text);
