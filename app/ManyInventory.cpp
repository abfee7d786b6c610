// SPDX-License-Identifier: MIT
#include "app/ManyInventory.h"

#include <set>

#include "app/ManyHealth.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"

namespace {

// The camera's key, adding it as the search found it when the inventory has none.
inventory::Error Known(inventory::Inventory& inventory, const ManyCamera& c, QString* key) {
  *key = ManyInventoryKey(c);
  // Without a key there is nothing to file the camera under, so the caller's whole change ends
  // here with an Invalid error.
  if (key->isEmpty())
    return inventory::Fail(inventory::ErrorKind::Invalid,
                           QStringLiteral("%1 has no MAC to keep it by").arg(c.name));
  // A camera already on record is left untouched, so the search's name cannot replace one the user
  // gave.
  if (inventory.Find(*key) != nullptr) return inventory::Error{};
  const inventory::Sighting seen{c.name, *key, c.address.host, c.address.port, c.model, c.firmware};
  return inventory.Upsert(seen, inventory::NowUtc());
}

}  // namespace

void FillNaming(std::vector<ManyCamera>* cameras) {
  inventory::Inventory inventory;
  if (!inventory::LoadInventory(&inventory).ok()) return;
  for (ManyCamera& camera : *cameras) {
    const QString key = ManyInventoryKey(camera);
    const inventory::Camera* known = key.isEmpty() ? nullptr : inventory.Find(key);
    if (known == nullptr) continue;
    // A record without a name leaves the search's name standing, whereas the groups below are
    // replaced even when the record has none.
    if (!known->name.isEmpty()) camera.name = known->name;
    camera.groups.clear();
    for (const QString& group : known->groups) camera.groups << group;
  }
}

inventory::Error RenameInInventory(const ManyCamera& camera, const QString& name) {
  return inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
    QString key;
    // An early return leaves *changed unset, so it is set only once both steps have succeeded.
    if (inventory::Error e = Known(inventory, camera, &key); !e.ok()) return e;
    if (inventory::Error e = inventory.Rename(key, name); !e.ok()) return e;
    *changed = true;
    return inventory::Error{};
  });
}

inventory::Error SetGroupsInInventory(const ManyCamera& camera, const QStringList& groups) {
  return inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
    QString key;
    if (inventory::Error e = Known(inventory, camera, &key); !e.ok()) return e;
    // A copy, because the removals below change the camera's own set while this one is being
    // walked. With {a, b} before and b, c wanted, a is removed, c is added and b is not touched.
    const std::set<QString> before = inventory.Find(key)->groups;
    for (const QString& group : before)
      if (!groups.contains(group))
        if (inventory::Error e = inventory.RemoveFromGroup(key, group); !e.ok()) return e;
    for (const QString& group : groups)
      if (!before.count(group))
        if (inventory::Error e = inventory.AddToGroup(key, group); !e.ok()) return e;
    *changed = true;
    return inventory::Error{};
  });
}

// Duplicates are compared after trimming and with case, so " b, a,,b" gives a, b, while "A,a"
// keeps both.
QStringList ParseGroups(const QString& text) {
  QStringList groups;
  for (const QString& part : text.split(u','))
    if (const QString group = part.trimmed(); !group.isEmpty() && !groups.contains(group))
      groups << group;
  groups.sort();
  return groups;
}
