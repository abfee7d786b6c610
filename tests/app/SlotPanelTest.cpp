// SPDX-License-Identifier: MIT
// "+" through the scripted file dialog into the admission rules (their table is
// FileAdmissionTest), and the Play/Stop captions with the requests a real
// simulated camera saw.
#include <QFile>
#include <QJsonObject>

#include "app/SlotTable.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;

// The tests compare the whole text with what the box showed, so a reworded message in the window
// fails them.
const QString kInvalid = QStringLiteral("This file format is invalid, please select other file");

// One file chosen through "+" for one camera. Model and firmware go to ChooseCamera, while head
// and size decide what is written to disk, so two rows with the same bytes differ only by camera.
struct ChooseCase {
  const char* name;
  const char* model;
  const char* firmware;
  QByteArray head;  // the file's first bytes
  qint64 size;      // then zero-filled up to this size
  QString message;  // empty: admitted
};

// The same untagged file refused and admitted by model and firmware alone: the window
// hands the chosen camera's model and firmware to the admission rules.
TEST_F(MainWindowTest, ChooseAdmitsOrRefusesWithTheRightMessage) {
  // The length 4 is given because the last head byte is zero: built from the bare literal,
  // QByteArray would stop there and hold three bytes. Both rows carry identical bytes and size, so
  // the different outcomes can only come from model and firmware.
  const ChooseCase cases[] = {
      {"frame.mp3", "QVM-410T", "1.02", QByteArray("\xFF\xFB\x90\x00", 4), 4096, kInvalid},
      {"newer.mp3", "QVM-415T", "1.05", QByteArray("\xFF\xFB\x90\x00", 4), 4096, QString()},
  };
  // Both cases use the same row, so the second starts from whatever the first left in its path
  // field.
  const SlotControls& row = kSlotTable[2];
  for (const ChooseCase& c : cases) {
    // The address belongs to a block reserved for documentation, so no music list is expected from
    // it. ChooseCamera returns only after that list attempt has been settled, and the check at the
    // end of the loop that Play is still disabled relies on this.
    ChooseCamera(QStringLiteral("192.0.2.7"), 80, QString::fromUtf8(c.model),
                 QString::fromUtf8(c.firmware));
    const QString path = m_dir.filePath(QString::fromUtf8(c.name));
    {
      // The inner scope closes the file before the dialog is answered, so the admission rules read
      // finished contents.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.head);
      // Growing a file with resize fills the new part with zeros: 4 head bytes and a size of 4096
      // give 4092 zero bytes.
      ASSERT_TRUE(file.resize(c.size));
    }
    const QString before = m_dlg->GetDlgItemText(row.pathEdit);
    // Forgets the boxes recorded so far, so that Messages() below speaks of this choice alone.
    // Without it the second case would still see the refusal of the first.
    m_script->Clear();
    if (!c.message.isEmpty()) m_script->QueueAnswer(c.message, IDOK);
    ChooseSlotFile(row.slot, path);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(Messages().isEmpty()) << c.name;
      EXPECT_EQ(m_dlg->GetDlgItemText(row.pathEdit), path) << c.name;
      EXPECT_TRUE(m_dlg->IsDlgItemEnabled(row.uploadButton)) << c.name;
    } else {
      // This has to be an ASSERT, because last() on the next line needs a list that is not empty.
      ASSERT_EQ(Messages(), QStringList{c.message}) << c.name;
      const MessageBoxRequest& box = m_script->MessageBoxes().last();
      EXPECT_EQ(box.caption, AppTitle()) << c.name;
      EXPECT_EQ(box.Icon(), MessageIcon::Warning) << c.name;
      // A refusal must not clear or replace the path: the field is compared with its text from
      // just before the click, not with an empty string.
      EXPECT_EQ(m_dlg->GetDlgItemText(row.pathEdit), before) << c.name;
    }
    // "+" never touches the row's Play button.
    EXPECT_FALSE(m_dlg->IsDlgItemEnabled(row.playButton)) << c.name;
    EXPECT_EQ(m_dlg->GetDlgItemText(row.playButton), QStringLiteral("Play")) << c.name;
  }
}

// Checks the request the window hands to the file dialog, not its result, so the dialog is simply
// cancelled.
TEST_F(MainWindowTest, ChooseAsksForAnExistingMp3WithTheWindowAsOwner) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  m_script->QueueCancel();
  Click(kChooseButton1);
  // Fatal on purpose: first() below must not run on an empty list.
  ASSERT_EQ(m_script->FileDialogs().size(), 1);
  const FileOpenRequest& r = m_script->FileDialogs().first();
  EXPECT_EQ(r.title, QStringLiteral("Select the upload music files"));
  EXPECT_EQ(r.filters, (QStringList{"mp3 file (*.mp3)", "All files(*.*)"}));
  EXPECT_EQ(r.defaultSuffix, QStringLiteral("mp3"));
  EXPECT_TRUE(r.initialName.isEmpty());
  EXPECT_EQ(r.owner, m_dlg.get());
}

// Row 1 is filled and row 2 is empty when their dialogs are cancelled, so the test covers both
// keeping a path and not inventing one. The song's bytes are no ID3 tag, so filling row 1 depends
// on this model and firmware admitting such a file.
TEST_F(MainWindowTest, CancelLeavesEmptyAndFilledRowsAsTheyWere) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  const QString song = MakeFile(QStringLiteral("s.mp3"), QByteArray("abc"));
  ChooseSlotFile(1, song);
  m_script->QueueCancel();
  Click(kChooseButton1);
  m_script->QueueCancel();
  Click(kChooseButton2);
  EXPECT_EQ(m_dlg->GetDlgItemText(kPathEdit1), song);
  EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kUploadButton1));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPathEdit2), QString());
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kUploadButton2));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(MainWindowTest, ResetPlayCaptionFollowsTheSlotTable) {
  // Every caption starts as "Stop", so a row that was reset can be told from one that was left
  // alone.
  for (const SlotControls& row : kSlotTable)
    m_dlg->SetDlgItemText(row.playButton, QStringLiteral("Stop"));
  m_dlg->ResetPlayCaption(2);
  EXPECT_EQ(m_dlg->GetDlgItemText(kPlayButton2), QStringLiteral("Play"));
  EXPECT_EQ(m_dlg->GetDlgItemText(kPlayButton3), QStringLiteral("Stop"));
  m_dlg->ResetPlayCaption(3);
  EXPECT_EQ(m_dlg->GetDlgItemText(kPlayButton3), QStringLiteral("Play"));
  // 0 and 6 lie just outside the slots 1 to 5, and -1 is below them. Such numbers must be ignored;
  // rows 1, 4 and 5, which no valid call has touched, show that no caption changed.
  for (int outside : {0, 6, -1}) m_dlg->ResetPlayCaption(outside);
  for (int id : {kPlayButton1, kPlayButton4, kPlayButton5})
    EXPECT_EQ(m_dlg->GetDlgItemText(id), QStringLiteral("Stop"));
}

// The play state machine against a camera that holds 01.mp3 and 03.mp3.
TEST_F(MainWindowTest, PlayAndStopCaptionsAndTheRequestsTheCameraSaw) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Files on the camera's card are named after the slot, so slot 1 plays 01.mp3 and slot 3 plays
  // 03.mp3.
  for (const char* name : {"01.mp3", "03.mp3"}) {
    QFile stored(QString::fromStdString(sim.StorageDir()) + "/" + name);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("ID3");
  }
  // Play and Stop take their target from these two fields. Setting them directly replaces the
  // upload or login list that would otherwise fill them.
  m_dlg->m_cameraHost = QString::fromStdString(sim.Host());
  m_dlg->m_cameraPort = sim.Port();
  // The steps run in order on one window and one camera, and the counts are running totals. Going
  // from slot 1 to slot 3 raises plays from 1 to 2 and leaves stops at 0; clicking 3 again adds
  // the first stop; a further click on 3 makes the third play.
  const struct {
    int slot;
    const char* captions;  // slots 1..5, P = Play, S = Stop
    const char* playing;
    int plays, stops;
  } steps[] = {
      {1, "SPPPP", "01.mp3", 1, 0},
      {3, "PPSPP", "03.mp3", 2, 0},  // another slot: no stop request
      {3, "PPPPP", "", 2, 1},        // the same slot again stops
      {3, "PPSPP", "03.mp3", 3, 1},
  };
  for (const auto& s : steps) {
    m_dlg->OnPlaySlot(s.slot);
    for (int slot = 1; slot <= 5; ++slot) {
      // Slots count from 1 and the string from 0: in "PPSPP" slot 3 reads index 2, the S.
      const QString expected = s.captions[slot - 1] == 'S' ? "Stop" : "Play";
      EXPECT_EQ(m_dlg->GetDlgItemText(SlotRow(slot)->playButton), expected)
          << s.slot << "/" << slot;
    }
    // Fetched once per step, so the file playing and both counters come from the same answer.
    const QJsonObject status = sim.Status();
    EXPECT_EQ(status["playing"].toString(), QString::fromUtf8(s.playing)) << s.slot;
    EXPECT_EQ(status["requests"].toObject()["play"].toInt(), s.plays) << s.slot;
    EXPECT_EQ(status["requests"].toObject()["stop"].toInt(), s.stops) << s.slot;
  }
  // The state the last step leaves: slot 3 was started again after its stop.
  EXPECT_EQ(m_dlg->m_playingSlot, 3);
  EXPECT_EQ(m_dlg->m_isPlaying, 1);
}

// A Play or Stop the camera did not answer with 200 changes no caption and no play state,
// and says why through the message box, in the words the command line uses.
TEST_F(MainWindowTest, AFailedPlayOrStopShowsItsCauseAndKeepsTheCaption) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  {
    // Only slot 1 has a file, so slot 4 in the first step draws a 404 from the camera.
    QFile stored(QString::fromStdString(sim.StorageDir()) + "/01.mp3");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("ID3");
  }
  m_dlg->m_cameraHost = QString::fromStdString(sim.Host());
  m_dlg->m_cameraPort = sim.Port();
  // The failure text names the camera as host:port, so the expected message is built from the
  // simulator's actual port.
  const QString camera = QStringLiteral("%1:%2").arg(m_dlg->m_cameraHost).arg(sim.Port());
  const QString refused =
      QStringLiteral(
          "no connection to %1: connection refused (is the camera on, and is that its "
          "HTTP port?)")
          .arg(camera);
  // Each step inherits the state of the one before. Slot 1 starts in the second step and stays
  // marked as playing through both later failures: a failed stop does not clear it, and a failed
  // play of slot 2 does not move it.
  const struct {
    const char* what;
    int slot;
    bool stopCamera;       // the camera is gone before this click
    QString message;       // empty: the camera answered 200
    const char* captions;  // slots 1..5 afterwards, P = Play, S = Stop
    int playingSlot;
  } steps[] = {
      {"a slot the card lacks", 4, false, "the camera answered status 404", "PPPPP", 0},
      {"a stored slot", 1, false, QString(), "SPPPP", 1},
      {"stop with the camera gone", 1, true, refused, "SPPPP", 1},
      {"play with the camera gone", 2, false, refused, "SPPPP", 1},
  };
  for (const auto& s : steps) {
    // The camera stays gone for the rest of the loop, which is why the last step expects a refused
    // connection without setting stopCamera itself.
    if (s.stopCamera) sim.StopAndHoldPorts();
    m_script->Clear();
    // The box is modal, so its answer has to be queued before the click that raises it.
    if (!s.message.isEmpty()) m_script->QueueAnswer(s.message, IDOK);
    m_dlg->OnPlaySlot(s.slot);
    EXPECT_EQ(Messages(), s.message.isEmpty() ? QStringList{} : QStringList{s.message}) << s.what;
    // The comparison above does not end the test when it fails, so the list is checked again
    // before last() is called on it.
    if (!s.message.isEmpty() && !m_script->MessageBoxes().isEmpty()) {
      EXPECT_EQ(m_script->MessageBoxes().last().caption, AppTitle()) << s.what;
      EXPECT_EQ(m_script->MessageBoxes().last().Icon(), MessageIcon::Warning) << s.what;
    }
    for (int slot = 1; slot <= 5; ++slot) {
      const QString expected = s.captions[slot - 1] == 'S' ? "Stop" : "Play";
      EXPECT_EQ(m_dlg->GetDlgItemText(SlotRow(slot)->playButton), expected)
          << s.what << " / slot " << slot;
    }
    EXPECT_EQ(m_dlg->m_playingSlot, s.playingSlot) << s.what;
    // The flag must agree with the slot: 0 while playingSlot is 0, otherwise 1.
    EXPECT_EQ(m_dlg->m_isPlaying, s.playingSlot != 0 ? 1 : 0) << s.what;
  }
}

}  // namespace
}  // namespace testapp
