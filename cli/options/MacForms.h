// SPDX-License-Identifier: MIT
#pragma once
// The one form of a MAC in what sonvelle-cli prints, six upper-case hex pairs joined by ':'
// as the inventory keeps it, and the two forms it takes: that one, or twelve hex digits as a
// camera's search answer gives it.
#include <QString>

#include "inventory/CameraFields.h"

using inventory::JoinedMac;
// A camera word (name:N, mac:M, HOST[:PORT]) with a mac: of twelve hex digits joined, so that
// the inventory reads it; any other word as it is.
QString CameraWordWithJoinedMac(const QString& word);
