// SPDX-License-Identifier: MIT
#include "cli/running/FleetInventory.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QDateTime>

#include "cli/options/MacForms.h"
#include "fleet/CameraSearch.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraRecords.h"
#include "inventory/CameraReference.h"
#include "inventory/InventoryStore.h"
#include "inventory/Refind.h"

namespace {

// Ties the cameras of a run to their inventory records, and writes the run's results back. Resolve
// turns references into addresses in the set, Identify then lines up a record with each index of
// the set, and the lookups, uploads noted and RecordResults all go by that index. Resolve must
// come before Identify, which takes from it the cameras that were named, and Identify again after
// the set changes. RefindMoved works apart from this, updating the stored addresses from a network
// search.
bool SameAddress(const inventory::Camera& camera, const CameraAddress& address) {
  return camera.port == address.port && camera.host.compare(address.host, Qt::CaseInsensitive) == 0;
}

QString ResultText(FleetCommand command, const CameraOutcome& o) {
  // Indexed by the command's numeric value, so the order must follow FleetCommand's.
  static constexpr const char* kNames[] = {"upload", "list", "play", "stop"};
  QString what;
  switch (o.end) {
    case CameraOutcome::End::Succeeded: what = QStringLiteral("ok"); break;
    case CameraOutcome::End::Failed:
      what = QStringLiteral("failed: ") + (o.error.isEmpty() ? o.detail : o.error);
      break;
    case CameraOutcome::End::Stopped: what = QStringLiteral("stopped"); break;
    case CameraOutcome::End::NotStarted: what = QStringLiteral("not started"); break;
  }
  // The three texts are put in by one arg call, so a percent sign within an error message is not
  // taken for a placeholder.
  return QStringLiteral("%1 %2 %3")
      .arg(inventory::NowUtc(), QLatin1String(kNames[static_cast<int>(command)]), what);
}

}  // namespace

// The values are given by position and must follow the order of Sighting's fields. The MAC is
// joined first, as Resolve does with the words it parses.
inventory::Sighting SightingOf(const discovery::CameraFields& found) {
  return inventory::Sighting{found.cameraName, JoinedMac(found.macText), found.ipAddress,
                             found.httpPort,   found.modelName,          found.firmwareVersion};
}

// A failed load is kept, not reported: Resolve raises it once a reference needs the inventory, so
// a run on plain addresses can go on.
FleetInventory::FleetInventory() { m_loadError = inventory::LoadInventory(&m_inventory); }

// Adds nothing to the set unless all references parse and resolve; on false, error holds the
// reason.
bool FleetInventory::Resolve(const QStringList& references, CameraSet* set, QString* error) {
  std::vector<inventory::CameraReference> parsed;
  QStringList wheres;
  // Parses one reference. For a line from the set, where tells its origin and leads the message;
  // "group:lobby" is looked up as the group "lobby".
  const auto add = [&](const QString& text, const QString& where) {
    const QString lead = where.isEmpty() ? QString() : where + QStringLiteral(": ");
    inventory::CameraReference reference;
    const inventory::Error checked =
        text.startsWith(QLatin1String("group:"))
            ? inventory::GroupReference(text.mid(6), &reference)
            : inventory::ParseCameraReference(CameraWordWithJoinedMac(text), &reference);
    if (!checked.ok()) {
      *error = lead + checked.text;
      return false;
    }
    // Both lists grow together, so the index of a failure below also finds the lead for its
    // message.
    parsed.push_back(reference);
    wheres.append(lead);
    return true;
  };
  for (const QString& text : references)
    if (!add(text, QString())) return false;
  for (const CameraSet::Reference& line : set->References())
    if (!add(line.text, line.where)) return false;
  // Must stay ahead of the load check, or an unreadable inventory would stop a run that names
  // nothing from it.
  if (parsed.empty()) return true;
  if (!m_loadError.ok()) {
    *error = m_loadError.text;
    return false;
  }
  const inventory::Resolution found = inventory::ResolveReferences(m_inventory, parsed);
  if (!found.failures.empty()) {
    // The first failure alone is told, even when several references did not resolve.
    const inventory::ReferenceFailure& first = found.failures.front();
    *error = wheres[first.index] +
             QStringLiteral("'%1': %2").arg(first.reference.text, first.error.text);
    return false;
  }
  for (const inventory::Camera& camera : found.cameras) {
    // A stream camera has no card to send requests to: it waits for whoever talks.
    if (inventory::IsStreamCamera(camera)) {
      m_streams.push_back(camera);
      continue;
    }
    set->Add(CameraAddress{camera.host, camera.port});
    // Remembered as named, which Identify passes on and Refindable requires.
    m_named.push_back(camera);
  }
  return true;
}

void FleetInventory::Identify(const CameraSet& set) {
  // One entry per camera of the set, empty for those the inventory does not know.
  m_known.assign(static_cast<size_t>(set.Size()), std::nullopt);
  const std::vector<inventory::Camera> all = m_inventory.cameras();
  for (qsizetype i = 0; i < set.Size(); ++i) {
    const CameraAddress& address = set.Cameras()[i];
    // The named cameras are tried first: a match by address alone is marked as not named, and
    // would lose the right to be looked for at a new address.
    const auto named = std::find_if(m_named.begin(), m_named.end(), [&](const auto& camera) {
      return SameAddress(camera, address);
    });
    if (named != m_named.end()) {
      m_known[size_t(i)] = Known{*named, true};
      continue;
    }
    if (const inventory::Camera* camera = KnownAt(all, address))
      m_known[size_t(i)] = Known{*camera, false};
  }
}

const FleetInventory::Known* FleetInventory::At(int index) const {
  // Index -1, an index past the end and an unknown camera all give null, so callers need just one
  // check.
  if (index < 0 || size_t(index) >= m_known.size() || !m_known[size_t(index)]) return nullptr;
  return &*m_known[size_t(index)];
}

// An outcome of an unknown camera is left as it came.
void FleetInventory::Fill(CameraOutcome* outcome) const {
  if (const Known* known = At(outcome->index)) {
    outcome->name = known->camera.name;
    outcome->mac = known->camera.mac;
    outcome->model = known->camera.model;
  }
}

// True for a failure without an answer from a camera that was named and has a MAC to search by. A
// camera given by its address is not followed elsewhere.
bool FleetInventory::Refindable(const CameraOutcome& o) const {
  const Known* known = At(o.index);
  // status 0 is an upload that sent nothing: its file, not the camera's address, failed.
  return known != nullptr && known->named && !known->camera.mac.isEmpty() &&
         o.end == CameraOutcome::End::Failed && !o.answered && o.status != 0;
}

QString FleetInventory::Mac(int index) const {
  const Known* known = At(index);
  return known ? known->camera.mac : QString();
}

void FleetInventory::NoteUpload(uint32_t slot, const QString& shownName, const QString& sentPath,
                                std::optional<double> loudness) {
  // A second note for the same slot replaces the first.
  m_uploads[slot] = SentRecord(shownName, sentPath, loudness);
}

void FleetInventory::NoteUploadFor(int index, uint32_t slot, const QString& shownName,
                                   const QString& sentPath, std::optional<double> loudness) {
  // Once a camera has one record of its own, RecordResults takes its own map in place of the
  // shared one, for all slots.
  m_ownUploads[index][slot] = SentRecord(shownName, sentPath, loudness);
}

int FleetInventory::LoudnessOffset(int index) const {
  const Known* known = At(index);
  return known ? inventory::EffectiveOffset(m_inventory, known->camera) : 0;
}

// A set of one, so the camera is at index 0. The inventory is loaded anew on each call, and an
// unknown address gives 0.
int LoudnessOffsetAt(const CameraAddress& address) {
  CameraSet set;
  set.Add(address);
  FleetInventory known;
  known.Identify(set);
  return known.LoudnessOffset(0);
}

const inventory::Camera* FleetInventory::KnownCamera(int index) const {
  const Known* known = At(index);
  return known ? &known->camera : nullptr;
}

uint32_t FleetInventory::PlayingSlot(int index) const {
  const Known* known = At(index);
  if (!known) return 0;
  const inventory::StartedRecord& started = known->camera.record.started;
  // What was started counts while the record says it should still be playing at this moment;
  // otherwise 0, as for an unknown camera.
  return inventory::StillPlaying(started, QDateTime::currentDateTimeUtc()) ? started.slot : 0;
}

void FleetInventory::RecordResults(FleetCommand command,
                                   const std::vector<CameraOutcome>& rows) const {
  std::vector<CardChange> changes;
  for (const CameraOutcome& row : rows) {
    const Known* known = At(row.index);
    // Without an inventory record there is nowhere to keep the result.
    if (!known) continue;
    const auto own = m_ownUploads.find(row.index);
    CardChange change = CardChangeOf(command, row, inventory::CameraKey(known->camera),
                                     own != m_ownUploads.end() ? own->second : m_uploads);
    change.result = ResultText(command, row);
    changes.push_back(std::move(change));
  }
  // The changes are handed over together in one call. A failure is printed and not returned, so
  // the caller's status does not depend on it.
  if (const inventory::Error error = RecordCardChanges(changes); !error.ok())
    std::fprintf(stderr, "sonvelle-cli: the cameras' results were not kept: %s\n",
                 error.text.toLocal8Bit().constData());
}

// Returns an empty text on success, even if none of the MACs was found; moved then simply gains
// nothing.
QString RefindMoved(const QStringList& macs, std::vector<Moved>* moved) {
  std::vector<inventory::Sighting> sightings;
  CameraSearch search;
  search.anyModel = true;
  search.onCamera = [&](const discovery::CameraFields& found) {
    sightings.push_back(SightingOf(found));
  };
  // Sightings from a search that did not end are dropped, leaving the inventory untouched.
  switch (RunCameraSearch(&search)) {
    case SearchEnd::NotStarted: return QStringLiteral("the camera search could not be started");
    case SearchEnd::DidNotEnd: return QStringLiteral("the camera search did not end");
    case SearchEnd::Done: break;
  }
  std::vector<inventory::AddressChange> changes;
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        // Runs on the inventory that UpdateInventory passes in. It counts as changed after a
        // single sighting, even if no address moved.
        changes = inventory::RefindCameras(&inventory, sightings, inventory::NowUtc());
        *changed = !sightings.empty();
        return inventory::Error{};
      });
  if (!error.ok()) return error.text;
  // The inventory takes in all that was seen, while the caller hears just of the MACs it asked
  // for.
  for (const inventory::AddressChange& change : changes)
    if (macs.contains(change.mac)) moved->push_back({change.mac, {change.newHost, change.newPort}});
  return QString();
}
