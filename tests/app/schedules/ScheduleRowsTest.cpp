// SPDX-License-Identifier: MIT
// What the Schedules dialog shows, from listed schedules as the library gives them.
#include <gtest/gtest.h>

#include "app/ScheduleRows.h"

namespace {

using schedui::CamerasText;
using schedui::NextRunText;
using schedui::RowOf;
using schedule::AnnounceAction;
using schedule::ListedSchedule;
using schedule::PlayAction;

// Turns UTF-8 literals into a string list, so expected rows and camera words can be written as
// plain literals. An empty literal gives an empty string, which compares equal to a null QString.
QStringList Words(std::initializer_list<const char*> words) {
  QStringList list;
  for (const char* w : words) list.append(QString::fromUtf8(w));
  return list;
}

// The healthy baseline that the cases below spoil one aspect at a time: timer present, enabled,
// next run filled in. The problem and the last run stay at their defaults, so a test that needs
// either must set it.
ListedSchedule Listed(const QString& name, const schedule::ScheduleAction& action) {
  ListedSchedule listed;
  listed.schedule = {name, QStringLiteral("*-*-* 08:00"),
                     Words({"--camera", "name:Front door", "--group", "Hall"}), action};
  listed.hasTimer = true;
  listed.enabled = true;
  listed.next.text = QStringLiteral("Tue 2030-01-01 08:00:00 UTC");
  return listed;
}

// The words are read in pairs: an option takes the next word as its value, whatever that looks
// like. So "--camera" then "--group" shows just "--group", without the "group " prefix that a
// group's value gets.
TEST(ScheduleRows, CameraWordsReadAsAList) {
  const struct {
    QStringList words;
    const char* shown;
  } cases[] = {
      {Words({"--camera", "name:Front door"}), "name:Front door"},
      {Words({"--group", "Hall"}), "group Hall"},
      {Words({"--camera", "mac:00:11:22:33:44:55", "--group", "Hall", "--camera",
              "192.168.1.20:8080"}),
       "mac:00:11:22:33:44:55, group Hall, 192.168.1.20:8080"},
      // A value that looks like an option is still the value of the word before it.
      {Words({"--camera", "--group"}), "--group"},
      // A word without its value is shown, not dropped.
      {Words({"--camera", "a", "--group"}), "a, --group"},
      {Words({"stray"}), "stray"},
      {QStringList(), ""},
  };
  // The input words are added to the failure message because all cases share this one check.
  for (const auto& c : cases)
    EXPECT_EQ(CamerasText(c.words), QString::fromUtf8(c.shown)) << c.words.join(u' ').toStdString();
}

// The suffix " (not enabled)" needs something to attach to, a time or "never", and no problem on
// the schedule. With no time, never false and enabled false, the cell stays empty instead of
// showing a bare suffix.
TEST(ScheduleRows, NextRunSaysNeverUnknownAndNotEnabled) {
  const struct {
    const char* text;
    bool never;
    bool enabled;
    const char* problem;
    const char* shown;
  } cases[] = {
      {"Tue 2030-01-01 08:00:00 UTC", false, true, "", "Tue 2030-01-01 08:00:00 UTC"},
      {"Tue 2030-01-01 08:00:00 UTC", false, false, "",
       "Tue 2030-01-01 08:00:00 UTC (not enabled)"},
      {"", true, true, "", "never"},
      {"", true, false, "", "never (not enabled)"},
      {"", false, false, "", ""},
      // The problem is what the row says; "not enabled" would only add noise to it.
      {"", false, false, "its timer sonvelle-a.timer is missing", ""},
      {"Tue 2030-01-01 08:00:00 UTC", false, false, "its timer sonvelle-a.timer is missing",
       "Tue 2030-01-01 08:00:00 UTC"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh schedule, so nothing leaks from the case before. Only the four
    // fields below vary; hasTimer stays true even where the problem text speaks of a missing
    // timer.
    ListedSchedule listed = Listed(QStringLiteral("a"), PlayAction{1, 0});
    listed.next.text = QString::fromUtf8(c.text);
    listed.next.never = c.never;
    listed.enabled = c.enabled;
    listed.problem = QString::fromUtf8(c.problem);
    EXPECT_EQ(NextRunText(listed), QString::fromUtf8(c.shown))
        << c.text << " never=" << c.never << " enabled=" << c.enabled << " " << c.problem;
  }
}

TEST(ScheduleRows, ARowHoldsTheColumnsInTheirOrder) {
  // In PlayAction{2, 30} the 30 becomes "stop after 30 s"; a zero there leaves that part out, as
  // with PlayAction{3, 0} further down, which reads "play slot 3". The last cell is "unknown"
  // because RowOf is given no word of a running manager.
  const schedui::ScheduleRow play = RowOf(Listed(QStringLiteral("morning"), PlayAction{2, 30}));
  EXPECT_FALSE(play.problem);
  EXPECT_EQ(play.cells,
            Words({"morning", "*-*-* 08:00", "play slot 2, stop after 30 s",
                   "name:Front door, group Hall", "Tue 2030-01-01 08:00:00 UTC", "unknown"}));

  const schedui::ScheduleRow announce =
      RowOf(Listed(QStringLiteral("closing"), AnnounceAction{QStringLiteral("Closing time"),
                                                             QStringLiteral("en-us"), true, 2, 5}));
  EXPECT_EQ(announce.cells[2],
            QStringLiteral("announce \"Closing time\", voice en-us, chime, repeat 2, slot 5"));

  // Titles and cells are matched by position alone, so a new or moved column must change both the
  // title table and the row's cells. The tests here also index cells by number.
  QStringList titles;
  for (const schedui::ScheduleColumn& column : schedui::kScheduleColumns)
    titles.append(QString::fromUtf8(column.title));
  EXPECT_EQ(titles, Words({"Name", "When", "What", "Cameras", "Next run", "Last run"}));
  EXPECT_EQ(play.cells.size(), schedui::kScheduleColumnCount);
}

// Only a running user manager knows when a timer fired; without one the cell says so rather
// than "never", which would claim that no run happened.
TEST(ScheduleRows, LastRunIsTheManagersOrSaysWhyNot) {
  // A recorded time is shown whatever else holds. Without one, a problem leaves the cell empty,
  // and only then does the manager decide: "never" if it runs, "unknown" if not.
  const struct {
    const char* last;
    bool managerRuns;
    const char* problem;
    const char* shown;
  } cases[] = {
      {"Mon 2030-01-07 08:00:00 UTC", true, "", "Mon 2030-01-07 08:00:00 UTC"},
      {"", true, "", "never"},
      {"", false, "", "unknown"},
      {"", false, "its timer sonvelle-a.timer is missing", ""},
      {"Mon 2030-01-07 08:00:00 UTC", true, "its timer sonvelle-a.timer is missing",
       "Mon 2030-01-07 08:00:00 UTC"},
  };
  for (const auto& c : cases) {
    ListedSchedule listed = Listed(QStringLiteral("a"), PlayAction{1, 0});
    listed.last.text = QString::fromUtf8(c.last);
    listed.problem = QString::fromUtf8(c.problem);
    EXPECT_EQ(schedui::LastRunText(listed, c.managerRuns), QString::fromUtf8(c.shown))
        << c.last << " manager=" << c.managerRuns << " " << c.problem;
  }
  // The flag belongs to the list, not to a schedule, so RowsOf has to carry it to its rows. The
  // same schedule through RowOf alone would read "unknown".
  schedule::ScheduleList managed;
  managed.managerRuns = true;
  managed.schedules.append(Listed(QStringLiteral("a"), PlayAction{1, 0}));
  // value() gives a default for an index out of range, so a missing row or cell fails the
  // comparison instead of stopping the program.
  EXPECT_EQ(schedui::RowsOf(managed).value(0).cells.value(5), QStringLiteral("never"));
}

TEST(ScheduleRows, AProblemTakesThePlaceOfTheAction) {
  // A service that cannot be read back leaves only the name: the default action it
  // carries must not be shown as if it were the schedule's.
  ListedSchedule damaged;
  damaged.schedule.name = QStringLiteral("broken");
  damaged.problem = QStringLiteral("X-Sonvelle-Action cannot be read");
  const schedui::ScheduleRow row = RowOf(damaged);
  EXPECT_TRUE(row.problem);
  // The problem also keeps the last two cells empty: neither "(not enabled)" nor "unknown" is
  // added for a schedule that has one.
  EXPECT_EQ(row.cells, QStringList({QStringLiteral("broken"), QString(),
                                    QStringLiteral("Problem: X-Sonvelle-Action cannot be read"),
                                    QString(), QString(), QString()}));
  EXPECT_FALSE(row.cells.join(u' ').contains(QStringLiteral("play slot")));

  // A readable schedule whose calendar went bad keeps its other fields.
  ListedSchedule badCalendar = Listed(QStringLiteral("old"), PlayAction{4, 0});
  // The baseline carries a next run, and a time is shown even beside a problem, so it has to be
  // cleared for this case.
  badCalendar.next = {};
  badCalendar.problem = QStringLiteral("the calendar never elapses again");
  const schedui::ScheduleRow kept = RowOf(badCalendar);
  EXPECT_TRUE(kept.problem);
  EXPECT_EQ(kept.cells[1], QStringLiteral("*-*-* 08:00"));
  EXPECT_EQ(kept.cells[2], QStringLiteral("Problem: the calendar never elapses again"));
  EXPECT_EQ(kept.cells[3], QStringLiteral("name:Front door, group Hall"));
}

TEST(ScheduleRows, TheNoteSaysWhyOrHowToAddOne) {
  schedule::ScheduleList none;
  // A default list has no schedules and a status that is not a failure, which is what selects this
  // hint.
  EXPECT_EQ(schedui::NoteOf(none),
            QStringLiteral("No schedules yet. Add one from a terminal: sonvelle-cli schedule add "
                           "NAME --at CALENDAR --camera CAMERA --play SLOT"));
  EXPECT_TRUE(schedui::RowsOf(none).isEmpty());

  schedule::ScheduleList some;
  some.schedules.append(Listed(QStringLiteral("a"), PlayAction{1, 0}));
  some.schedules.append(Listed(QStringLiteral("b"), PlayAction{3, 0}));
  EXPECT_EQ(schedui::NoteOf(some), QString());
  const QList<schedui::ScheduleRow> rows = schedui::RowsOf(some);
  // Stops the test here on a wrong count, since the lines below index both rows.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].cells[0], QStringLiteral("a"));
  EXPECT_EQ(rows[1].cells[2], QStringLiteral("play slot 3"));

  // A failed listing says so, and shows no half list as if it were all there is.
  some.status = schedule::ScheduleStatus::Fail(schedule::ScheduleError::ToolFailed,
                                               QStringLiteral("systemd-analyze did not start"));
  // The status message goes in as it stands and the note adds the closing full stop, so the
  // message itself has none.
  EXPECT_EQ(schedui::NoteOf(some),
            QStringLiteral("The schedules could not be listed: systemd-analyze did not start."));
  // The list still holds both schedules at this point, so it is the failed status that empties the
  // rows.
  EXPECT_TRUE(schedui::RowsOf(some).isEmpty());
}

}  // namespace
