// SPDX-License-Identifier: MIT
#pragma once
// announce on cameras from a terminal: the shared announcement flow (fleet/Announcement) with
// the speech made through the sound library loaded on demand, the cameras as the music
// commands collect them, each stage's rows and summary as upload and play print them, a
// named camera that moved tried at its new address, and SIGINT/SIGTERM/SIGHUP ending it.
#include <QString>

struct AnnounceOptions;

// Speaks and prepares a's text into path; with sayMade the lines of prepare, else one line on
// standard error. kExitOk, or the exit status with the reason said.
int MakeAnnouncement(const AnnounceOptions& a, const QString& path, bool sayMade);
// The whole announcement on the cameras a names; returns the exit status.
int AnnounceOnCameras(const AnnounceOptions& a);
