// SPDX-License-Identifier: MIT
#pragma once
// What the Schedules dialog shows for a list of schedules: a row of cell texts per
// schedule, in the order of the column table, and the line under the table. No widgets.
#include <QList>
#include <QString>
#include <QStringList>
#include <iterator>

#include "schedule/Schedules.h"

namespace schedui {

struct ScheduleColumn {
  const char* title;
  int widthDlu;  // dialog units; together a little less than the table, so no scroll bar
};

inline constexpr ScheduleColumn kScheduleColumns[] = {
    {"Name", 46}, {"When", 58}, {"What", 110}, {"Cameras", 66}, {"Next run", 88}, {"Last run", 88},
};
inline constexpr int kScheduleColumnCount = int(std::size(kScheduleColumns));

struct ScheduleRow {
  QStringList cells;     // one per column of kScheduleColumns
  bool problem = false;  // the What cell says what is wrong instead of the action
};

// "Front door, group Hall" from the words "--camera" "name:Front door" "--group" "Hall".
QString CamerasText(const QStringList& cameraWords);
// The next run as systemd-analyze shows it, "never", or empty when unknown; a timer that
// is not enabled says so, since it will not run at that time until it is.
QString NextRunText(const schedule::ListedSchedule& listed);
// When the timer last fired, as the user manager knows it: "never" when it knows of no run,
// "unknown" when no manager runs; empty for a schedule with a problem and no time.
QString LastRunText(const schedule::ListedSchedule& listed, bool managerRuns);
ScheduleRow RowOf(const schedule::ListedSchedule& listed, bool managerRuns = false);
QList<ScheduleRow> RowsOf(const schedule::ScheduleList& list);

// The line under the table: why listing failed, how to add a schedule when there are
// none, or empty.
QString NoteOf(const schedule::ScheduleList& list);
// The line while a listing runs.
QString ListingNote();

}  // namespace schedui
