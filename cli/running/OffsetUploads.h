// SPDX-License-Identifier: MIT
#pragma once
// upload --prepare to cameras whose loudness offsets differ: each offset's cameras get the
// files prepared for it (through the cache, so the same file and offset is made once) and are
// served as a set of their own, one offset after the other.
#include <QList>
#include <map>

#include "cli/options/MusicOptions.h"
#include "fleet/CameraAddress.h"

class FleetInventory;
class SignalWatch;

// The cameras of the set by the offset each is prepared for.
std::map<int, QList<CameraAddress>> CamerasByOffset(const QList<CameraAddress>& cameras,
                                                    const FleetInventory& known);

// o's files as prepared for offset 0 already; returns the exit status of the whole.
int ServeByOffset(const MusicOptions& o, const MusicMaker& makeMusic,
                  const std::map<int, QList<CameraAddress>>& byOffset, SignalWatch& watch);
