// SPDX-License-Identifier: MIT
#include "cli/FleetRun.h"

#include <unistd.h>

#include "cli/FleetReport.h"
#include "cli/Messages.h"
#include "cli/SignalWatch.h"
#include "cli/SingleCameraReport.h"
#include "fleet/CameraSearch.h"
#include "fleet/CameraSet.h"
#include "fleet/FleetEngine.h"
#include "fleet/SharedBodies.h"
#include "fleet/ShownText.h"
#include "music/CameraMusic.h"

namespace {

// The engine's request for the options; false when an upload's file could not be read whole,
// with *failed its index.
bool RequestFor(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic,
                FleetRequest* request, int* failed) {
  request->command = command;
  request->playSlot = o.playSlot;
  request->timeLimitMs = o.timeLimitMs;
  request->makeMusic = makeMusic;
  request->jobs = o.jobs;
  return command != MusicCommand::Upload ||
         BuildUploadBodies(o.uploadSlots, o.uploadFiles, &request->uploads, failed);
}

// Runs the engine with the signal watch's Cancel, let go of before the engine goes.
void RunWatched(FleetEngine& engine, FleetObserver& observer, SignalWatch& watch) {
  watch.OnSignal([&engine] { engine.Cancel(); });
  engine.Run(observer);
  watch.OnSignal(nullptr);
}

// Adds the cameras a search finds; kExitOk, or the exit status of a search that failed.
int AddSearched(MusicCommand command, const MusicOptions& o, CameraSet* set) {
  const SearchAdded searched =
      AddSearchedCameras(o.anyModel, set, [command](const discovery::CameraFields& camera) {
        SayToUser(command,
                  QStringLiteral("camera '%1' (MAC %2) gives no usable address ('%3' port %4); "
                                 "left out")
                      .arg(ShownText(camera.cameraName), ShownText(camera.macText),
                           ShownText(camera.ipAddress))
                      .arg(camera.httpPort));
      });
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

}  // namespace

platform::receive_timeout::ProcessHold HoldForUploads() {
  // A broken store needs no word here: every upload then fails with the store's own message.
  return platform::receive_timeout::HoldForProcess(kUploadReceiveTimeoutMs);
}

int RunFleet(MusicCommand command, const MusicOptions& o, const MusicMaker& makeMusic) {
  CameraSet set;
  for (const CameraAddress& camera : o.cameras) set.Add(camera);
  // Read while Ctrl-C still ends the program: a list typed on a terminal may never end.
  for (const QString& file : o.cameraFiles) {
    QString error;
    if (!ReadCameraList(file, &set, &error)) return UsageError(command, error);
  }
  // Before any thread is started, so that every one of them leaves the signals to the watch.
  SignalWatch watch;
  if (o.allCameras) {
    if (const int rc = AddSearched(command, o, &set); rc != kExitOk) return rc;
  }
  if (set.Size() == 0)
    return UsageError(command, QStringLiteral("the cameras files name no camera"));
  if (watch.Signal() != 0) {
    SayToUser(command, QStringLiteral("stopped by %1 before any request went out")
                           .arg(QString::fromLatin1(watch.SignalName())));
    return watch.ExitCode();
  }
  FleetRequest request;
  int failed = 0;
  if (!RequestFor(command, o, makeMusic, &request, &failed)) {
    SayToUser(command, QStringLiteral("slot %1 ('%2') was not uploaded to any camera: the file "
                                      "could not be read (nothing was sent)")
                           .arg(o.uploadSlots[failed])
                           .arg(ShownText(o.uploadFiles[failed])));
    return kExitFailed;
  }
  const platform::receive_timeout::ProcessHold hold =
      command == MusicCommand::Upload ? HoldForUploads() : platform::receive_timeout::ProcessHold();
  FleetEngine engine(std::move(request), set.Cameras());
  const FleetReport::Mode mode = o.json                         ? FleetReport::Mode::Json
                                 : ::isatty(STDOUT_FILENO) == 1 ? FleetReport::Mode::Live
                                                                : FleetReport::Mode::Lines;
  FleetReport report(command, mode, o, engine.Cameras(), watch);
  RunWatched(engine, report, watch);
  const int unsucceeded = report.Finish(watch.Signal() != 0 ? watch.SignalName() : nullptr);
  if (watch.Signal() != 0) return watch.ExitCode();
  return unsucceeded > 0 ? kExitFailed : kExitOk;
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
  FleetEngine engine(std::move(request), {o.camera});
  SignalWatch watch;
  SingleCameraReport report(command, o, ::isatty(STDERR_FILENO) == 1);
  RunWatched(engine, report, watch);
  return report.Finish(watch);
}
