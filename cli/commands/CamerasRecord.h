// SPDX-License-Identifier: MIT
#pragma once
// cameras show and cameras set: what Sonvelle keeps of each camera beyond a search (what it
// put on each slot of the card, what it started, the loudness offsets), read and changed.
#include <QString>
#include <QStringList>

// Prints each camera the REF words name; returns the exit status.
int ShowCameras(const QStringList& references);
// Sets the loudness offset of each camera the REF words name, or of a group given as
// group:NAME, in one change of the inventory; returns the exit status.
int SetLoudnessOffsets(const QStringList& references, const QString& offset);
