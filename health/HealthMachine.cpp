// SPDX-License-Identifier: MIT
#include "health/HealthMachine.h"

#include <algorithm>

#include "inventory/CameraFields.h"

namespace health {

using inventory::HealthState;

// Copies the known health and applies one check to it: a success ends the run of failures and
// stamps lastSeen, a failure lengthens the run, and since moves only when the state itself
// changes.
CameraHealth NextHealth(const CameraHealth& before, const CheckResult& check, const QDateTime& at,
                        int offlineAfter) {
  CameraHealth next = before;
  const QString when = inventory::UtcText(at);
  inventory::HealthRecord& r = next.record;
  if (check.ok) {
    if (r.state != HealthState::Online) r.since = when;
    r.state = HealthState::Online;
    r.failures = 0;
    r.cause.clear();
    next.lastSeen = when;
    return next;
  }
  r.failures = std::min(r.failures + 1, inventory::kMaxFailuresKept);
  r.cause = check.cause;
  // With offlineAfter 3, failures 1 and 2 leave the state alone and the third sets Offline; a
  // fourth keeps since. Zero or less counts as 1.
  if (r.failures >= std::max(offlineAfter, 1) && r.state != HealthState::Offline) {
    r.state = HealthState::Offline;
    r.since = when;
  }
  return next;
}

}  // namespace health
