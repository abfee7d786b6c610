// SPDX-License-Identifier: MIT
#include "cli/running/FleetRun.h"

#include <unistd.h>

#include <algorithm>

#include "cli/options/MacForms.h"
#include "cli/reports/FleetReport.h"
#include "cli/reports/InventoryRows.h"
#include "cli/reports/Messages.h"
#include "cli/reports/RetryReport.h"
#include "cli/reports/SingleCameraReport.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/OffsetUploads.h"
#include "cli/running/SignalWatch.h"
#include "fleet/CameraSearch.h"
#include "fleet/CameraSet.h"
#include "fleet/FleetEngine.h"
#include "fleet/OutcomeText.h"
#include "fleet/SharedBodies.h"
#include "fleet/ShownText.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"
#include "inventory/Refind.h"
#include "music/CameraMusic.h"

namespace {

// The engine's request for the options; false when an upload's file could not be read whole,
// with *failed its index.
bool RequestFor(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic,
                FleetRequest* request, int* failed) {
  request->command = command;
  request->playSlot = o.playSlot;
  request->timeLimitMs = o.timeLimitMs;
  if (o.timeLimitGiven) request->stallMs = 0;
  request->makeMusic = makeMusic;
  request->jobs = o.jobs;
  if (command != MusicCommand::Upload) return true;
  QStringList sent = o.uploadFiles;
  for (qsizetype i = 0; i < o.sentFiles.size() && i < sent.size(); ++i)
    if (!o.sentFiles[i].isEmpty()) sent[i] = o.sentFiles[i];
  if (!BuildUploadBodies(o.uploadSlots, sent, &request->uploads, failed)) return false;
  for (size_t i = 0; i < request->uploads.size(); ++i)
    request->uploads[i].file = o.uploadFiles[static_cast<qsizetype>(i)];
  return true;
}

// Runs the engine with the signal watch's Cancel, let go of before the engine goes.
std::vector<CameraOutcome> RunWatched(FleetEngine& engine, FleetObserver& observer,
                                      SignalWatch& watch) {
  watch.OnSignal([&engine] { engine.Cancel(); });
  std::vector<CameraOutcome> rows = engine.Run(observer);
  watch.OnSignal(nullptr);
  return rows;
}

// The cameras --all found bring the inventory's known ones up to date; unknown ones are
// added only by discover --save.
void RefreshKnown(MusicCommand command, const std::vector<inventory::Sighting>& found) {
  if (found.empty()) return;
  const inventory::Error error =
      inventory::UpdateInventory([&](inventory::Inventory& inventory, bool* changed) {
        inventory::RefindCameras(&inventory, found, inventory::NowUtc());
        *changed = true;
        return inventory::Error{};
      });
  if (!error.ok())
    SayToUser(command, QStringLiteral("the inventory was not updated: ") + error.text);
}

// Adds the cameras a search finds; kExitOk, or the exit status of a search that failed.
int AddSearched(MusicCommand command, const MusicOptions& o, CameraSet* set) {
  std::vector<inventory::Sighting> found;
  const SearchAdded searched = AddSearchedCameras(
      o.anyModel, set,
      [command](const discovery::CameraFields& camera) {
        SayToUser(command,
                  QStringLiteral("camera '%1' (MAC %2) gives no usable address ('%3' port %4); "
                                 "left out")
                      .arg(ShownText(camera.cameraName), ShownText(JoinedMac(camera.macText)),
                           ShownText(camera.ipAddress))
                      .arg(camera.httpPort));
      },
      [&found](const discovery::CameraFields& camera) { found.push_back(SightingOf(camera)); });
  RefreshKnown(command, found);
  switch (searched.end) {
    case SearchEnd::NotStarted:
      SayToUser(command, QStringLiteral("the camera search could not be started"));
      return kExitFailed;
    case SearchEnd::DidNotEnd:
      SayToUser(command, QStringLiteral("the camera search did not end"));
      return kExitFailed;
    case SearchEnd::Done: break;
  }
  if (searched.added > 0) return kExitOk;
  if (searched.leftOut > 0)
    SayToUser(command, QStringLiteral("--all: no camera of the accepted vendor and models "
                                      "answered the search (%1 other camera(s) did; "
                                      "--any-model takes them)")
                           .arg(searched.leftOut));
  else
    SayToUser(command, QStringLiteral("--all: no camera answered the search"));
  return kExitFailed;
}

// Named cameras that gave no answer: one search for all of them, and those found at a new
// address served there once more; the others' rows are passed on as they were.
void RetryMoved(MusicCommand command, const FleetRequest& first, const FleetInventory& known,
                InventoryRows& rows, SignalWatch& watch) {
  std::vector<CameraOutcome> held = rows.TakeHeld();
  if (held.empty()) return;
  std::vector<Moved> moved;
  if (watch.Signal() == 0) {
    QStringList macs;
    for (const CameraOutcome& row : held) macs.append(known.Mac(row.index));
    if (const QString why = RefindMoved(macs, &moved); !why.isEmpty())
      SayToUser(command, QStringLiteral("cameras that did not answer were not looked for: ") + why);
  }
  QList<CameraAddress> again;
  std::vector<int> map;
  for (const CameraOutcome& row : held) {
    const QString mac = known.Mac(row.index);
    const auto found =
        std::find_if(moved.begin(), moved.end(), [&](const Moved& m) { return m.mac == mac; });
    if (found == moved.end() || watch.Signal() != 0) {
      rows.Pass(row);
      continue;
    }
    SayToUser(command,
              QStringLiteral("%1 (MAC %2) moved from %3 to %4; trying there")
                  .arg(ShownText(row.name), mac, CameraText(row.camera), CameraText(found->now)));
    again.append(found->now);
    map.push_back(row.index);
  }
  if (again.isEmpty()) return;
  // The first run's bodies, read once; a camera given its own files (its loudness offset's)
  // keeps them at its new place in the shorter list.
  FleetRequest retry = first;
  if (!first.cameraUploads.empty()) {
    retry.cameraUploads.clear();
    for (const int index : map)
      retry.cameraUploads.push_back(size_t(index) < first.cameraUploads.size()
                                        ? first.cameraUploads[size_t(index)]
                                        : std::vector<UploadEntry>{});
  }
  FleetEngine engine(std::move(retry), again);
  rows.RetryAs(std::move(map));
  RunWatched(engine, rows, watch);
}

// What an upload sends, for the records of the cameras that take it.
void NoteUploads(const MusicOptions& o, FleetInventory* known) {
  for (qsizetype i = 0; i < o.uploadFiles.size(); ++i)
    known->NoteUpload(
        o.uploadSlots[i], o.uploadFiles[i],
        i < o.sentFiles.size() && !o.sentFiles[i].isEmpty() ? o.sentFiles[i] : o.uploadFiles[i]);
}

// A signal came before the command's first request: said, and its exit status.
int StoppedBefore(MusicCommand command, const SignalWatch& watch) {
  SayToUser(command, QStringLiteral("stopped by %1 before any request went out")
                         .arg(QString::fromLatin1(watch.SignalName())));
  return watch.ExitCode();
}

}  // namespace

platform::receive_timeout::ProcessHold HoldForUploads() {
  // A broken store needs no word here: every upload then fails with the store's own message.
  return platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs);
}

int CollectCameras(MusicCommand command, const MusicOptions& o, CameraSet* set,
                   std::optional<SignalWatch>* watch, FleetInventory* known, bool streamsTaken) {
  for (const CameraAddress& camera : o.cameras) set->Add(camera);
  // Read while Ctrl-C still ends the program: a list typed on a terminal may never end.
  for (const QString& file : o.cameraFiles) {
    QString error;
    if (!ReadCameraList(file, set, &error)) return UsageError(command, error);
  }
  // Before any thread is started, so that every one of them leaves the signals to the watch.
  watch->emplace();
  if (o.allCameras) {
    if (const int rc = AddSearched(command, o, set); rc != kExitOk) return rc;
  }
  // Read after the search, which may have brought known cameras' addresses up to date.
  *known = FleetInventory();
  QStringList references = o.cameraReferences;
  if (!o.retryReport.isEmpty()) {
    QStringList failed;
    QString error;
    if (!ReadRetryReport(o.retryReport, &failed, &error)) return UsageError(command, error);
    if (failed.isEmpty() && set->Size() == 0 && references.isEmpty() &&
        set->References().isEmpty() && !o.allCameras) {
      SayToUser(command,
                QStringLiteral("no camera failed in '%1': nothing to retry").arg(o.retryReport));
      return kNothingToServe;
    }
    for (const QString& camera : failed) {
      CameraAddress address;
      QString why;
      if (camera.startsWith(QLatin1String("mac:")))
        references.append(camera);
      else if (ParseCameraAddress(camera, &address, &why))
        set->Add(address);
      else
        return UsageError(
            command,
            QStringLiteral("--retry '%1': '%2': %3").arg(o.retryReport, ShownText(camera), why));
    }
  }
  if (QString error; !known->Resolve(references, set, &error)) return UsageError(command, error);
  // A stream camera has no slots: it is named and left out, and the others are served.
  for (const inventory::Camera& camera : known->StreamCameras())
    if (!streamsTaken)
      SayToUser(command, QStringLiteral("%1 is a stream camera: use talk")
                             .arg(ShownText(camera.name.isEmpty() ? inventory::CameraKey(camera)
                                                                  : camera.name)));
  if (set->Size() == 0 && !known->StreamCameras().empty())
    return streamsTaken ? kExitOk : kExitFailed;
  if (set->Size() == 0)
    return UsageError(command, QStringLiteral("the cameras files name no camera"));
  known->Identify(*set);
  return kExitOk;
}

int ServeCameras(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic,
                 const QList<CameraAddress>& cameras, SignalWatch& watch,
                 QList<CameraAddress>* succeeded, const FleetInventory* known) {
  if (watch.Signal() != 0) return StoppedBefore(command, watch);
  FleetRequest request;
  int failed = 0;
  if (!RequestFor(command, o, makeMusic, &request, &failed)) {
    SayToUser(command, QStringLiteral("slot %1 ('%2') was not uploaded to any camera: the file "
                                      "could not be read (nothing was sent)")
                           .arg(o.uploadSlots[failed])
                           .arg(ShownText(o.uploadFiles[failed])));
    return kExitFailed;
  }
  FleetEngine engine(std::move(request), cameras);
  return ServeEngine(command, o, engine, watch, succeeded, known);
}

int ServeEngine(MusicCommand command, const MusicOptions& o, FleetEngine& engine,
                SignalWatch& watch, QList<CameraAddress>* succeeded, const FleetInventory* known,
                std::vector<CameraOutcome>* lastRows) {
  if (watch.Signal() != 0) return StoppedBefore(command, watch);
  const QList<CameraAddress>& cameras = engine.Cameras();
  // Each engine run holds the lease itself; this one outer hold spans the run and the retry of
  // cameras that moved, so that the retry writes the store no more.
  const platform::receive_timeout::ProcessHold hold =
      command == MusicCommand::Upload ? HoldForUploads() : platform::receive_timeout::ProcessHold();
  const FleetReport::Mode mode = o.json                         ? FleetReport::Mode::Json
                                 : ::isatty(STDOUT_FILENO) == 1 ? FleetReport::Mode::Live
                                                                : FleetReport::Mode::Lines;
  FleetReport report(command, mode, o, engine.Cameras(), watch);
  // Each camera's last row says where it was last asked: a camera that moved took the job
  // at its new address, and that is where whatever follows must go.
  std::vector<CameraOutcome> ended;
  if (known != nullptr) {
    InventoryRows rows(report, *known, int(cameras.size()));
    RunWatched(engine, rows, watch);
    RetryMoved(command, engine.Request(), *known, rows, watch);
    known->RecordResults(command, rows.Rows());
    ended = rows.Rows();
  } else {
    ended = RunWatched(engine, report, watch);
  }
  const int unsucceeded = report.Finish(watch.Signal() != 0 ? watch.SignalName() : nullptr);
  if (lastRows != nullptr) *lastRows = ended;
  if (succeeded != nullptr) {
    for (const int index : report.Succeeded())
      succeeded->append(size_t(index) < ended.size() ? ended[size_t(index)].camera
                                                     : engine.Cameras()[index]);
  }
  if (watch.Signal() != 0) return watch.ExitCode();
  return unsucceeded > 0 ? kExitFailed : kExitOk;
}

int RunFleet(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic) {
  CameraSet set;
  std::optional<SignalWatch> watch;
  FleetInventory known;
  const int rc = CollectCameras(command, o, &set, &watch, &known);
  if (rc == kNothingToServe) return kExitOk;
  if (rc != kExitOk) return rc;
  if (command == MusicCommand::Upload && o.prepare) {
    const std::map<int, QList<CameraAddress>> byOffset = CamerasByOffset(set.Cameras(), known);
    if (byOffset.size() > 1 || (byOffset.size() == 1 && byOffset.begin()->first != 0))
      return ServeByOffset(o, makeMusic, byOffset, *watch);
  }
  if (command == MusicCommand::Upload) NoteUploads(o, &known);
  const int served = ServeCameras(command, o, makeMusic, set.Cameras(), *watch, nullptr, &known);
  return served == kExitOk && !known.StreamCameras().empty() ? kExitFailed : served;
}

int RunOneCamera(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic) {
  FleetRequest request;
  int failed = 0;
  if (!RequestFor(command, o, makeMusic, &request, &failed)) {
    SayToUser(command, QStringLiteral("slot %1 ('%2') was not uploaded: the file could not be "
                                      "read (nothing was sent)")
                           .arg(o.uploadSlots[failed])
                           .arg(ShownText(o.uploadFiles[failed])));
    return kExitFailed;
  }
  // A camera the inventory knows at this address keeps its record, as one named by name does.
  CameraSet set;
  set.Add(o.camera);
  FleetInventory known;
  known.Identify(set);
  if (command == MusicCommand::Upload && known.KnownCamera(0) != nullptr) NoteUploads(o, &known);
  FleetEngine engine(std::move(request), {o.camera});
  SignalWatch watch;
  SingleCameraReport report(command, o, ::isatty(STDERR_FILENO) == 1);
  known.RecordResults(command, RunWatched(engine, report, watch));
  return report.Finish(watch);
}
