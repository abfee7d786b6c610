// SPDX-License-Identifier: MIT
// The announcement dialog: speech in the chosen voice uploaded to a slot of every camera and
// played on them, reached from the window menu for the logged-in camera and usable for many
// cameras; closing it while an upload hangs ends the announcement.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/DlgAnnounce.h"
#include "app/SlotTable.h"
#include "app/SpeechVoices.h"
#include "audio/CameraReady.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using namespace res::announce;
using sonvelle::test::CamSimProcess;
using sonvelle::test::FreeUdpPort;

// The combo and check boxes are made by the dialog, not its template: found by name.
template <class T>
T* Made(const CDlgAnnounce& dlg, int id) {
  return dlg.findChild<T*>(QString::number(id));
}

QString Note(const CDlgAnnounce& dlg) { return dlg.GetDlgItemText(kNote); }

QStringList Outcomes(const CDlgAnnounce& dlg) {
  QStringList rows;
  auto* table = dlg.Item<QTreeWidget>(kOutcomes);
  for (int i = 0; table && i < table->topLevelItemCount(); ++i)
    rows.append(table->topLevelItem(i)->text(0) + QStringLiteral(" -> ") +
                table->topLevelItem(i)->text(1));
  return rows;
}

// Fills the dialog in and presses "Play now".
void Announce(CDlgAnnounce& dlg, const QString& text, int slot, bool chime) {
  dlg.Item<QLineEdit>(kTextEdit)->setText(text);
  Made<QComboBox>(dlg, kSlotCombo)->setCurrentText(QString::number(slot));
  Made<QCheckBox>(dlg, kChimeCheck)->setChecked(chime);
  dlg.Item<QPushButton>(kPlayButton)->click();
}

QString SlotFile(int slot) { return QStringLiteral("%1.mp3").arg(slot, 2, 10, QLatin1Char('0')); }

class AnnounceTest : public MainWindowTest {};

TEST_F(AnnounceTest, TheWindowMenuAnnouncesOnTheLoggedInCameraAndItPlays) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ChooseCamera(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  m_script->Clear();
  // A file chosen for slot 3 before: the announcement takes its place on the camera.
  const SlotControls& slot3 = kSlotTable[2];
  const QString oldFile = m_dir.filePath(QStringLiteral("old.mp3"));
  m_dlg->SetDlgItemText(slot3.pathEdit, oldFile);
  m_dlg->EnableDlgItem(slot3.uploadButton, true);
  QStringList rows, names;
  bool pressed = false;
  sonvelle::test::ModalWatcher watcher([&](QWidget* w) {
    auto* dlg = dynamic_cast<CDlgAnnounce*>(w);
    if (!dlg) return;
    if (!pressed) {
      pressed = true;
      EXPECT_EQ(Made<QComboBox>(*dlg, kSlotCombo)->currentText(), QStringLiteral("5"));
      EXPECT_EQ(Made<QComboBox>(*dlg, kLanguageCombo)->currentData().toString(),
                QStringLiteral("flite:rms"));
      EXPECT_FALSE(Made<QCheckBox>(*dlg, kChimeCheck)->isChecked());
      for (QWidget* child : dlg->findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(dlg) &&
            !child->objectName().isEmpty() && child->objectName().toInt() != 0)
          names.append(child->objectName() + QStringLiteral("=") + child->accessibleName());
      Announce(*dlg, QStringLiteral("The shop closes in ten minutes."), 3, true);
      return;
    }
    if (dlg->Running() || !Note(*dlg).startsWith(QStringLiteral("Played"))) return;
    rows = Outcomes(*dlg);
    // Escape closes.
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  m_dlg->Dispatch(WM_SYSCOMMAND, res::kAnnounceMenuCommand, 0);

  const QString camera =
      QStringLiteral("%1:%2").arg(QString::fromStdString(sim.Host())).arg(sim.Port());
  EXPECT_EQ(rows, QStringList{camera + QStringLiteral(" -> played")});
  EXPECT_EQ(sim.Status()["playing"].toString(), SlotFile(3));
  const QString stored = QDir(QString::fromStdString(sim.StorageDir())).filePath(SlotFile(3));
  const audio::ReadyVerdict ready = audio::CheckCameraReady(stored.toStdString());
  EXPECT_TRUE(ready.ready) << ready.why;
  // The slot panel shows what the camera holds and plays now, not the file chosen before.
  EXPECT_TRUE(m_dlg->GetDlgItemText(slot3.pathEdit).isEmpty());
  EXPECT_EQ(m_dlg->Item<QLineEdit>(slot3.pathEdit)->placeholderText(),
            QStringLiteral("Announcement: The shop closes in ten minutes."));
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(slot3.uploadButton));
  EXPECT_EQ(m_dlg->GetDlgItemText(slot3.playButton), QStringLiteral("Stop"));
  // Each control a user reaches is named by what it shows.
  for (const QString& expected :
       {QStringLiteral("1070=Text"), QStringLiteral("1071=Voice"), QStringLiteral("1072=Slot"),
        QStringLiteral("1073=Chime"), QStringLiteral("1074=Play now"), QStringLiteral("2=Close"),
        QStringLiteral("1075=Outcome per camera")})
    EXPECT_TRUE(names.contains(expected))
        << expected.toStdString() << " in " << names.join(' ').toStdString();
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

TEST_F(AnnounceTest, BeforeALoginTheMenuSaysToLogInFirst) {
  m_script->Clear();
  m_script->QueueAnswer(IDOK);
  m_dlg->Dispatch(WM_SYSCOMMAND, res::kAnnounceMenuCommand, 0);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Log in to a camera first")));
}

TEST_F(AnnounceTest, ManyCamerasEachGetARowAndOnlyThoseThatTookItPlay) {
  CamSimProcess sims({"--count", "2"});
  ASSERT_TRUE(sims.Started()) << sims.Error();
  CamSimProcess refusing({"--status", "500"});
  ASSERT_TRUE(refusing.Started()) << refusing.Error();
  const auto address = [](const CamSimProcess& sim, size_t i) {
    return CameraAddress{QString::fromStdString(sim.Host(i)), sim.Port(i)};
  };
  const QList<CameraAddress> cameras = {address(sims, 0), address(refusing, 0), address(sims, 1)};
  CDlgAnnounce dlg(cameras, ConnectionSettings{}, m_dlg.get());
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  m_script->Clear();
  Announce(dlg, QStringLiteral("Two of three."), 2, false);
  ASSERT_TRUE(WaitUntil([&dlg] { return !dlg.Running(); }, 90000));
  const QStringList rows = Outcomes(dlg);
  ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" -> played")));
  EXPECT_TRUE(rows[1].contains(QStringLiteral("not uploaded: "))) << rows[1].toStdString();
  EXPECT_TRUE(rows[1].contains(QStringLiteral("500"))) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].endsWith(QStringLiteral(" -> played")));
  EXPECT_EQ(Note(dlg), QStringLiteral("Played on 2 of 3 camera(s)."));
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(sims.Status(i)["playing"].toString(), SlotFile(2));
  EXPECT_EQ(refusing.Status()["playing"].toString(), QString());
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// Close while one camera holds its upload: the hung request is abandoned at once, and no
// camera is asked to play, not even the one that took the announcement.
TEST_F(AnnounceTest, ClosingDuringTheUploadEndsItAndNothingPlays) {
  CamSimProcess fine;
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(fine.Started()) << fine.Error();
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  const auto address = [](const CamSimProcess& sim) {
    return CameraAddress{QString::fromStdString(sim.Host()), sim.Port()};
  };
  const auto uploads = [](const CamSimProcess& sim) {
    return sim.Status()["requests"].toObject()["upload"].toInt();
  };
  CDlgAnnounce dlg({address(fine), address(hanging)}, ConnectionSettings{}, m_dlg.get());
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  m_script->Clear();
  Announce(dlg, QStringLiteral("Closing time."), 4, false);
  // The fine camera has its file on the card (a request counted may still be in flight).
  const QString stored = QDir(QString::fromStdString(fine.StorageDir())).filePath(SlotFile(4));
  ASSERT_TRUE(WaitUntil(
      [&] { return uploads(fine) == 1 && uploads(hanging) == 1 && QFile::exists(stored); }, 60000));
  ASSERT_TRUE(dlg.Running());
  dlg.Item<QPushButton>(IDCANCEL)->click();
  EXPECT_FALSE(dlg.Running());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(QFile::exists(stored));
  EXPECT_EQ(fine.Status()["requests"].toObject()["play"].toInt(), 0);
  EXPECT_EQ(hanging.Status()["requests"].toObject()["play"].toInt(), 0);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// The voices grouped under their languages, whose headings cannot be chosen; the voice chosen
// is the one that speaks (festival's refuses markup, which flite's would read).
TEST_F(AnnounceTest, VoicesAreListedByLanguageAndTheChosenOneSpeaks) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  CDlgAnnounce dlg({CameraAddress{QString::fromStdString(sim.Host()), sim.Port()}},
                   ConnectionSettings{}, m_dlg.get());
  ASSERT_TRUE(dlg.Create());
  QComboBox* voices = Made<QComboBox>(dlg, kLanguageCombo);
  const int english = voices->findText(QStringLiteral("en"));
  ASSERT_GE(english, 0);
  EXPECT_FALSE(voices->itemData(english).isValid());
  EXPECT_FALSE(voices->model()->flags(voices->model()->index(english, 0)) & Qt::ItemIsEnabled);
  EXPECT_EQ(voices->itemText(english + 1), QStringLiteral("flite:rms"));
  EXPECT_EQ(voices->currentIndex(), english + 1);
  const int german = voices->findText(QStringLiteral("de"));
  ASSERT_GE(german, 0);
  EXPECT_FALSE(voices->itemData(german).isValid());
  EXPECT_EQ(voices->itemText(german + 1), QStringLiteral("espeak-ng:de"));
  // festival's voice is in the English group: no heading between the two.
  const int festival = voices->findData(QStringLiteral("festival:us-slt-hts"));
  ASSERT_GT(festival, english);
  for (int i = english + 1; i <= festival; ++i) EXPECT_TRUE(voices->itemData(i).isValid()) << i;

  voices->setCurrentIndex(festival);
  m_script->Clear();
  m_script->QueueAnswer(IDOK);
  Announce(dlg, QStringLiteral("<speak>Closing</speak>"), 5, false);
  ASSERT_TRUE(WaitUntil([&dlg] { return !dlg.Running(); }, 30000));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("festival:us-slt-hts takes no markup")))
      << Messages()[0].toStdString();
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);

  voices->setCurrentIndex(voices->findData(QStringLiteral("flite:rms")));
  m_script->Clear();
  Announce(dlg, QStringLiteral("<speak>Closing</speak>"), 5, false);
  ASSERT_TRUE(WaitUntil([&dlg] { return !dlg.Running(); }, 60000));
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
  EXPECT_EQ(sim.Status()["playing"].toString(), SlotFile(5));
}

TEST_F(AnnounceTest, WithoutAVoiceTheMessageNamesThePackageAndNothingIsSent) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  deskaudio::SpeechVoiceGroups();  // the list is asked once, while the programs are there
  QTemporaryDir empty;
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  CDlgAnnounce dlg({CameraAddress{QString::fromStdString(sim.Host()), sim.Port()}},
                   ConnectionSettings{}, m_dlg.get());
  ASSERT_TRUE(dlg.Create());
  m_script->Clear();
  m_script->QueueAnswer(IDOK);
  Announce(dlg, QStringLiteral("Hello"), 5, false);
  const bool ended = WaitUntil([&dlg] { return !dlg.Running(); }, 30000);
  qputenv("PATH", oldPath);
  ASSERT_TRUE(ended);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(QStringLiteral("Debian package \"flite\"")))
      << Messages()[0].toStdString();
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);
  EXPECT_EQ(sim.Status()["playing"].toString(), QString());
}

// The line edit counts characters, the voices bytes: 1500 katakana (4500 bytes) fit the edit
// and are refused with the message announce and the schedules give; 1333 (3999 bytes) are
// spoken, in Japanese.
TEST_F(AnnounceTest, TheTextLimitIsInBytesAsEverywhereElse) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  CDlgAnnounce dlg({CameraAddress{QString::fromStdString(sim.Host()), sim.Port()}},
                   ConnectionSettings{}, m_dlg.get());
  ASSERT_TRUE(dlg.Create());
  const QString katakana(1, QChar(0x30A2));
  m_script->Clear();
  m_script->QueueAnswer(IDOK);
  Announce(dlg, katakana.repeated(1500), 5, false);
  EXPECT_FALSE(dlg.Running());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], QStringLiteral("The announcement text is 4500 bytes of UTF-8, more "
                                          "than the 4000 an announcement may have."));
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 0);

  m_script->Clear();
  QComboBox* voices = Made<QComboBox>(dlg, kLanguageCombo);
  voices->setCurrentIndex(voices->findData(QStringLiteral("espeak-ng:ja")));
  ASSERT_GE(voices->currentIndex(), 0);
  Announce(dlg, katakana.repeated(1333), 5, false);
  ASSERT_TRUE(WaitUntil([&dlg] { return !dlg.Running(); }, 60000));
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
  EXPECT_EQ(sim.Status()["requests"].toObject()["upload"].toInt(), 1);
}

}  // namespace
}  // namespace testapp
