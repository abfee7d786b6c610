// SPDX-License-Identifier: MIT
// The page for many cameras against real simulated cameras: the music lists at once, an upload
// that fails on one camera and is retried after the fault is cleared, the report read back,
// Cancel during a hanging upload, the lease taken once for a whole job, Play that one camera
// does not answer, and the keyboard.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <iterator>
#include <memory>

#include "http/ReceiveTimeout.h"
#include "tests/app/many/CsvRead.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/platform/StoreWrites.h"

namespace testmany {
namespace {

void Store(const CamSimProcess& sim, const char* name) {
  QFile stored(QString::fromStdString(sim.StorageDir()) + "/" + name);
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("ID3");
}

TEST_F(ManyPageTest, UploadFailsOnOneCameraAndRetryAfterTheFaultIsClearedEndsIt) {
  QTemporaryDir faultyCard;
  ASSERT_TRUE(faultyCard.isValid());
  CamSimProcess good({"--name", "Hall"});
  auto faulty = std::make_unique<CamSimProcess>(std::vector<std::string>{
      "--name", "Yard", "--status", "500", "--storage", faultyCard.path().toStdString()});
  ASSERT_TRUE(good.Started()) << good.Error();
  ASSERT_TRUE(faulty->Started()) << faulty->Error();
  Store(good, "02.mp3");
  const CamSimCamera yard = faulty->Camera();
  OpenPage({good.Camera(), yard});

  // The lists asked for at once: what the good camera holds, why the other gave none.
  EXPECT_EQ(Cell(0, 0), "Hall");
  EXPECT_EQ(Cell(1, 1), QString::fromStdString(yard.host));
  EXPECT_EQ(SlotCell(0, 2), "on the card");
  EXPECT_EQ(SlotCell(0, 1), "");
  EXPECT_EQ(Result(1), "the camera answered status 500");
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kRetryButton)) << "the list failed on one camera";
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadAllButton)) << "no file chosen yet";

  const QString song = MakeMp3("song.mp3", 200 * 1024);
  ChoosePageFile(1, song);
  EXPECT_EQ(Page()->GetDlgItemText(kPathEdit1), song);
  ClickPage(kUploadButton1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(SlotCell(0, 1), "uploaded");
  EXPECT_EQ(SlotCell(1, 1), "failed: the camera answered status 500");
  EXPECT_EQ(
      Result(1),
      QStringLiteral("slot 1 ('%1') was not uploaded: the camera answered status 500").arg(song));
  EXPECT_EQ(SlotCell(0, 2), "on the card") << "an upload of slot 1 leaves slot 2 as it was";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(good.StorageDir()) + "/01.mp3"));
  EXPECT_FALSE(QFile::exists(faultyCard.filePath("01.mp3")));
  const int goodUploads = good.Status()["requests"].toObject()["upload"].toInt();
  ASSERT_TRUE(Page()->IsDlgItemEnabled(kRetryButton));

  // The fault is cleared: the same camera, same port and card, without --status.
  faulty->Stop();
  faulty = std::make_unique<CamSimProcess>(
      std::vector<std::string>{"--name", "Yard", "--http-port", std::to_string(yard.port),
                               "--storage", faultyCard.path().toStdString()});
  ASSERT_TRUE(faulty->Started()) << faulty->Error();
  ClickPage(kRetryButton);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(SlotCell(1, 1), "uploaded");
  EXPECT_TRUE(QFile::exists(faultyCard.filePath("01.mp3")));
  EXPECT_EQ(good.Status()["requests"].toObject()["upload"].toInt(), goodUploads)
      << "retry goes to the failed camera only";
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kRetryButton)) << "nothing failed any more";

  // The report is the grid, read back from the file the save dialog named.
  const QString report = m_dir.filePath("report.csv");
  m_script->QueueFile(report);
  ClickPage(kExportButton);
  ASSERT_FALSE(m_script->FileDialogs().isEmpty());
  EXPECT_TRUE(m_script->FileDialogs().last().save);
  QFile file(report);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<QStringList> records;
  ASSERT_TRUE(sonvelle::test::ReadCsv(QString::fromUtf8(file.readAll()), &records));
  ASSERT_EQ(records.size(), 3);
  EXPECT_EQ(records[0], ManyGrid::ExportHeaders());
  const std::string macs[] = {good.Camera().mac, yard.mac};
  for (int row = 0; row < 2; ++row) {
    QStringList shown;
    for (int column = 0; column <= kManyResultColumn; ++column) shown << Cell(row, column);
    // The grid's columns, then the camera's MAC, when its result came and the file sent.
    shown << QString::fromStdString(macs[row]) << records[row + 1].value(kManyResultColumn + 2)
          << "song.mp3";
    EXPECT_EQ(records[row + 1], shown) << row;
    EXPECT_TRUE(
        QDateTime::fromString(records[row + 1].value(kManyResultColumn + 2), Qt::ISODate).isValid())
        << row;
  }
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ManyPageTest, CancelEndsAHangingUploadAndLeavesTheOtherCameraUploaded) {
  CamSimProcess fine({"--name", "Fine"});
  CamSimProcess hanging({"--name", "Hang", "--hang-upload"});
  ASSERT_TRUE(fine.Started()) << fine.Error();
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  OpenPage({fine.Camera(), hanging.Camera()});
  ChoosePageFile(3, MakeMp3("long.mp3", 512 * 1024));
  ClickPage(kUploadAllButton);
  ASSERT_TRUE(Page()->JobRunning());
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kCancelButton));
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadAllButton)) << "one job at a time";
  ASSERT_TRUE(testapp::WaitUntil([&] { return SlotCell(0, 3) == "uploaded"; }, kJobBoundMs));
  ASSERT_TRUE(testapp::WaitUntil([&] { return SlotCell(1, 3).startsWith("uploading"); }));
  // The hanging camera holds its job: nothing ends it but Cancel (or, later, its stall limit).
  QTest::qWait(300);
  ASSERT_TRUE(Page()->JobRunning());
  // The next job's file can be chosen meanwhile, for any slot but the one being uploaded.
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kChooseButton1 + 2));
  const QString next = MakeMp3("next.mp3", 4096);
  ChoosePageFile(1, next);
  EXPECT_EQ(Page()->GetDlgItemText(kPathEdit1), next);
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadButton1)) << "still one job at a time";
  ClickPage(kCancelButton);
  ASSERT_TRUE(WaitIdle(5000)) << "Cancel must end the job at once";
  EXPECT_EQ(SlotCell(1, 3), "failed: cancelled (the request was abandoned)");
  EXPECT_EQ(SlotCell(0, 3), "uploaded");
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kRetryButton));
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kCancelButton));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ManyPageTest, AnUploadToEveryCameraTakesTheLeaseOnceForTheWholeJob) {
  PrivateRegistry registry;
  constexpr uint32_t kUserValue = 45000;
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  CamSimProcess sim({"--count", "3"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera(0), sim.Camera(1), sim.Camera(2)});
  ChoosePageFile(1, MakeMp3("one.mp3", 20 * 1024));
  ChoosePageFile(2, MakeMp3("two.mp3", 20 * 1024));

  StoreWrites writes(registry.path());
  ASSERT_TRUE(writes.Watching());
  ClickPage(kUploadAllButton);
  ASSERT_TRUE(WaitIdle());
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(SlotCell(row, 1), "uploaded") << row;
    EXPECT_EQ(SlotCell(row, 2), "uploaded") << row;
  }
  // Taking the hold and leaving it; per-upload leases would write the store a dozen times.
  EXPECT_EQ(writes.Count(), 2);
  uint32_t stored = 0;
  EXPECT_EQ(http::ReadReceiveTimeout(&stored), 0);
  EXPECT_EQ(stored, kUserValue);
}

TEST_F(ManyPageTest, PlayThatOneCameraDoesNotAnswerShowsTheCauseInItsRow) {
  CamSimProcess first({"--name", "One"});
  auto second = std::make_unique<CamSimProcess>(std::vector<std::string>{"--name", "Two"});
  ASSERT_TRUE(first.Started()) << first.Error();
  ASSERT_TRUE(second->Started()) << second->Error();
  Store(first, "04.mp3");
  Store(*second, "04.mp3");
  const CamSimCamera gone = second->Camera();
  OpenPage({first.Camera(), gone});
  second->StopAndHoldPorts();

  ClickPage(kPlayButton1 + 3);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(first.Status()["playing"].toString(), "04.mp3");
  EXPECT_EQ(Result(0), "playing slot 4 (04.mp3)");
  EXPECT_EQ(Result(1), QStringLiteral("no connection to %1:%2: connection refused (is the camera "
                                      "on, and is that its HTTP port?)")
                           .arg(QString::fromStdString(gone.host))
                           .arg(gone.port));
  EXPECT_EQ(Page()->GetDlgItemText(kPlayButton1 + 3), "Stop") << "one camera plays it";
  EXPECT_EQ(Page()->PlayingSlot(), 4);

  ClickPage(kPlayButton1 + 3);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(first.Status()["playing"].toString(), "");
  EXPECT_EQ(Result(0), "stopped");
  EXPECT_TRUE(Result(1).contains("connection refused"));
  EXPECT_EQ(Page()->GetDlgItemText(kPlayButton1 + 3), "Play");
  EXPECT_TRUE(Messages().isEmpty()) << "a camera's fault is said in its row, not in a box";
}

TEST_F(ManyPageTest, ControlsAreNamedAndTheKeyboardReachesThem) {
  CamSimProcess sim({"--count", "2"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera(0), sim.Camera(1)});
  EXPECT_EQ(Page()->Table()->accessibleName(), "Cameras");
  EXPECT_EQ(Page()->Table()->topLevelItemCount(), 2);
  for (QPushButton* button : Page()->findChildren<QPushButton*>())
    EXPECT_EQ(button->accessibleName(), button->text());
  const int buttons[] = {kUploadAllButton, kBackButton, kRetryButton, kExportButton, kCancelButton};
  const char* texts[] = {"Upload", "Back", "Retry failed", "Export report...", "Cancel"};
  for (size_t i = 0; i < std::size(buttons); ++i)
    EXPECT_EQ(Page()->GetDlgItemText(buttons[i]), texts[i]);

  // Tab from the grid reaches slot 1's "+" after its path field, as on the slot panel.
  Page()->Table()->setFocus();
  ASSERT_TRUE(testapp::WaitUntil([&] { return Page()->Table()->hasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Page()->GetDlgItem(kPathEdit1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Page()->GetDlgItem(kChooseButton1));

  // Enter on a focused button presses it.
  Page()->GetDlgItem(kExportButton)->setFocus();
  m_script->QueueCancel();
  QTest::keyClick(Page()->GetDlgItem(kExportButton), Qt::Key_Return);
  ASSERT_EQ(m_script->FileDialogs().size(), 1);
  EXPECT_EQ(m_script->FileDialogs().first().title, "Export report");

  // Back returns to the search page and the window's own size.
  ClickPage(kBackButton);
  EXPECT_TRUE(testapp::WaitUntil([&] { return Page() == nullptr; }));
  EXPECT_FALSE(m_dlg->m_searchPage->isHidden());
  EXPECT_FALSE(PanelShown());
}

}  // namespace
}  // namespace testmany
