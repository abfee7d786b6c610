// SPDX-License-Identifier: MIT
// Uploads through the progress dialog against a real simulated camera: the
// job the handlers build, the Play buttons the worker sets, the wait text,
// the outcome messages, and a dialog the user cannot end early.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "app/SlotTable.h"
#include "music/DlgUpload.h"
#include "platform/ui/WaitCursor.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;

const QString kCompleted = QStringLiteral("File upload is completed!");
const QString kFailed = QStringLiteral("File upload is failed!");
const QString kWait = QStringLiteral("File uploading, please wait");

QByteArray Song(char fill, int size) {
  QByteArray bytes("ID3");
  bytes.append(QByteArray(size - 3, fill));
  return bytes;
}

QByteArray Stored(const CamSimProcess& sim, const char* name) {
  QFile file(QString::fromStdString(sim.StorageDir()) + "/" + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the test saw of the progress dialog while it ran.
struct UploadWatch {
  int dialogs = 0;
  bool ownerDisabled = true;
  bool waitCursor = true;
  QStringList waitTexts;  // control 1030, each change
  QStringList counts;     // our "k of n" line, each change
  int barMaximum = 0;
};

class UploadFlowTest : public MainWindowTest {
 protected:
  // Presses a button that runs the progress dialog and watches the dialog until it ends.
  UploadWatch PressAndWatch(int id, const std::function<void(CDlgUpload*)>& poke = {}) {
    UploadWatch watch;
    CDlgUpload* seen = nullptr;
    ModalWatcher watcher([&](QWidget* w) {
      auto* upload = dynamic_cast<CDlgUpload*>(w);
      if (!upload) return;
      if (upload != seen) {
        seen = upload;
        ++watch.dialogs;
        if (poke) poke(upload);
      }
      watch.ownerDisabled = watch.ownerDisabled && !m_dlg->isEnabled();
      watch.waitCursor = watch.waitCursor && IsWaitCursorShown();
      const QString text = upload->GetDlgItemText(res::upload::kWaitText);
      if (watch.waitTexts.isEmpty() || watch.waitTexts.last() != text) watch.waitTexts.append(text);
      const QString count = upload->GetDlgItemText(res::upload::kCountText);
      if (!count.isEmpty() && (watch.counts.isEmpty() || watch.counts.last() != count))
        watch.counts.append(count);
      if (auto* bar = upload->Item<QProgressBar>(res::upload::kProgressBar))
        watch.barMaximum = bar->maximum();
    });
    Click(id);
    return watch;
  }

  void ExpectWindowBackToNormal() {
    EXPECT_TRUE(m_dlg->isEnabled());
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_FALSE(m_dlg->IsEnded());
  }
};

TEST_F(UploadFlowTest, UploadAllSendsFilledSlotsInOrderAndPlayButtonsFollowTheList) {
  // Each answer held back long enough that the 10 ms watcher sees the first file's count
  // even on a loaded machine.
  CamSimProcess sim({"--slow-ms", "200"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  const QByteArray five = Song('5', 3000), two = Song('2', 2000);
  const QString fivePath = MakeFile(QStringLiteral("five.mp3"), five);
  const QString twoPath = MakeFile(QStringLiteral("two.mp3"), two);
  ChooseSlotFile(5, fivePath);
  ChooseSlotFile(2, twoPath);
  m_dlg->EnableDlgItem(kPlayButton3,
                       true);  // slot 3 is not in the job: its button must stay as it is
  m_script->Clear();
  m_script->QueueAnswer(kCompleted, IDOK);

  const UploadWatch watch = PressAndWatch(kUploadAllButton);

  EXPECT_EQ(Messages(), QStringList{kCompleted});
  EXPECT_EQ(m_dlg->m_jobSlots, (QList<uint32_t>{2, 5}));
  EXPECT_EQ(m_dlg->m_jobPaths, (QStringList{twoPath, fivePath}));
  EXPECT_EQ(m_dlg->m_cameraHost, QString::fromStdString(sim.Host()));
  EXPECT_EQ(m_dlg->m_cameraPort, sim.Port());
  EXPECT_EQ(m_dlg->m_uploadResult, 1);
  EXPECT_EQ(Stored(sim, "02.mp3"), two);
  EXPECT_EQ(Stored(sim, "05.mp3"), five);
  EXPECT_TRUE(m_dlg->m_musicList.contains(QStringLiteral("05.mp3")));
  const struct {
    int button;
    bool enabled;
  } play[] = {{kPlayButton1, false},
              {kPlayButton2, true},
              {kPlayButton3, true},
              {kPlayButton4, false},
              {kPlayButton5, true}};
  for (const auto& p : play) EXPECT_EQ(m_dlg->IsDlgItemEnabled(p.button), p.enabled) << p.button;
  EXPECT_EQ(watch.dialogs, 1);
  EXPECT_TRUE(watch.ownerDisabled);
  EXPECT_TRUE(watch.waitCursor);
  ASSERT_FALSE(watch.waitTexts.isEmpty());
  EXPECT_EQ(watch.waitTexts.first(), kWait + "...");
  EXPECT_EQ(watch.counts.first(), QStringLiteral("1 of 2"));
  EXPECT_EQ(watch.counts.last(), QStringLiteral("2 of 2"));
  EXPECT_EQ(watch.barMaximum, 2000);
  ExpectWindowBackToNormal();
}

TEST_F(UploadFlowTest, UploadOneSlotSendsThatSlotAlone) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-410T"),
               QStringLiteral("1.02"));
  const QByteArray three = Song('3', 1500);
  ChooseSlotFile(3, MakeFile(QStringLiteral("three.mp3"), three));
  ChooseSlotFile(1, MakeFile(QStringLiteral("one.mp3"), Song('1', 100)));
  m_script->Clear();
  m_script->QueueAnswer(kCompleted, IDOK);

  PressAndWatch(kUploadButton3);

  EXPECT_EQ(Messages(), QStringList{kCompleted});
  EXPECT_EQ(m_dlg->m_jobSlots, QList<uint32_t>{3});
  EXPECT_EQ(m_dlg->m_currentPath, m_dlg->GetDlgItemText(kPathEdit3));
  EXPECT_EQ(Stored(sim, "03.mp3"), three);
  EXPECT_TRUE(Stored(sim, "01.mp3").isEmpty());
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kPlayButton3));   // slot 3's Play
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kPlayButton2));  // slot 2's stays off
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kPlayButton1));
  ExpectWindowBackToNormal();
}

TEST_F(UploadFlowTest, AFailedUploadReportsFailureAndLeavesPlayButtons) {
  CamSimProcess sim({"--status", "500"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  ChooseSlotFile(1, MakeFile(QStringLiteral("one.mp3"), Song('1', 500)));
  ChooseSlotFile(4, MakeFile(QStringLiteral("four.mp3"), Song('4', 500)));
  m_dlg->EnableDlgItem(kPlayButton1, true);
  m_script->Clear();
  m_script->QueueAnswer(kFailed, IDOK);

  PressAndWatch(kUploadAllButton);

  EXPECT_EQ(Messages(), QStringList{kFailed});
  EXPECT_EQ(m_dlg->m_uploadResult, 0);
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kPlayButton1));
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kPlayButton4));
  // The first failure ends the job: slot 4 was never sent.
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 1);
  // Paths and upload buttons stay, so the same upload can run again.
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kUploadButton1));
  EXPECT_FALSE(m_dlg->GetDlgItemText(kPathEdit4).isEmpty());
  ExpectWindowBackToNormal();
}

TEST_F(UploadFlowTest, AnEmptyJobCompletesAtTheFirstTick) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  m_script->Clear();
  m_script->QueueAnswer(kCompleted, IDOK);
  const UploadWatch watch = PressAndWatch(kUploadAllButton);
  EXPECT_EQ(Messages(), QStringList{kCompleted});
  EXPECT_EQ(watch.dialogs, 1);
  EXPECT_EQ(watch.waitTexts, QStringList{kWait + "..."});  // no animation step before the end
  EXPECT_TRUE(m_dlg->m_jobSlots.isEmpty());
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);
  ExpectWindowBackToNormal();
}

// A slow camera keeps the worker busy for several ticks: the text cycles one
// step a second, and neither the close command nor Enter end the dialog
// (Escape cancels, as UploadCancelTest shows).
TEST_F(UploadFlowTest, WaitTextCyclesAndTheDialogCannotBeEndedEarly) {
  CamSimProcess sim({"--slow-ms", "2200"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  ChooseSlotFile(1, MakeFile(QStringLiteral("one.mp3"), Song('1', 800)));
  m_script->Clear();
  m_script->QueueAnswer(kCompleted, IDOK);
  bool stillOpenAfterPokes = false;
  const UploadWatch watch = PressAndWatch(kUploadButton1, [&](CDlgUpload* upload) {
    upload->close();
    upload->Dispatch(WM_CLOSE, 0, 0);
    QTest::keyClick(upload, Qt::Key_Return);
    stillOpenAfterPokes = upload->isVisible() && !upload->IsEnded();
  });
  EXPECT_TRUE(stillOpenAfterPokes);
  EXPECT_EQ(Messages(), QStringList{kCompleted});
  const QStringList cycle = {kWait + ".", kWait + "..", kWait + "..."};
  ASSERT_GE(watch.waitTexts.size(), 5) << watch.waitTexts.join('|').toStdString();
  EXPECT_EQ(watch.waitTexts[0], kWait + "...");
  for (qsizetype i = 1; i < watch.waitTexts.size(); ++i)
    EXPECT_EQ(watch.waitTexts[i], cycle[(i - 1) % 3]) << i;
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kPlayButton1));
  ExpectWindowBackToNormal();
}

}  // namespace
}  // namespace testapp
