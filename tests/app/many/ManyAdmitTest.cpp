// SPDX-License-Identifier: MIT
// A slot's file on the page for many cameras is admitted as on the slot panel: the same
// refusals, the same offer to prepare a refused sound, and "Clear file" and "Prepare sound
// file..." in the path field's menu, through the real preparation into a private cache.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>

#include "audio/CameraReady.h"
#include "music/FileAdmission.h"
#include "tests/app/many/ManyPageSupport.h"
#include "tests/app/sound/SoundFiles.h"

namespace testmany {
namespace {

using testdeskaudio::ToneWav;

class ManyAdmitTest : public ManyPageTest {
 protected:
  void SetUp() override {
    ManyPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    ASSERT_TRUE(m_sim.Started()) << m_sim.Error();
  }
  void TearDown() override {
    ManyPageTest::TearDown();
    qputenv("XDG_CACHE_HOME", m_oldCache);
  }

  // The page for the simulator's two cameras, both of the model and firmware given.
  void OpenAs(const char* model, const char* firmware) {
    if (Page() != nullptr) {
      ClickPage(kBackButton);
      ASSERT_TRUE(testapp::WaitUntil([this] { return Page() == nullptr; }));
    }
    OpenPage({m_sim.Camera(0), m_sim.Camera(1)}, QString::fromUtf8(model),
             QString::fromUtf8(firmware));
  }

  QString Field(int slot) const { return Page()->GetDlgItemText(kPathEdit1 + slot - 1); }

  QStringList CachedMp3s() const {
    QStringList found;
    QDirIterator it(m_dir.filePath(QStringLiteral("cache")), {QStringLiteral("*.mp3")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(it.next());
    return found;
  }

  // The slot holds a camera-ready MP3 of the prepared-files folder, ready to upload.
  void ExpectPrepared(int slot) {
    const QString path = Field(slot);
    EXPECT_TRUE(path.startsWith(m_dir.filePath(QStringLiteral("cache/sonvelle/prepared/"))))
        << path.toStdString();
    const audio::ReadyVerdict ready = audio::CheckCameraReady(path.toStdString());
    EXPECT_TRUE(ready.ready) << ready.why;
    EXPECT_TRUE(Page()->IsDlgItemEnabled(kUploadButton1 + slot - 1));
  }

  // Opens the path field's menu and triggers the item with that id.
  void ChooseFromMenu(int slot, int itemId, const char* text) {
    QWidget* field = Page()->GetDlgItem(kPathEdit1 + slot - 1);
    const QPoint at(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(testapp::WaitUntil([&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->isVisible();
    }));
    auto* item = menu->findChild<QAction*>(QString::number(itemId));
    ASSERT_NE(item, nullptr) << text;
    EXPECT_EQ(item->text(), QString::fromUtf8(text));
    ASSERT_TRUE(item->isEnabled()) << text;
    item->trigger();
    menu->close();
  }

  CamSimProcess m_sim{std::vector<std::string>{"--count", "2"}};
  QByteArray m_oldCache;
};

TEST_F(ManyAdmitTest, PlusRefusesAsTheSlotPanelDoesAndOffersToPrepareTheSound) {
  struct Case {
    const char* what;
    const char* model;
    const char* firmware;
    double seconds;       // of a 22.05 kHz mono WAV: 240 s is over the size limit
    const char* refusal;  // null: taken as it is, without a word
    int answer;
  };
  // "no" first: it must leave the cache empty, which a "yes" fills.
  const Case cases[] = {
      {"no MPEG audio, no", "QVM-410T", "1.02", 2.0, kInvalidFormatMessage, IDNO},
      {"no MPEG audio, yes", "QVM-410T", "1.02", 2.0, kInvalidFormatMessage, IDYES},
      {"too large, yes", "QVM-445T", "2.10", 240.0, kTooLargeMessage, IDYES},
      {"taken by a camera without the tag rule", "QVM-445T", "2.10", 1.0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAs(c.model, c.firmware);
    if (HasFatalFailure()) return;
    const QString wav = MakeFile(QStringLiteral("chime.wav"), ToneWav(c.seconds));
    m_script->Clear();
    m_script->QueueFile(wav);
    if (c.refusal) {
      m_script->QueueAnswer(QString::fromUtf8(c.refusal), IDOK);
      m_script->QueueAnswer(c.answer);
    }
    ClickPage(kChooseButton1);
    if (c.refusal == nullptr) {
      EXPECT_EQ(Field(1), wav);
      EXPECT_TRUE(Messages().isEmpty());
      continue;
    }
    if (c.answer == IDYES) {
      ASSERT_TRUE(testapp::WaitUntil([this] { return !Field(1).isEmpty(); }, 60000));
      ExpectPrepared(1);
    } else {
      EXPECT_TRUE(Field(1).isEmpty());
      EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadButton1));
      EXPECT_TRUE(CachedMp3s().isEmpty());
    }
    const QStringList texts = Messages();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(texts[0], QString::fromUtf8(c.refusal));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("\"chime.wav\"")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Prepare sound file")));
  }
}

TEST_F(ManyAdmitTest, ThePathMenuPreparesASoundAndClearsTheFile) {
  OpenAs("QVM-410T", "1.02");
  const QString wav = MakeFile(QStringLiteral("bell.wav"), ToneWav(1.5));
  m_script->QueueFile(wav);
  ChooseFromMenu(2, res::kPrepareFileMenuItem, "Prepare sound file...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(testapp::WaitUntil([this] { return !Field(2).isEmpty(); }, 60000));
  ExpectPrepared(2);
  EXPECT_EQ(AdmitMusicFile(Field(2), "QVM-410T", "1.02").verdict, Admission::Admitted);
  ASSERT_EQ(m_script->FileDialogs().size(), 1);
  EXPECT_EQ(m_script->FileDialogs()[0].title, "Select a sound file to prepare");
  EXPECT_TRUE(Page()->IsDlgItemEnabled(kUploadAllButton));

  ChooseFromMenu(2, res::kClearFileMenuItem, "Clear file");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(testapp::WaitUntil([this] { return Field(2).isEmpty(); }));
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadButton1 + 1));
  EXPECT_FALSE(Page()->IsDlgItemEnabled(kUploadAllButton)) << "no slot has a file any more";
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

}  // namespace
}  // namespace testmany
