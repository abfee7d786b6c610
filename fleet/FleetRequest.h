// SPDX-License-Identifier: MIT
#pragma once
// What a fleet job does on every camera: the command, its slots and shared bodies or its play
// slot, the time limit, the maker of each camera's CameraMusic, and cameras at a time.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fleet/CameraAddress.h"
#include "music/ConnectionSettings.h"

class CameraMusic;
class UploadBody;

enum class FleetCommand { Upload, List, Play, Stop };

inline constexpr int kMaxJobs = 256;
inline constexpr int kDefaultJobs = 8;
// A camera whose requests make no progress (no bytes sent, no answer) this long fails alone,
// so that one stuck camera holds no job, nor an announcement, for its whole time limit.
inline constexpr int32_t kDefaultStallMs = 30000;

// Makes the CameraMusic for one camera, with every setting but the control.
using MusicMaker = std::function<CameraMusic(const CameraAddress&)>;

// One file of an upload, its body built once for every camera (BuildUploadBodies).
struct UploadEntry {
  uint32_t slot = 0;
  QString file;  // as the user named it, for messages
  std::shared_ptr<const UploadBody> body;
};

struct FleetRequest {
  FleetCommand command = FleetCommand::List;
  std::vector<UploadEntry> uploads;  // upload: in order; the first failure ends a camera's chain
  // upload: by camera, in the engine's camera order, the entries a camera gets instead of
  // uploads when it is given and not empty (an announcement prepared per loudness offset); a
  // list of another length is not read.
  std::vector<std::vector<UploadEntry>> cameraUploads;
  uint32_t playSlot = 0;                    // play
  int32_t timeLimitMs = kDefaultTimeoutMs;  // per request, as each CameraMusic has it; for texts
  MusicMaker makeMusic;
  int jobs = 0;                       // cameras served at a time; 0: FleetJobs' default
  int32_t stallMs = kDefaultStallMs;  // per camera; 0: only the time limit ends a request
};

// Cameras served at a time: jobs when given, else kDefaultJobs; play lets the whole set go
// together (up to kMaxJobs).
int FleetJobs(FleetCommand command, int jobs);
