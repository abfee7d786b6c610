// SPDX-License-Identifier: MIT
#pragma once
// A stream camera's check: a DESCRIBE that asks for the talk track, with the camera's
// credentials. It changes nothing and opens no session, so a camera that allows one talk at a
// time stays free; it finds the faults that would stop a talk (no talk track, credentials).
#include <atomic>
#include <cstdint>

#include "health/HealthRound.h"

namespace health {

CheckedCamera CheckStreamCamera(const CheckTarget& target, int32_t timeLimitMs,
                                const std::atomic<bool>* cancel);

}  // namespace health
