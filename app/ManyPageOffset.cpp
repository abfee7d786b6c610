// SPDX-License-Identifier: MIT
// The page's loudness offset: kept in the inventory for the cameras chosen in the list (a
// camera the inventory does not know yet is kept as the search found it), so that the sounds
// prepared for them from then on are that much louder or quieter.
#include <QTreeWidget>

#include "app/DlgMany.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraRecords.h"
#include "inventory/InventoryStore.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"

using namespace res::many;
using platform::ui::AppMessageBox;

void CDlgMany::OnSetOffset() {
  int offset = 0;
  if (const QString problem =
          inventory::ParseLoudnessOffset(GetDlgItemText(kOffsetEdit).trimmed(), &offset);
      !problem.isEmpty()) {
    AppMessageBox(QStringLiteral("The offset was not kept: %1.").arg(problem));
    return;
  }
  std::vector<int> rows;
  if (m_table != nullptr)
    for (QTreeWidgetItem* item : m_table->selectedItems())
      rows.push_back(m_table->indexOfTopLevelItem(item));
  if (rows.empty()) {
    AppMessageBox(QStringLiteral("Choose the cameras in the list first."));
    return;
  }
  const QString now = inventory::NowUtc();
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        for (int row : rows) {
          const ManyCamera& c = m_grid.Rows()[static_cast<size_t>(row)].camera;
          const QString mac = ManyInventoryKey(c.mac);
          if (mac.isEmpty())
            return inventory::Fail(inventory::ErrorKind::Invalid,
                                   QStringLiteral("%1 has no MAC to keep it by").arg(c.name));
          if (!inventory.Find(mac)) {
            const inventory::Sighting seen{c.name,         mac,     c.address.host,
                                           c.address.port, c.model, c.firmware};
            if (inventory::Error e = inventory.Upsert(seen, now); !e.ok()) return e;
          }
          if (inventory::Error e = inventory::SetLoudnessOffset(inventory, mac, offset); !e.ok())
            return e;
        }
        *changed = true;
        return inventory::Error{};
      });
  if (!error.ok()) {
    AppMessageBox(QStringLiteral("The offset was not kept: %1.").arg(error.text));
    return;
  }
  const QString kept = QStringLiteral("loudness offset %1%2 dB kept")
                           .arg(offset > 0 ? QStringLiteral("+") : QString())
                           .arg(offset);
  for (int row : rows) {
    m_grid.SetResult(row, true, kept, {});
    m_dirty[static_cast<size_t>(row)] = true;
  }
  Refresh();
}
