// SPDX-License-Identifier: MIT
#include "cli/running/StreamCameras.h"

#include <algorithm>
#include <set>

#include "fleet/ShownText.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraReference.h"
#include "inventory/InventoryStore.h"

namespace {

// name:, mac: and group: as every command reads them; a plain word is a camera's name.
inventory::Error ReferenceOf(const QString& text, inventory::CameraReference* out) {
  // mid(6) drops the six characters of "group:", so group:yard asks for the group yard. A word
  // without a known prefix goes on as a name: gate is read as name:gate.
  if (text.startsWith(QLatin1String("group:"))) return inventory::GroupReference(text.mid(6), out);
  if (text.startsWith(QLatin1String("name:")) || text.startsWith(QLatin1String("mac:")))
    return inventory::ParseCameraReference(text, out);
  return inventory::ParseCameraReference(QStringLiteral("name:") + text, out);
}

}  // namespace

bool IsStreamUrl(const QString& reference) {
  return reference.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive);
}

// Takes the references in order and sorts what they find into stream cameras, slot cameras and
// problems; a reference that fails adds its problem and the rest are still looked up.
StreamCameraSet FindStreamCameras(const QStringList& references) {
  StreamCameraSet set;
  inventory::Inventory known;
  // A failed load is not final here, since a stream URL can do without the inventory; each other
  // reference then reports it as its own problem.
  const inventory::Error loaded = inventory::LoadInventory(&known);
  std::set<QString> urls;
  const auto add = [&](const StreamCamera& camera) {
    // The URL identifies a stream camera, so one named directly and again through its group is
    // listed once, at its first place.
    if (urls.insert(camera.url).second) set.cameras.push_back(camera);
  };
  for (const QString& text : references) {
    if (IsStreamUrl(text)) {
      StreamCamera camera{QString(), QString(), text, QString()};
      // A URL the inventory holds takes that camera's record in place of the bare URL. The match
      // is exact, and with several cameras on one URL the last one counts.
      for (const inventory::Camera& c : known.cameras())
        if (c.rtsp == text) camera = StreamCameraOf(c);
      add(camera);
      continue;
    }
    if (!loaded.ok()) {
      set.problems.append(QStringLiteral("%1: %2").arg(ShownText(text), loaded.text));
      continue;
    }
    inventory::CameraReference reference;
    std::vector<inventory::Camera> found;
    inventory::Error error = ReferenceOf(text, &reference);
    if (error.ok()) error = inventory::FindCameras(known, reference, &found);
    if (!error.ok()) {
      set.problems.append(QStringLiteral("%1: %2").arg(ShownText(text), error.text));
      continue;
    }
    for (const inventory::Camera& c : found) {
      if (inventory::IsStreamCamera(c))
        add(StreamCameraOf(c));
      else if (reference.kind != inventory::ReferenceKind::Group)
        set.slotCameras.append(c.name.isEmpty() ? QStringLiteral("%1:%2").arg(c.host).arg(c.port)
                                                : c.name);
    }
  }
  return set;
}

// Gives the references left for the slot commands once the stream cameras are taken out. A
// reference that finds no stream camera stays as written. One that does is replaced by its slot
// cameras: a group of one stream camera, one slot camera with a MAC and one without yields a mac:
// reference and an entry in addresses.
QStringList SlotReferences(const QStringList& references, QList<CameraAddress>* addresses) {
  inventory::Inventory known;
  if (!inventory::LoadInventory(&known).ok()) return references;
  QStringList slot;
  for (const QString& text : references) {
    inventory::CameraReference reference;
    std::vector<inventory::Camera> found;
    if (IsStreamUrl(text) || !ReferenceOf(text, &reference).ok() ||
        !inventory::FindCameras(known, reference, &found).ok() ||
        std::none_of(found.begin(), found.end(), inventory::IsStreamCamera)) {
      if (!IsStreamUrl(text)) slot.append(text);  // its own errors are the slot part's
      continue;
    }
    for (const inventory::Camera& c : found) {
      if (inventory::IsStreamCamera(c)) continue;
      if (c.mac.isEmpty())
        addresses->append(CameraAddress{c.host, c.port});
      else
        slot.append(QStringLiteral("mac:") + c.mac);
    }
  }
  return slot;
}

bool RecordTalkResults(const std::vector<StreamCamera>& cameras,
                       const std::vector<CameraOutcome>& rows, QString* why) {
  const QString now = inventory::NowUtc();
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& known, bool* changed) {
        for (const CameraOutcome& row : rows) {
          if (row.index < 0 || size_t(row.index) >= cameras.size()) continue;
          const StreamCamera& camera = cameras[size_t(row.index)];
          // The MAC is the key where there is one, and a camera without it is found by its URL.
          const QString key = camera.mac.isEmpty() ? camera.url : camera.mac;
          if (known.Find(key) == nullptr) continue;  // a URL the inventory does not hold
          const QString what =
              row.end == CameraOutcome::End::Succeeded ? QStringLiteral("ok")
              : row.end == CameraOutcome::End::Failed  ? QStringLiteral("failed: ") + row.error
              : row.end == CameraOutcome::End::Stopped ? QStringLiteral("stopped")
                                                       : QStringLiteral("not started");
          // Only a result that was taken marks the inventory as changed; one that is refused does
          // not stop the other rows or fail the update.
          if (known.RecordResult(key, now + QStringLiteral(" talk ") + what).ok()) *changed = true;
        }
        return inventory::Error{};
      });
  if (!error.ok()) *why = error.text;
  return error.ok();
}
