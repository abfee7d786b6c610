// SPDX-License-Identifier: MIT
#pragma once
// upload, list, play and stop through the fleet engine: a set of cameras with its rows, or
// the one camera of a single --camera with the single-camera lines.
#include <optional>
#include <vector>

#include "cli/options/MusicOptions.h"
#include "cli/running/SignalWatch.h"
#include "fleet/CameraOutcome.h"

class CameraSet;
class FleetEngine;
class FleetInventory;

// CollectCameras found nothing to serve and has said so: the command ends with success.
inline constexpr int kNothingToServe = -1;
#include "platform/receive_timeout.h"

// The cameras the options name, served; returns the exit status (0 every camera succeeded,
// 1 one failed or none was found, 2 a usage error, 128 + the signal that stopped it).
int RunFleet(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic);
// The cameras the options name, each once: every --camera, the --cameras files, with --all
// those a search finds, the inventory's cameras named by name, MAC or group, and the failed
// rows of a --retry report. The watch is made after the files are read and before any thread
// starts. kExitOk, kNothingToServe, or the exit status to end with. Stream cameras stay out of
// the set (known->StreamCameras()); unless streamsTaken, each is said to need talk, and a set
// of nothing else ends with 1.
int CollectCameras(MusicCommand command, const MusicOptions& options, CameraSet* set,
                   std::optional<SignalWatch>* watch, FleetInventory* known,
                   bool streamsTaken = false);
// Serves these cameras through the engine with the rows and summary of RunFleet; the cameras
// that succeeded are added to *succeeded when it is given. With `known` (the cameras as
// CollectCameras gave them), rows carry who each camera is, a named camera that moved is
// looked for once, and the results are kept in the inventory.
int ServeCameras(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic,
                 const QList<CameraAddress>& cameras, SignalWatch& watch,
                 QList<CameraAddress>* succeeded = nullptr, const FleetInventory* known = nullptr);
// ServeCameras on an engine already made, so that its bodies are those its caller read; with
// lastRows, each camera's last row (where a camera that moved was last asked).
int ServeEngine(MusicCommand command, const MusicOptions& options, FleetEngine& engine,
                SignalWatch& watch, QList<CameraAddress>* succeeded = nullptr,
                const FleetInventory* known = nullptr,
                std::vector<CameraOutcome>* lastRows = nullptr);
// The one camera of --camera, as a fleet of one.
int RunOneCamera(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic);
// The receive time-out lease for all the uploads of a run at once, so that each upload's own
// lease steps write nothing to the settings store; held until the returned guard goes.
platform::receive_timeout::ProcessHold HoldForUploads();
