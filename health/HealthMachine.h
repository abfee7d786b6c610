// SPDX-License-Identifier: MIT
#pragma once
// A camera's health from one check to the next, as a pure function of what was known and what
// the check found: online after one good check, offline only after kOfflineAfter failed ones in
// a row, since the moment the state began, and the cause of the last failure.
#include <QDateTime>
#include <QString>

#include "inventory/CameraHealth.h"

namespace health {

// One lost answer on a busy network is not an outage.
inline constexpr int kOfflineAfter = 3;

struct CheckResult {
  bool ok = false;
  QString cause;  // why it failed ("refused", "no answer", "status 500"); empty when ok
};

struct CameraHealth {
  inventory::HealthRecord record;
  QString lastSeen;  // UTC: the last good check (or search sighting)
  bool operator==(const CameraHealth&) const = default;
};

CameraHealth NextHealth(const CameraHealth& before, const CheckResult& check, const QDateTime& at,
                        int offlineAfter = kOfflineAfter);

}  // namespace health
