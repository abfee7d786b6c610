// SPDX-License-Identifier: MIT
#pragma once
// sonvelle-cli cameras check: health rounds now, through health/, their states kept in the
// inventory, so that a user or a timer refreshes them without the site service.
#include <QStringList>
#include <chrono>
#include <cstdint>

#include "health/HealthRound.h"

struct HealthCheckOptions {
  QStringList keys;  // the inventory's cameras to check; empty: every one
  bool json = false;
  int rounds = 1;
  // From one round's start to the next, and the span a round's checks start over; without
  // --interval a single round checks at once (bounded by jobs).
  std::chrono::milliseconds interval{0};
  bool intervalGiven = false;
  int jobs = health::kDefaultCheckJobs;
  int32_t timeLimitMs = health::kDefaultCheckTimeLimitMs;
};

// 0 every camera answered its last check, 1 one did not or the inventory could not be
// read or written, 128 + a signal that ended the rounds.
int RunHealthCheck(const HealthCheckOptions& options);
