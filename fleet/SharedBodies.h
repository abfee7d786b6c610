// SPDX-License-Identifier: MIT
#pragma once
// The upload bodies of a fleet job: each file read once, into a read-only body that every
// camera's upload sends.
#include <QList>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "fleet/FleetRequest.h"

// Builds one entry per slot and file (parallel lists). False when a file cannot be read
// whole; *failed is then its index and nothing is kept.
bool BuildUploadBodies(const QList<uint32_t>& entrySlots, const QStringList& files,
                       std::vector<UploadEntry>* entries, int* failed);
