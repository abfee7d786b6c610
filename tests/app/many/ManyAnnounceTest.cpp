// SPDX-License-Identifier: MIT
// An announcement from the page for many cameras, offscreen against real simulated cameras with
// the real voice: it says what the slot holds before overwriting it and asks once, "Don't ask
// again" is kept in the settings store, the rows it played on show it; leaving during a job asks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/AskOnce.h"
#include "app/DlgAnnounce.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/ModalWatcher.h"

namespace testmany {
namespace {

constexpr int kSpeechBoundMs = 90000;
const QString kLeave = QStringLiteral("A job is running: stop it and leave?");

int RequestCount(const CamSimProcess& sim, const char* kind) {
  return sim.Status()["requests"].toObject()[QString::fromLatin1(kind)].toInt();
}

class ManyAnnounceTest : public ManyPageTest {
 protected:
  // A camera whose card holds slot 5 when it starts, named name.
  std::unique_ptr<CamSimProcess> StartWithSlot5(const char* name) {
    const QString storage = m_dir.filePath(QString::fromLatin1(name));
    QDir().mkpath(storage);
    QFile file(QDir(storage).filePath(QStringLiteral("05.mp3")));
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, '\0'));
    file.close();
    return std::make_unique<CamSimProcess>(
        std::vector<std::string>{"--name", name, "--storage", storage.toStdString()});
  }

  // Opens the announcement from the window menu, plays text in slot 5 and closes it once it is
  // done; *played is the slot the dialog says it played in.
  void AnnounceInSlot5(const QString& text, uint32_t* played) {
    bool pressed = false;
    sonvelle::test::ModalWatcher watcher([&](QWidget* w) {
      auto* dlg = dynamic_cast<CDlgAnnounce*>(w);
      if (!dlg) return;
      if (!pressed) {
        pressed = true;
        dlg->Item<QLineEdit>(res::announce::kTextEdit)->setText(text);
        dlg->findChild<QComboBox*>(QString::number(res::announce::kSlotCombo))
            ->setCurrentText(QStringLiteral("5"));
        dlg->Item<QPushButton>(res::announce::kPlayButton)->click();
        return;
      }
      if (dlg->Running()) return;
      *played = dlg->PlayedSlot();
      QTest::keyClick(dlg, Qt::Key_Escape);
    });
    m_dlg->Dispatch(WM_SYSCOMMAND, res::kAnnounceMenuCommand, 0);
  }

  PrivateRegistry m_registry;  // the uploads lease the receive time-out; the choice is kept here
};

TEST_F(ManyAnnounceTest, SaysWhatTheSlotHoldsAsksOnceAndTheRowsShowTheAnnouncement) {
  const auto hall = StartWithSlot5("Hall");
  CamSimProcess yard({"--name", "Yard"});
  ASSERT_TRUE(hall->Started()) << hall->Error();
  ASSERT_TRUE(yard.Started()) << yard.Error();
  OpenPage({hall->Camera(), yard.Camera()});
  ASSERT_EQ(SlotCell(0, 5), "on the card");
  ASSERT_EQ(SlotCell(1, 5), "");
  ASSERT_FALSE(askonce::Silenced(askonce::kAnnounceOverwrite));

  // Only the camera known to hold something in the slot is named; the other has nothing to lose.
  const QString question = QStringLiteral(
      "The announcement goes into slot 5, over what it holds now:\nHall: on the card\n\n"
      "Overwrite slot 5?");
  m_script->Clear();
  m_script->QueueAnswer(question, IDYES, true);
  uint32_t played = 0;
  AnnounceInSlot5(QStringLiteral("The shop closes soon."), &played);
  ASSERT_EQ(played, 5u);
  ASSERT_EQ(Messages(), QStringList{question});
  for (const MessageBoxRequest& box : m_script->MessageBoxes()) {
    if (box.text != question) continue;
    EXPECT_EQ(box.checkText, "Don't ask again");
    EXPECT_EQ(box.Icon(), MessageIcon::Question);
  }
  EXPECT_TRUE(askonce::Silenced(askonce::kAnnounceOverwrite));
  for (int row : {0, 1}) EXPECT_EQ(SlotCell(row, 5), "Announcement: The shop closes soon.") << row;
  EXPECT_EQ(Page()->GetDlgItemText(SlotControlsOf(5).playButton), "Stop");
  EXPECT_EQ(Page()->GetDlgItem(SlotControlsOf(5).playButton)->accessibleName(), "Stop");
  EXPECT_EQ(yard.Status()["playing"].toString(), "05.mp3");

  // Told not to ask again: the next one overwrites without a word.
  m_script->Clear();
  AnnounceInSlot5(QStringLiteral("Second call."), &played);
  EXPECT_EQ(played, 5u);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
  EXPECT_EQ(SlotCell(0, 5), "Announcement: Second call.");
  EXPECT_EQ(RequestCount(*hall, "upload"), 2);
}

TEST_F(ManyAnnounceTest, NoKeepsTheSlotAndATickGivenWithNoIsNotKept) {
  const auto hall = StartWithSlot5("Hall");
  ASSERT_TRUE(hall->Started()) << hall->Error();
  OpenPage({hall->Camera()});
  ASSERT_EQ(SlotCell(0, 5), "on the card");
  m_script->Clear();
  m_script->QueueAnswer(IDNO);
  bool asked = false;
  sonvelle::test::ModalWatcher watcher([&](QWidget* w) {
    auto* dlg = dynamic_cast<CDlgAnnounce*>(w);
    if (!dlg || asked) return;
    asked = true;
    dlg->Item<QLineEdit>(res::announce::kTextEdit)->setText(QStringLiteral("Not now."));
    dlg->Item<QPushButton>(res::announce::kPlayButton)->click();
    EXPECT_FALSE(dlg->Running()) << "nothing is spoken after No";
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  m_dlg->Dispatch(WM_SYSCOMMAND, res::kAnnounceMenuCommand, 0);
  ASSERT_TRUE(asked);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(RequestCount(*hall, "upload"), 0);
  EXPECT_EQ(SlotCell(0, 5), "on the card");
  EXPECT_EQ(Page()->GetDlgItemText(SlotControlsOf(5).playButton), "Play");
  EXPECT_FALSE(askonce::Silenced(askonce::kAnnounceOverwrite));
}

// Back and Escape during a job ask first; No keeps the job and the page, Yes ends both.
TEST_F(ManyAnnounceTest, LeavingDuringAJobAsksFirst) {
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  OpenPage({hanging.Camera()});
  m_script->Clear();
  ChoosePageFile(1, MakeMp3(QStringLiteral("song.mp3"), 64 * 1024));
  ClickPage(kUploadButton1);
  ASSERT_TRUE(Page()->JobRunning());

  m_script->QueueAnswer(kLeave, IDNO);
  ClickPage(kBackButton);
  EXPECT_TRUE(Page()->isVisible());
  EXPECT_TRUE(Page()->JobRunning());
  m_script->QueueAnswer(kLeave, IDNO);
  QTest::keyClick(Page(), Qt::Key_Escape);
  EXPECT_TRUE(Page()->isVisible());
  EXPECT_TRUE(Page()->JobRunning());

  m_script->QueueAnswer(kLeave, IDYES);
  QTest::keyClick(Page(), Qt::Key_Escape);
  ASSERT_TRUE(testapp::WaitUntil([this] { return Page() == nullptr; }));
  EXPECT_EQ(Messages(), QStringList({kLeave, kLeave, kLeave}));
}

// Idle, Back leaves at once and Escape stays, neither asking.
TEST_F(ManyAnnounceTest, IdleEscapeStaysAndBackLeavesWithoutAQuestion) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  OpenPage({sim.Camera()});
  m_script->Clear();
  QTest::keyClick(Page(), Qt::Key_Escape);
  EXPECT_TRUE(Page()->isVisible());
  ClickPage(kBackButton);
  ASSERT_TRUE(testapp::WaitUntil([this] { return Page() == nullptr; }));
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

}  // namespace
}  // namespace testmany
