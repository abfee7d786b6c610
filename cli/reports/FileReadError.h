// SPDX-License-Identifier: MIT
#pragma once
// Why a file to upload cannot be read, in the system's own words.
#include <QString>

// Empty when the file is a regular file that opens and reads; otherwise the reason:
// the system's text for a failing open, stat or read ("No such file or directory",
// "Is a directory", "Permission denied", ...) or "not a regular file" for a pipe,
// a socket or a device.
QString FileReadError(const QString& path);
