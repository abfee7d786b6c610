// SPDX-License-Identifier: MIT
// The page's log and its bulk actions, offscreen against real simulated cameras: a line per
// camera and job, View log... shows it read-only, Save log... writes it as CSV, and upload,
// play and retry act on the chosen rows when some are chosen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTreeWidget>

#include "tests/app/many/CsvRead.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/ModalWatcher.h"

namespace testmany {
namespace {

// Reads how many requests of one kind the simulated camera has counted since it started. A kind
// missing from its status reads as 0, so a misspelt kind looks like no request at all.
int Asked(const CamSimProcess& sim, const char* kind) {
  return sim.Status()["requests"].toObject()[QString::fromLatin1(kind)].toInt();
}

class ManyLogTest : public ManyPageTest {
 protected:
  // Looks by object name anywhere below the page and gives null when there is none. The first test
  // asserts both log buttons before anything clicks them.
  QPushButton* Made(const char* name) const {
    return Page()->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // Clears first, so the rows given become the whole selection; an empty list leaves none chosen.
  void Choose(std::initializer_list<int> rows) {
    Page()->Table()->clearSelection();
    for (int row : rows) Page()->Table()->topLevelItem(row)->setSelected(true);
  }
  // The log's rows as the read-only list shows them.
  QList<QStringList> ShownLog() {
    QList<QStringList> rows;
    // Stays false unless the dialog opens and holds a list, so the expectation after the click
    // also fails when no log was shown.
    bool readOnly = false;
    // The watcher must be in place before the click below: the rows are read as soon as the click
    // returns, so its callback has to run, and close the dialog, during it.
    sonvelle::test::ModalWatcher watcher([&](QWidget* w) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (!dialog || dialog->objectName() != "manyLog") return;
      auto* list = dialog->findChild<QTreeWidget*>();
      if (list != nullptr) {
        readOnly = list->editTriggers() == QAbstractItemView::NoEditTriggers;
        QStringList header;
        // The header becomes row 0, so the result can be compared with the CSV records as it
        // stands.
        for (int c = 0; c < list->columnCount(); ++c) header << list->headerItem()->text(c);
        rows << header;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
          QStringList row;
          for (int c = 0; c < list->columnCount(); ++c) row << list->topLevelItem(i)->text(c);
          rows << row;
        }
      }
      // Outside the check for a list, so a dialog without one is closed too.
      dialog->reject();
    });
    Made("viewLog")->click();
    EXPECT_TRUE(readOnly);
    return rows;
  }

  PrivateRegistry m_registry;  // the uploads lease the receive time-out
};

TEST_F(ManyLogTest, EachCameraHasALinePerJobShownReadOnlyAndSavedAsCsv) {
  CamSimProcess hall({"--name", "Hall"});
  // Answers with status 500, so its music list fails and the log gets a failed line beside the
  // good one.
  CamSimProcess yard({"--name", "Yard", "--status", "500"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  OpenPage({hall.Camera(), yard.Camera()});
  for (const char* name : {"viewLog", "saveLog"}) {
    QPushButton* button = Made(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
    EXPECT_EQ(button->accessibleName(), button->text());
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
  }
  // With Hall alone chosen, Play adds one line: 1 header, 2 lists and 1 play make the 4 rows
  // asserted below.
  Choose({0});
  ClickPage(kPlayButton1);
  ASSERT_TRUE(WaitIdle());

  const QList<QStringList> shown = ShownLog();
  ASSERT_EQ(shown.size(), 4) << "the header, both lists and one play";
  EXPECT_EQ(shown[0], (QStringList{"Time", "Camera", "IP address", "Action", "Result"}));
  // Drops the time, which differs from run to run.
  const auto line = [&](int i) { return shown[i].mid(1); };
  const QString host = QString::fromStdString(hall.Host());
  // The two lists may end in either order, so they are sorted by camera name before they are
  // compared; the play comes after both.
  QList<QStringList> lists = {line(1), line(2)};
  std::sort(lists.begin(), lists.end());
  EXPECT_EQ(lists[0], (QStringList{"Hall", host, "list", "the music list is empty"}));
  EXPECT_EQ(lists[1].mid(0, 2), (QStringList{"Yard", host}));
  EXPECT_TRUE(lists[1][3].contains("500")) << lists[1][3].toStdString();
  EXPECT_EQ(line(3).mid(0, 3), (QStringList{"Hall", host, "play slot 01"}));
  EXPECT_TRUE(QDateTime::fromString(shown[3][0], Qt::ISODate).isValid());

  const QString saved = m_dir.filePath("log.csv");
  // The path must be queued before the click, which asks for it at once.
  m_script->QueueFile(saved);
  Made("saveLog")->click();
  ASSERT_FALSE(m_script->FileDialogs().isEmpty());
  EXPECT_TRUE(m_script->FileDialogs().last().save);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<QStringList> records;
  ASSERT_TRUE(sonvelle::test::ReadCsv(QString::fromUtf8(file.readAll()), &records));
  // The file has the same header, order and times as the dialog, which holds only because no job
  // ran between the two.
  EXPECT_EQ(records, shown);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(ManyLogTest, UploadAndRetryActOnTheChosenRowsElseOnEveryCamera) {
  // Both cameras fail their list on opening, so both rows start as failed and Retry has work to
  // do.
  CamSimProcess hall({"--name", "Hall", "--status", "500"});
  CamSimProcess yard({"--name", "Yard", "--status", "500"});
  ASSERT_TRUE(hall.Started()) << hall.Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  OpenPage({hall.Camera(), yard.Camera()});
  Page()->HealthCheck()->setChecked(false);  // the counts are the page's jobs alone
  ASSERT_EQ(Asked(hall, "list"), 1);
  ASSERT_EQ(Asked(yard, "list"), 1);

  struct Step {
    const char* name;
    std::vector<int> chosen;
    int button;
    const char* kind;
    // These are running totals, not counts per step. Lists start at 1 and 1; the first retry makes
    // 2 and 2, the second, on row 1 alone, 2 and 3. Uploads start at 0: row 0 alone gives 1 and 0,
    // then every camera 2 and 1. Moving a step changes the numbers after it.
    int hall, yard;  // the requests of that kind each has had after the step
  };
  const QString song = MakeMp3(QStringLiteral("song.mp3"), 16 * 1024);
  ChoosePageFile(1, song);
  const Step steps[] = {
      {"retry with none chosen: every failed row", {}, kRetryButton, "list", 2, 2},
      {"retry the chosen failed row", {1}, kRetryButton, "list", 2, 3},
      {"upload to the chosen row", {0}, kUploadButton1, "upload", 1, 0},
      {"upload with none chosen", {}, kUploadButton1, "upload", 2, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Page()->Table()->clearSelection();
    for (int row : s.chosen) Page()->Table()->topLevelItem(row)->setSelected(true);
    ClickPage(s.button);
    // A request still under way would make the counts too low.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Asked(hall, s.kind), s.hall);
    EXPECT_EQ(Asked(yard, s.kind), s.yard);
  }
}

}  // namespace
}  // namespace testmany
