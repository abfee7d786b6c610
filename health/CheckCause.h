// SPDX-License-Identifier: MIT
#pragma once
// What a check's list request came to, in the few words a state shows: "refused", "no answer",
// "wrong credentials", "status 500". A check that was cancelled counts for nothing.
#include <optional>

#include "fleet/CameraOutcome.h"
#include "health/HealthMachine.h"

namespace health {

// Empty when the row is no check (the round was cancelled before or while it ran).
std::optional<CheckResult> CheckOf(const CameraOutcome& outcome);

}  // namespace health
