// SPDX-License-Identifier: MIT
// The Schedules dialog as a user meets it: opened from the main window's window menu,
// offscreen, over units that the schedule library wrote into a private config folder, with
// the real systemd-analyze telling the next runs and a recording systemctl in place of the
// user manager.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/DlgSchedules.h"
#include "app/SonvelleDlg.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "schedule/Schedules.h"
#include "tests/schedule/ScheduleFolder.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace platform::ui;
using namespace res::schedules;
using sonvelle::test::FileBytes;
using sonvelle::test::WaitUntil;

const QString kEmptyNote = QStringLiteral(
    "No schedules yet. Add one from a terminal: sonvelle-cli schedule add NAME --at CALENDAR "
    "--camera CAMERA --play SLOT");

// What one schedule row shows, column by column.
using Row = QStringList;

class DlgSchedulesTest : public sonvelle::test::ScheduleFolder {
 protected:
  void SetUp() override {
    ScheduleFolder::SetUp();
    if (HasFatalFailure()) return;
    // Next runs as systemd-analyze prints them, in a zone every machine has.
    setenv("TZ", "UTC", 1);
    UseSystemctl({});
    if (qEnvironmentVariableIsEmpty("SONVELLE_DISCOVERY_PORT"))
      qputenv("SONVELLE_DISCOVERY_PORT", QByteArray::number(sonvelle::test::FreeUdpPort()));
    m_script = std::make_unique<sonvelle::test::StrictDialogs>();
    m_script->AllowMessage(QStringLiteral("Camera not found!"));
    m_main = std::make_unique<CSonvelleDlg>();
    SetMainWindow(m_main.get());
    ASSERT_TRUE(m_main->Create());
    m_main->show();
  }

  void TearDown() override {
    m_main.reset();
    SetMainWindow(nullptr);
    m_script.reset();
    unsetenv("TZ");
    ScheduleFolder::TearDown();
  }

  void Add(const schedule::Schedule& s) {
    const schedule::AddResult added = schedule::AddSchedule(s, CliProgram(), false);
    ASSERT_TRUE(added.status.Ok()) << added.status.message.toStdString();
  }

  QAction* MenuEntry() const {
    for (QAction* action : m_main->SystemMenu()->actions())
      if (action->text() == QStringLiteral("&Schedules...")) return action;
    return nullptr;
  }

  // Opens the dialog through the window menu entry and, once its first listing is in,
  // runs act on it inside its modal run; act is expected to close it. Returns once the
  // menu entry's handler has returned.
  void OpenThroughMenu(const std::function<void(CDlgSchedules*)>& act) {
    QAction* entry = MenuEntry();
    ASSERT_NE(entry, nullptr);
    bool acted = false;
    sonvelle::test::WhenModalShows(
        [](QWidget* w) {
          auto* dlg = dynamic_cast<CDlgSchedules*>(w);
          return dlg != nullptr && !dlg->IsEnded();
        },
        [&](QWidget* w) {
          auto* dlg = static_cast<CDlgSchedules*>(w);
          acted = true;
          EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Listing(); }, 30000));
          act(dlg);
          if (!dlg->IsEnded()) {
            ADD_FAILURE() << "the dialog was still open after the test's steps";
            dlg->EndDialog(IDCANCEL);
          }
        });
    entry->trigger();
    EXPECT_TRUE(acted);
  }

  std::unique_ptr<sonvelle::test::StrictDialogs> m_script;
  std::unique_ptr<CSonvelleDlg> m_main;
};

QList<Row> TableRows(CDlgSchedules* dlg) {
  QList<Row> rows;
  auto* table = dlg->Item<QTreeWidget>(kTable);
  if (table == nullptr) return rows;
  for (int i = 0; i < table->topLevelItemCount(); ++i) {
    Row row;
    for (int c = 0; c < table->columnCount(); ++c) row.append(table->topLevelItem(i)->text(c));
    rows.append(row);
  }
  return rows;
}

// What assistive technology reads as the control's name.
QString AccessibleName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face ? face->text(QAccessible::Name) : QString();
}

schedule::Schedule Dated(const QString& name, const QString& calendar,
                         const schedule::ScheduleAction& action, const QStringList& cameras) {
  return {name, calendar, cameras, action};
}

const QString kNotEnabled = QStringLiteral(" (not enabled)");
// No user manager runs in these tests, so no last run is known.
const QString kNoManager = QStringLiteral("unknown");

TEST_F(DlgSchedulesTest, ListsTheSchedulesAndRefreshShowsANewOne) {
  Add(Dated(QStringLiteral("opening"), QStringLiteral("2099-01-01 08:00:00"),
            schedule::PlayAction{2, 30},
            {QStringLiteral("--camera"), QStringLiteral("name:Front door"),
             QStringLiteral("--group"), QStringLiteral("Hall")}));
  Add(Dated(
      QStringLiteral("closing"), QStringLiteral("2099-06-30 18:45"),
      schedule::AnnounceAction{QStringLiteral("Closing time"), QStringLiteral("en-us"), true, 2, 5},
      {QStringLiteral("--camera"), QStringLiteral("127.0.0.1:8080")}));
  if (HasFatalFailure()) return;

  const Row opening = {QStringLiteral("opening"),
                       QStringLiteral("2099-01-01 08:00:00"),
                       QStringLiteral("play slot 2, stop after 30 s"),
                       QStringLiteral("name:Front door, group Hall"),
                       QStringLiteral("Thu 2099-01-01 08:00:00 UTC") + kNotEnabled,
                       kNoManager};
  const Row closing = {
      QStringLiteral("closing"),
      QStringLiteral("2099-06-30 18:45"),
      QStringLiteral("announce \"Closing time\", voice en-us, chime, repeat 2, slot 5"),
      QStringLiteral("127.0.0.1:8080"),
      QStringLiteral("Tue 2099-06-30 18:45:00 UTC") + kNotEnabled,
      kNoManager};
  const Row morning = {QStringLiteral("morning"),
                       QStringLiteral("2099-03-02 07:00"),
                       QStringLiteral("play slot 5"),
                       QStringLiteral("group Hall"),
                       QStringLiteral("Mon 2099-03-02 07:00:00 UTC") + kNotEnabled,
                       kNoManager};

  QString title;
  QList<Row> first, refreshed;
  QStringList headers;
  QString noteAfter;
  bool cursorAfter = true;
  OpenThroughMenu([&](CDlgSchedules* dlg) {
    title = dlg->windowTitle();
    auto* table = dlg->Item<QTreeWidget>(kTable);
    ASSERT_NE(table, nullptr);
    for (int c = 0; c < table->columnCount(); ++c) headers.append(table->headerItem()->text(c));
    first = TableRows(dlg);
    // A schedule written while the dialog is open shows after Refresh, in name order.
    Add(Dated(QStringLiteral("morning"), QStringLiteral("2099-03-02 07:00"),
              schedule::PlayAction{5, 0}, {QStringLiteral("--group"), QStringLiteral("Hall")}));
    QTest::mouseClick(dlg->GetDlgItem(kRefreshButton), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Listing(); }, 30000));
    refreshed = TableRows(dlg);
    noteAfter = dlg->GetDlgItemText(kNote);
    cursorAfter = IsWaitCursorShown();
    dlg->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(title, QStringLiteral("Schedules"));
  EXPECT_EQ(headers, QStringList({QStringLiteral("Name"), QStringLiteral("When"),
                                  QStringLiteral("What"), QStringLiteral("Cameras"),
                                  QStringLiteral("Next run"), QStringLiteral("Last run")}));
  EXPECT_EQ(first, QList<Row>({closing, opening}));
  EXPECT_EQ(refreshed, QList<Row>({closing, morning, opening}));
  EXPECT_EQ(noteAfter, QString());
  EXPECT_FALSE(cursorAfter);
  // Listing only reads: the user manager was never asked to do anything for it.
  for (const QString& call : SystemctlCalls())
    EXPECT_TRUE(call.contains(QStringLiteral("is-system-running"))) << call.toStdString();
}

TEST_F(DlgSchedulesTest, WithoutSchedulesALineSaysHowToAddOne) {
  QList<Row> rows = {Row{QStringLiteral("placeholder")}};
  QString note;
  bool noteShown = false;
  OpenThroughMenu([&](CDlgSchedules* dlg) {
    rows = TableRows(dlg);
    note = dlg->GetDlgItemText(kNote);
    noteShown = dlg->GetDlgItem(kNote)->isVisible();
    dlg->EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(rows.isEmpty());
  EXPECT_EQ(note, kEmptyNote);
  EXPECT_TRUE(noteShown);
}

TEST_F(DlgSchedulesTest, AScheduleWithAProblemSaysSoInTheWhatColumn) {
  Add(Dated(QStringLiteral("kept"), QStringLiteral("2099-01-01 08:00:00"),
            schedule::PlayAction{1, 0}, {QStringLiteral("--group"), QStringLiteral("Hall")}));
  if (HasFatalFailure()) return;
  // The timer gone by hand: the service alone never runs.
  ASSERT_TRUE(QFile::remove(UnitFolder() + QStringLiteral("/sonvelle-kept.timer")));
  QList<Row> rows;
  OpenThroughMenu([&](CDlgSchedules* dlg) {
    rows = TableRows(dlg);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0][0], QStringLiteral("kept"));
  EXPECT_EQ(rows[0][2], QStringLiteral("Problem: its timer sonvelle-kept.timer is missing"));
  EXPECT_EQ(rows[0][3], QStringLiteral("group Hall"));
}

TEST_F(DlgSchedulesTest, EscapeClosesAndEveryControlHasAName) {
  Add(Dated(QStringLiteral("one"), QStringLiteral("2099-01-01 08:00:00"),
            schedule::PlayAction{1, 0}, {QStringLiteral("--group"), QStringLiteral("Hall")}));
  if (HasFatalFailure()) return;
  QStringList names;
  bool ended = false;
  int result = 0;
  OpenThroughMenu([&](CDlgSchedules* dlg) {
    for (const int id : {kTable, kRefreshButton, IDCANCEL})
      names.append(AccessibleName(dlg->GetDlgItem(id)));
    // Escape from where the focus rests, the table, as a user would press it.
    dlg->activateWindow();
    dlg->GetDlgItem(kTable)->setFocus();
    QTest::keyClick(dlg->GetDlgItem(kTable), Qt::Key_Escape);
    ended = dlg->IsEnded();
    result = dlg->EndResult();
  });
  EXPECT_EQ(names, QStringList({QStringLiteral("Schedules"), QStringLiteral("Refresh"),
                                QStringLiteral("Close")}));
  EXPECT_TRUE(ended);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(m_main->isEnabled());
  EXPECT_FALSE(m_main->IsEnded());
}

TEST_F(DlgSchedulesTest, TheEmptyLineIsNamedAsItReads) {
  QString name;
  OpenThroughMenu([&](CDlgSchedules* dlg) {
    name = AccessibleName(dlg->GetDlgItem(kNote));
    QTest::mouseClick(dlg->GetDlgItem(IDCANCEL), Qt::LeftButton);
  });
  EXPECT_EQ(name, kEmptyNote);
}

// A systemd-analyze that takes its time, as on a loaded machine, for seeing the dialog
// while it lists. Each run adds a line to folder/analyzed when it ends.
QString SlowAnalyze(const QString& folder, double seconds) {
  const QString path = folder + QStringLiteral("/slow-analyze");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(QStringLiteral("#!/bin/sh\nsleep %1\nsystemd-analyze \"$@\"\nrc=$?\n"
                            "echo ran >> '%2/analyzed'\nexit $rc\n")
                 .arg(seconds)
                 .arg(folder)
                 .toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST_F(DlgSchedulesTest, ListsOffTheWindowThreadUnderAWaitCursor) {
  for (const char* name : {"a", "b"})
    Add(Dated(QString::fromUtf8(name), QStringLiteral("2099-01-01 08:00:00"),
              schedule::PlayAction{1, 0}, {QStringLiteral("--group"), QStringLiteral("Hall")}));
  if (HasFatalFailure()) return;
  schedule::ScheduleOptions slow;
  slow.systemdAnalyze = SlowAnalyze(m_dir.path(), 1.0);
  ASSERT_FALSE(slow.systemdAnalyze.isEmpty());

  bool listing = false, cursor = false, refreshEnabled = true, ticked = false;
  QString note;
  QList<Row> rows;
  bool cursorAfter = true, refreshAfter = false;
  sonvelle::test::WhenModalShows(
      [](QWidget* w) { return dynamic_cast<CDlgSchedules*>(w) != nullptr; },
      [&](QWidget* w) {
        auto* dlg = static_cast<CDlgSchedules*>(w);
        listing = dlg->Listing();
        cursor = IsWaitCursorShown();
        refreshEnabled = dlg->IsDlgItemEnabled(kRefreshButton);
        note = dlg->GetDlgItemText(kNote);
        // The window's own queue keeps moving while the list is read.
        QTimer::singleShot(0, dlg, [&ticked] { ticked = true; });
        EXPECT_TRUE(WaitUntil([&ticked] { return ticked; }, 500));
        EXPECT_TRUE(dlg->Listing());
        // Refresh while listing starts nothing new.
        dlg->Dispatch(WM_COMMAND, kRefreshButton, 0);
        EXPECT_TRUE(WaitUntil([dlg] { return !dlg->Listing(); }, 30000));
        rows = TableRows(dlg);
        cursorAfter = IsWaitCursorShown();
        refreshAfter = dlg->IsDlgItemEnabled(kRefreshButton);
        dlg->EndDialog(IDCANCEL);
      });
  CDlgSchedules dlg(slow);
  dlg.DoModal();
  EXPECT_TRUE(listing);
  EXPECT_TRUE(cursor);
  EXPECT_FALSE(refreshEnabled);
  EXPECT_EQ(note, QStringLiteral("Reading the schedules..."));
  EXPECT_TRUE(ticked);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1][4], QStringLiteral("Thu 2099-01-01 08:00:00 UTC") + kNotEnabled);
  EXPECT_FALSE(cursorAfter);
  EXPECT_TRUE(refreshAfter);
}

TEST_F(DlgSchedulesTest, EscapeWhileListingClosesWithoutWaitingForTheList) {
  for (const char* name : {"a", "b"})
    Add(Dated(QString::fromUtf8(name), QStringLiteral("2099-01-01 08:00:00"),
              schedule::PlayAction{1, 0}, {QStringLiteral("--group"), QStringLiteral("Hall")}));
  if (HasFatalFailure()) return;
  schedule::ScheduleOptions slow;
  // Two schedules at three seconds each: a close that waited for the list would take six.
  slow.systemdAnalyze = SlowAnalyze(m_dir.path(), 3.0);
  QElapsedTimer closing;
  qint64 closeMs = -1;
  sonvelle::test::WhenModalShows(
      [](QWidget* w) { return dynamic_cast<CDlgSchedules*>(w) != nullptr; },
      [&](QWidget* w) {
        auto* dlg = static_cast<CDlgSchedules*>(w);
        EXPECT_TRUE(dlg->Listing());
        closing.start();
        QTest::keyClick(dlg, Qt::Key_Escape);
        closeMs = closing.elapsed();
        EXPECT_TRUE(dlg->IsEnded());
      });
  {
    CDlgSchedules dlg(slow);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.Listing());
  }
  EXPECT_FALSE(IsWaitCursorShown());
  // The dialog waits a second at most for a listing it abandons.
  EXPECT_GE(closeMs, 0);
  EXPECT_LT(closeMs, 4000);
  // The abandoned listing finishes by itself and delivers to nobody; the next test's
  // set-up must not change the environment under it.
  EXPECT_TRUE(WaitUntil(
      [this] { return FileBytes(m_dir.filePath(QStringLiteral("analyzed"))).count('\n') == 2; },
      30000));
  sonvelle::test::SpinFor(200);
}

}  // namespace
