// SPDX-License-Identifier: MIT
#pragma once
// One RTSP connection to a simulated stream camera, served until the client closes, the
// session times out or the simulator stops: OPTIONS, DESCRIBE, SETUP (interleaved or UDP),
// PLAY, GET_PARAMETER and TEARDOWN, with the camera's faults, and the talk track stored.
#include <atomic>

#include "camsim/RtspCamera.h"

namespace camsim {

void ServeRtspConnection(RtspCamera& camera, int fd, const std::atomic<bool>& stopping);

}  // namespace camsim
