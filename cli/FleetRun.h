// SPDX-License-Identifier: MIT
#pragma once
// upload, list, play and stop through the fleet engine: a set of cameras with its rows, or
// the one camera of a single --camera with the single-camera lines.
#include "cli/MusicOptions.h"
#include "platform/receive_timeout.h"

// The cameras the options name, served; returns the exit status (0 every camera succeeded,
// 1 one failed or none was found, 2 a usage error, 128 + the signal that stopped it).
int RunFleet(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic);
// The one camera of --camera, as a fleet of one.
int RunOneCamera(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic);
// The receive time-out lease for all the uploads of a run at once, so that each upload's own
// lease steps write nothing to the settings store; held until the returned guard goes.
platform::receive_timeout::ProcessHold HoldForUploads();
