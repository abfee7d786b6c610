// SPDX-License-Identifier: MIT
#pragma once
// A schedule's two units published together or not at all. Each is written whole under a
// temporary name beside its place (every write, the flush and the close checked) before either
// is renamed into place: a full disk or a failed write leaves the folder as it was.
#include <QByteArray>
#include <QString>

#include "schedule/ScheduleStatus.h"

namespace schedule {

// What a unit may hold at most, in bytes. systemd reads a unit line of up to 1 MiB and
// ReadUnit takes files of up to 1 MiB as ours; a quarter of that keeps every line and the
// whole file well inside both.
inline constexpr qsizetype kMaxUnitFileBytes = 256 * 1024;

struct UnitBytes {
  QString path;
  QByteArray bytes;
};

// Refuses (BadAction, nothing written) a unit larger than kMaxUnitFileBytes.
ScheduleStatus CheckUnitSize(const UnitBytes& unit);

// Writes both temporaries, then renames the service into place, then the timer; when the
// timer's rename fails the service is put back as it was (or removed when it was new).
// On any failure no temporary file is left and the message names the file and the cause.
ScheduleStatus WriteUnitPair(const UnitBytes& service, const UnitBytes& timer);

}  // namespace schedule
