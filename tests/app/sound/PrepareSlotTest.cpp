// SPDX-License-Identifier: MIT
// "Prepare sound file..." in a slot's path field menu, and the offer after "+" refused a file:
// the real preparation into the per-user cache, its progress box, cancel and errors.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/SlotTable.h"
#include "audio/CameraReady.h"
#include "music/FileAdmission.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/sound/SoundFiles.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;
using testdeskaudio::ToneWav;

const QString kModel = QStringLiteral("QVM-445T");
const QString kFirmware = QStringLiteral("2.10");
const QString kKeptPath = QStringLiteral("/kept/before.mp3");

class PrepareSlotTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    ASSERT_TRUE(m_sim.Started()) << m_sim.Error();
    ChooseCamera(QString::fromStdString(m_sim.Host()), m_sim.Port(), kModel, kFirmware);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    qputenv("XDG_CACHE_HOME", m_oldCache);
  }

  QLineEdit* Field(int slot) const { return m_dlg->Item<QLineEdit>(SlotRow(slot)->pathEdit); }
  bool UploadEnabled(int slot) const {
    return m_dlg->IsDlgItemEnabled(SlotRow(slot)->uploadButton);
  }

  // A slot that already holds a file, to see that a failed preparation keeps it.
  void Keep(int slot) {
    m_dlg->SetDlgItemText(SlotRow(slot)->pathEdit, kKeptPath);
    m_dlg->EnableDlgItem(SlotRow(slot)->uploadButton, true);
  }

  // Chooses "Prepare sound file..." in the slot's path field menu.
  void PrepareFromMenu(int slot) {
    QLineEdit* field = Field(slot);
    const QPoint at(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->isVisible();
    }));
    auto* item = menu->findChild<QAction*>(QString::number(res::kPrepareFileMenuItem));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Prepare sound file..."));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    menu->close();
  }

  // Every MP3 under the cache folder.
  QStringList CachedMp3s() const {
    QStringList found;
    QDirIterator it(m_dir.filePath(QStringLiteral("cache")), {QStringLiteral("*.mp3")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(it.next());
    return found;
  }

  // The slot holds a camera-ready MP3 in the prepared-files folder that "+" would admit.
  void ExpectPrepared(int slot) {
    const QString path = Field(slot)->text();
    EXPECT_TRUE(path.startsWith(m_dir.filePath(QStringLiteral("cache/sonvelle/prepared/"))))
        << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".mp3")));
    const audio::ReadyVerdict ready = audio::CheckCameraReady(path.toStdString());
    EXPECT_TRUE(ready.ready) << ready.why;
    EXPECT_TRUE(UploadEnabled(slot));
  }

  CamSimProcess m_sim;
  QByteArray m_oldCache;
};

TEST_F(PrepareSlotTest, AGeneratedWavBecomesACameraReadySlotFile) {
  const QString wav = MakeFile(QStringLiteral("door bell.wav"), ToneWav(3.0));
  m_script->Clear();
  m_script->QueueFile(wav);
  PrepareFromMenu(4);
  ASSERT_TRUE(WaitUntil([this] { return !Field(4)->text().isEmpty(); }, 60000));
  ExpectPrepared(4);
  EXPECT_EQ(AdmitMusicFile(Field(4)->text(), kModel, kFirmware).verdict, Admission::Admitted);
  EXPECT_TRUE(Field(4)->text().endsWith(QStringLiteral("/door bell.mp3")));
  ASSERT_EQ(m_script->FileDialogs().size(), 1);
  const FileOpenRequest& asked = m_script->FileDialogs()[0];
  EXPECT_EQ(asked.filters.value(0),
            QStringLiteral("Sound files (*.wav *.aiff *.aif *.flac *.ogg *.oga *.opus *.mp3)"));
  EXPECT_EQ(asked.filters.value(1), QStringLiteral("All files(*.*)"));
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
  // The other slots are untouched.
  EXPECT_TRUE(Field(3)->text().isEmpty());
  EXPECT_FALSE(UploadEnabled(3));
}

TEST_F(PrepareSlotTest, CancelOrBadInputKeepsTheSlotAndLeavesNoFile) {
  struct Case {
    const char* what;
    QString name;
    QByteArray bytes;
    bool cancel;
    const char* errorPart;  // in the one message box; null: no box
  };
  const Case cases[] = {
      {"cancelled", QStringLiteral("long.wav"), ToneWav(240.0, 44100), true, nullptr},
      {"a text file", QStringLiteral("notes.txt"), QByteArray("just some words\n"), false,
       "notes.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keep(2);
    const QString input = MakeFile(c.name, c.bytes);
    m_script->Clear();
    m_script->QueueFile(input);
    if (c.errorPart) m_script->QueueAnswer(IDOK);
    bool sawBox = false;
    QTimer canceller;
    if (c.cancel) {
      // Cancel as soon as the progress box shows, as a user would.
      QObject::connect(&canceller, &QTimer::timeout, [&sawBox] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QProgressDialog*>(w);
          if (!box || !box->isVisible()) continue;
          sawBox = true;
          if (auto* button = box->findChild<QPushButton*>()) button->click();
        }
      });
      canceller.start(5);
    }
    PrepareFromMenu(2);
    if (c.errorPart) {
      ASSERT_TRUE(WaitUntil([this] { return !Messages().isEmpty(); }, 60000));
      ASSERT_EQ(Messages().size(), 1);
      EXPECT_TRUE(Messages()[0].contains(QString::fromUtf8(c.errorPart)))
          << Messages()[0].toStdString();
    } else {
      ASSERT_TRUE(WaitUntil([&sawBox] { return sawBox; }, 30000));
      // The box goes once the preparation has noticed.
      ASSERT_TRUE(WaitUntil(
          [] {
            for (QWidget* w : QApplication::topLevelWidgets())
              if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) return false;
            return true;
          },
          30000));
      QTest::qWait(200);
      EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    }
    canceller.stop();
    EXPECT_EQ(Field(2)->text(), kKeptPath);
    EXPECT_TRUE(UploadEnabled(2));
    EXPECT_TRUE(CachedMp3s().isEmpty()) << CachedMp3s().join(' ').toStdString();
  }
}

TEST_F(PrepareSlotTest, PlusRefusingASoundOffersToPrepareIt) {
  struct Case {
    const char* what;
    const char* model;
    const char* firmware;
    double seconds;  // of a 22.05 kHz mono WAV: 240 s is over the size limit
    const char* refusal;
    int answer;
  };
  // "no" first: it must leave the cache empty, which a "yes" fills.
  const Case cases[] = {
      {"no MPEG audio, no", "QVM-410T", "1.02", 2.0, kInvalidFormatMessage, IDNO},
      {"no MPEG audio, yes", "QVM-410T", "1.02", 2.0, kInvalidFormatMessage, IDYES},
      {"too large, yes", "QVM-445T", "2.10", 240.0, kTooLargeMessage, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseCamera(QString::fromStdString(m_sim.Host()), m_sim.Port(), QString::fromUtf8(c.model),
                 QString::fromUtf8(c.firmware));
    m_dlg->OnClearSlotFile(1);
    const QString wav = MakeFile(QStringLiteral("chime.wav"), ToneWav(c.seconds));
    m_script->Clear();
    m_script->QueueFile(wav);
    // The refusal stays as it was; the offer comes after it.
    m_script->QueueAnswer(QString::fromUtf8(c.refusal), IDOK);
    m_script->QueueAnswer(c.answer);
    Click(kChooseButton1);
    if (c.answer == IDYES) {
      ASSERT_TRUE(WaitUntil([this] { return !Field(1)->text().isEmpty(); }, 60000));
      ExpectPrepared(1);
      EXPECT_EQ(AdmitMusicFile(Field(1)->text(), QString::fromUtf8(c.model),
                               QString::fromUtf8(c.firmware))
                    .verdict,
                Admission::Admitted);
    } else {
      QTest::qWait(100);
      EXPECT_TRUE(Field(1)->text().isEmpty());
      EXPECT_FALSE(UploadEnabled(1));
      EXPECT_TRUE(CachedMp3s().isEmpty());
    }
    // The search page's own "Camera not found!" may come meanwhile; Messages() leaves it out.
    const QStringList texts = Messages();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts[0], QString::fromUtf8(c.refusal));
    MessageBoxRequest offer;
    for (const MessageBoxRequest& box : m_script->MessageBoxes())
      if (box.text == texts[1]) offer = box;
    EXPECT_TRUE(offer.text.contains(QStringLiteral("\"chime.wav\"")));
    EXPECT_TRUE(offer.text.contains(QStringLiteral("Prepare sound file")));
    EXPECT_EQ(offer.type & 0xF, MB_YESNO);
    // The "+" dialog kept its own title and filter.
    ASSERT_EQ(m_script->FileDialogs().size(), 1);
    EXPECT_EQ(m_script->FileDialogs()[0].filters.value(0), QStringLiteral("mp3 file (*.mp3)"));
  }
}

TEST_F(PrepareSlotTest, AnAdmittedFileThroughPlusIsTakenWithoutAnOffer) {
  // A camera without the ID3 rule takes any file under the limit through "+", as before.
  const QString wav = MakeFile(QStringLiteral("short.wav"), ToneWav(1.0));
  m_script->Clear();
  m_script->QueueFile(wav);
  Click(kChooseButton2);
  EXPECT_EQ(Field(2)->text(), wav);
  EXPECT_TRUE(UploadEnabled(2));
  EXPECT_TRUE(m_script->MessageBoxes().isEmpty());
}

}  // namespace
}  // namespace testapp
