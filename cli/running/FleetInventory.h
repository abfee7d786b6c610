// SPDX-License-Identifier: MIT
#pragma once
// The inventory's part in a fleet run: cameras named by name, MAC or group join the set; rows
// learn who their camera is; a named camera that did not answer is looked for once by a search
// and served again where it is found; each known camera's last result is kept.
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "discovery/CameraRecordReader.h"
#include "fleet/CameraOutcome.h"
#include "fleet/CameraSet.h"
#include "fleet/CardRecords.h"
#include "fleet/FleetRequest.h"
#include "inventory/Inventory.h"

class FleetInventory {
 public:
  // Reads the inventory; a file that cannot be read matters only when a reference needs it,
  // so its error waits for Resolve.
  FleetInventory();

  // Looks up the references of the options and of the set's file lines, in that order, and
  // adds their cameras to the set. False, with the reference and why, when one names nothing.
  // Stream cameras do not join the set: they are kept aside, for StreamCameras().
  bool Resolve(const QStringList& references, CameraSet* set, QString* error);
  // The stream cameras the references named, each once, in the order first named.
  const std::vector<inventory::Camera>& StreamCameras() const { return m_streams; }
  // After the set is complete: who each camera is, by the references or by its address.
  void Identify(const CameraSet& set);

  // Fills name, mac and model of a row whose camera the inventory knows.
  void Fill(CameraOutcome* outcome) const;
  // Whether a row is one to look for by a search: a camera named by name or MAC (so known by
  // its MAC) that gave no HTTP answer at all.
  bool Refindable(const CameraOutcome& outcome) const;
  QString Mac(int index) const;

  // What an upload puts into slot, from the file sent (its hash and length), named as the
  // user named it; each camera that takes it gets it in its record.
  void NoteUpload(uint32_t slot, const QString& shownName, const QString& sentPath,
                  std::optional<double> loudness = std::nullopt);
  // The same for the one camera of the set at index, which was sent its own file.
  void NoteUploadFor(int index, uint32_t slot, const QString& shownName, const QString& sentPath,
                     std::optional<double> loudness = std::nullopt);
  // The loudness offset a sound is prepared with for the camera of the set at index: its
  // own and its groups'; 0 for a camera the inventory does not know.
  int LoudnessOffset(int index) const;
  // The slot Sonvelle started on the camera of the set at index and that may still play; 0
  // when none.
  uint32_t PlayingSlot(int index) const;
  // The inventory's camera at index of the set, or null.
  const inventory::Camera* KnownCamera(int index) const;

  // Keeps every known camera's row as its last result, in one change of the file; with it what
  // an upload put on the card, and what a play or stop started.
  void RecordResults(FleetCommand command, const std::vector<CameraOutcome>& rows) const;

 private:
  struct Known {
    inventory::Camera camera;
    bool named = false;
  };
  const Known* At(int index) const;

  inventory::Inventory m_inventory;
  inventory::Error m_loadError;
  std::vector<inventory::Camera> m_named;     // the references' cameras
  std::vector<inventory::Camera> m_streams;   // the references' stream cameras
  std::vector<std::optional<Known>> m_known;  // per camera of the set
  std::map<uint32_t, inventory::SlotRecord> m_uploads;
  std::map<int, std::map<uint32_t, inventory::SlotRecord>> m_ownUploads;  // by set index
};

// The loudness offset of the one camera the inventory knows at address; 0 when it knows none
// there, or more than one.
int LoudnessOffsetAt(const CameraAddress& address);

// What a search's record tells the inventory; the record's twelve hex digits become the
// inventory's "00:11:22:33:44:55".
inventory::Sighting SightingOf(const discovery::CameraFields& found);

// The one search of a run for cameras that moved: the inventory learns their new addresses,
// and the MACs found come back with where they are now. An error text when it could not run.
struct Moved {
  QString mac;
  CameraAddress now;
};
QString RefindMoved(const QStringList& macs, std::vector<Moved>* moved);
