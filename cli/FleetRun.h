// SPDX-License-Identifier: MIT
#pragma once
// upload, list, play and stop on a set of cameras: a job per camera on a bounded pool of
// workers, each camera with its own requests, its own control and its own row of results.
#include <functional>

#include "cli/MusicOptions.h"

class CameraMusic;

// Makes the CameraMusic for one camera with every other setting the options give.
using MusicMaker = std::function<CameraMusic(const CameraAddress&)>;

// The cameras the options name, served; returns the exit status (0 every camera succeeded,
// 1 one failed or none was found, 2 a usage error, 128 + the signal that stopped it).
int RunFleet(MusicCommand command, const MusicOptions& options, const MusicMaker& makeMusic);
