// SPDX-License-Identifier: MIT
#include "inventory/Refind.h"

#include "inventory/CameraFields.h"

namespace inventory {

// Looks up each sighting by its normalised MAC, upserts it, and compares the entry's host and port
// before and after. A camera sighted twice at differing addresses can therefore appear twice in
// the result.
std::vector<AddressChange> RefindCameras(Inventory* inventory,
                                         const std::vector<Sighting>& sightings,
                                         const QString& now) {
  std::vector<AddressChange> changes;
  for (const Sighting& seen : sightings) {
    QString mac;
    if (!NormaliseMac(seen.mac, &mac)) continue;
    const Camera* before = inventory->Find(mac);
    if (!before) continue;
    // A copy, since Upsert may rewrite the entry that before points to.
    const Camera old = *before;
    if (!inventory->Upsert(seen, now).ok()) continue;
    const Camera* after = inventory->Find(mac);
    if (after && (after->host != old.host || after->port != old.port))
      changes.push_back({mac, old.name, old.host, old.port, after->host, after->port});
  }
  return changes;
}

}  // namespace inventory
