// SPDX-License-Identifier: MIT
#include "app/ScheduleRows.h"

namespace schedui {

// Turns the command line's words into a list to read: "--camera", "Door", "--group", "Yard" gives
// "Door, group Yard".
QString CamerasText(const QStringList& cameraWords) {
  QStringList shown;
  for (qsizetype i = 0; i < cameraWords.size(); ++i) {
    const QString& word = cameraWords[i];
    // An option as the last word has no value to take; it falls through and is shown as it stands.
    const bool hasValue = i + 1 < cameraWords.size();
    if (word == QLatin1String("--camera") && hasValue) {
      // The step forward consumes the value, so the loop does not look at it again as an option.
      shown.append(cameraWords[++i]);
    } else if (word == QLatin1String("--group") && hasValue) {
      shown.append(QStringLiteral("group %1").arg(cameraWords[++i]));
    } else {
      // The library reads back only pairs; anything else is shown rather than hidden.
      shown.append(word);
    }
  }
  return shown.join(QStringLiteral(", "));
}

// A disabled schedule still shows its time, marked "(not enabled)"; "never" gets the same mark.
// Without a text, or with a problem, no mark is added.
QString NextRunText(const schedule::ListedSchedule& listed) {
  QString text;
  if (listed.next.never)
    text = QStringLiteral("never");
  else
    text = listed.next.text;
  if (text.isEmpty() || !listed.problem.isEmpty()) return text;
  return listed.enabled ? text : QStringLiteral("%1 (not enabled)").arg(text);
}

// A recorded run wins over everything else. Without one, "never" is claimed only while the manager
// runs; otherwise the answer is "unknown". A schedule with a problem gets an empty cell.
QString LastRunText(const schedule::ListedSchedule& listed, bool managerRuns) {
  if (!listed.last.text.isEmpty()) return listed.last.text;
  if (!listed.problem.isEmpty()) return QString();
  return managerRuns ? QStringLiteral("never") : QStringLiteral("unknown");
}

// The order of the cells is fixed: name, calendar, action or problem, cameras, next run, last run.
// Whatever shows the rows has to keep its columns in the same order.
ScheduleRow RowOf(const schedule::ListedSchedule& listed, bool managerRuns) {
  ScheduleRow row;
  const schedule::Schedule& s = listed.schedule;
  row.problem = !listed.problem.isEmpty();
  // A schedule that cannot be read back has only its name: the rest would be defaults.
  const QString what = row.problem ? QStringLiteral("Problem: %1").arg(listed.problem)
                                   : schedule::DescribeAction(s.action);
  row.cells = {s.name,
               s.calendar,
               what,
               CamerasText(s.cameras),
               NextRunText(listed),
               LastRunText(listed, managerRuns)};
  return row;
}

// A failed listing gives no rows, even if the list holds some; NoteOf has the reason for the user.
QList<ScheduleRow> RowsOf(const schedule::ScheduleList& list) {
  QList<ScheduleRow> rows;
  if (!list.status.Ok()) return rows;
  for (const schedule::ListedSchedule& listed : list.schedules)
    rows.append(RowOf(listed, list.managerRuns));
  return rows;
}

// Empty when there are schedules to show. The failure is tested first, so that a list left empty
// by an error is not reported as having no schedules yet.
QString NoteOf(const schedule::ScheduleList& list) {
  if (!list.status.Ok())
    return QStringLiteral("The schedules could not be listed: %1.").arg(list.status.message);
  if (list.schedules.isEmpty())
    return QStringLiteral(
        "No schedules yet. Add one from a terminal: "
        "sonvelle-cli schedule add NAME --at CALENDAR --camera CAMERA --play SLOT");
  return QString();
}

QString ListingNote() { return QStringLiteral("Reading the schedules..."); }

}  // namespace schedui
