// SPDX-License-Identifier: MIT
#pragma once
// The stream cameras a command line names: the inventory's, by name:, mac:, group: or a plain
// name, and an rtsp:// URL itself (the inventory's camera at that URL when it has one, else a
// camera of that URL with the environment's credentials).
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "fleet/CameraAddress.h"
#include "fleet/CameraOutcome.h"
#include "fleet/StreamTalk.h"

struct StreamCameraSet {
  std::vector<StreamCamera> cameras;  // each once, in the order first named
  QStringList slotCameras;            // slot cameras named one by one (not through a group)
  QStringList problems;               // references that named nothing, each with why
};

// A reference is an rtsp:// URL when it starts so.
bool IsStreamUrl(const QString& reference);
// Every reference looked up; an inventory that cannot be read is a problem of each reference
// that needs it.
StreamCameraSet FindStreamCameras(const QStringList& references);

// The references with every stream camera taken out, for the slot cameras' part of a command
// that serves both kinds: a group or name that named stream cameras is replaced by its slot
// cameras, each by MAC ("mac:M"), or added to *addresses when it has none. References that
// name no stream camera stay as they were.
QStringList SlotReferences(const QStringList& references, QList<CameraAddress>* addresses);

// Keeps each row's result ("2026-01-31T12:00:00Z talk ok", "... talk failed: WHY") as the
// last result of its camera, where the inventory knows it; false, with why, when the file
// could not be changed.
bool RecordTalkResults(const std::vector<StreamCamera>& cameras,
                       const std::vector<CameraOutcome>& rows, QString* why);
