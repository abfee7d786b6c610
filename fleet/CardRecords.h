// SPDX-License-Identifier: MIT
#pragma once
// What Sonvelle put on each camera's card and started there, kept in the inventory: one record
// for the command line, the desktop program's slot panel and its page for many cameras, so
// that an announcement gives back what any of them started and Identify puts back what any of
// them uploaded.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"
#include "fleet/FleetRequest.h"
#include "inventory/Camera.h"
#include "inventory/Inventory.h"
#include "inventory/InventoryError.h"

// The record of what was sent from sentPath (its hash and length), named as the user named it;
// a copy is kept (KeptCopyPath) so that the slot can be given back later.
inventory::SlotRecord SentRecord(const QString& shownName, const QString& sentPath,
                                 std::optional<double> loudness = std::nullopt);

// The copy kept of a sound Sonvelle uploaded, by its hash, in the user's state folder
// (sonvelle/card/SHA256.mp3); empty when there is no folder.
QString KeptCopyPath(const QString& sha256);
// Copies no slot holds any more go, once they are older than the grace: another process may
// have kept one it has not recorded yet.
inline constexpr int kKeptCopyGraceSeconds = 3600;
void PruneKeptCopies(const std::set<QString>& kept);

// The inventory's one camera at address; null when it knows none there, or more than one (a
// guess between two would mislabel).
const inventory::Camera* KnownAt(const std::vector<inventory::Camera>& cameras,
                                 const CameraAddress& address);

// One camera's change: its last result, what went into its slots and what now plays there.
struct CardChange {
  QString key;            // the inventory's; empty: the one camera known at address
  CameraAddress address;  // read only without a key
  QString result;         // empty: none to keep
  std::map<uint32_t, inventory::SlotRecord> uploaded;
  std::optional<uint32_t> started;  // 0: Sonvelle stopped the camera
};

// A fleet row's change: the slots it stored, of sent (a play or stop that succeeded: the slot
// now playing); its result is left to the caller.
CardChange CardChangeOf(FleetCommand command, const CameraOutcome& row, const QString& key,
                        const std::map<uint32_t, inventory::SlotRecord>& sent);

// Keeps every change in one change of the inventory file, each upload stamped now; cameras it
// does not know are left out. After an upload, copies no slot holds any more are pruned.
inventory::Error RecordCardChanges(const std::vector<CardChange>& changes);
