// SPDX-License-Identifier: MIT
#pragma once
// identify: "This is camera NAME" spoken on each camera in turn, with a gap between them, so
// that whoever walks the floor knows which speaker is which; each is an announcement of its
// own (it waits for another on that camera and gives back what played), and the slot it used
// is then given back what Sonvelle knows was there, or the user is told it cannot be.
#include <QString>

#include "cli/options/AnnounceOptions.h"

inline constexpr int kDefaultIdentifyGapMs = 2000;
inline constexpr int kMaxIdentifyGapSeconds = 60;

struct IdentifyOptions {
  AnnounceOptions announce;  // the cameras, the slot, the voice and the connection
  int gapMs = kDefaultIdentifyGapMs;
};

// The words each camera says.
QString IdentifyText(const QString& name);
// Returns the exit status: 0 when every camera said its name, 1 when one did not.
int IdentifyCameras(const IdentifyOptions& options);
