// SPDX-License-Identifier: MIT
// The music list asked for after a login: Play buttons of the slots the camera
// already holds, nothing said when the list fails, a window that stays usable
// while the camera is silent, a clean close, and an upload's list winning.
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>

#include "app/SlotTable.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/RawPeer.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::PeerScript;
using sonvelle::test::RawPeer;

const QString kLoginListCompleted = QStringLiteral("File upload is completed!");
constexpr char kListRequestLine[] =
    "GET /music/sdcard_music_list.cgi?path=&page=1&pagesize=50 HTTP/1.0\r\n";

// Which Play buttons are enabled, as a string of slot numbers ("14": slots 1 and 4).
QString EnabledPlaySlots(const CSonvelleDlg& dlg) {
  QString enabled;
  for (const SlotControls& row : kSlotTable)
    if (dlg.IsDlgItemEnabled(row.playButton)) enabled += QString::number(row.slot);
  return enabled;
}

void SetEnabledPlaySlots(CSonvelleDlg& dlg, const QString& enabled) {
  for (const SlotControls& row : kSlotTable)
    dlg.EnableDlgItem(row.playButton, enabled.contains(QString::number(row.slot)));
}

void Store(const CamSimProcess& sim, const QStringList& names) {
  for (const QString& name : names) {
    QFile file(QString::fromStdString(sim.StorageDir()) + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write("ID3");
  }
}

int Requests(const CamSimProcess& sim, const char* kind) {
  return sim.Status()["requests"].toObject()[kind].toInt();
}

class LoginListTest : public MainWindowTest {
 protected:
  // A simulated camera on the window's own discovery port, so its search finds it.
  static std::vector<std::string> OnOurPort() {
    return {"SONVELLE_DISCOVERY_PORT=" + qgetenv("SONVELLE_DISCOVERY_PORT").toStdString()};
  }

  // The user's way in: Rescan on the search page, the first row, Next, the login dialog.
  void LogIn() {
    CDlgSearch* page = m_dlg->m_searchPage;
    ASSERT_NE(page, nullptr);
    if (PanelShown()) Click(kBackButton);
    const auto rescanOn = [page] { return page->IsDlgItemEnabled(res::search::kRescanButton); };
    ASSERT_TRUE(WaitUntil(rescanOn));
    QTest::mouseClick(page->GetDlgItem(res::search::kRescanButton), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil(rescanOn));
    ASSERT_GE(page->m_cameraList->topLevelItemCount(), 1);
    page->m_cameraList->clearSelection();
    page->m_cameraList->topLevelItem(0)->setSelected(true);
    sonvelle::test::WhenModalShows(
        [](QWidget* w) {
          auto* d = dynamic_cast<CDialog*>(w);
          return d && d->TemplateId() == res::kLoginTemplate;
        },
        [](QWidget* w) {
          auto* login = static_cast<CDialog*>(w);
          QTest::keyClicks(login->GetDlgItem(res::login::kUserNameEdit), "admin");
          login->Item<QPushButton>(IDOK)->click();
        });
    QTest::mouseClick(page->GetDlgItem(IDOK), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([this] { return PanelShown(); }));
  }
};

struct ListCase {
  const char* name;
  std::vector<std::string> flags;
  QStringList stored;  // files on the camera's card
  const char* before;  // enabled Play buttons before the login
  const char* after;   // and once its list has been settled
  bool retargeted;     // Play and Stop now go to this camera
};

TEST_F(LoginListTest, AfterALoginPlayFollowsWhatTheCameraHolds) {
  const ListCase cases[] = {
      {"held", {}, {"01.mp3", "04.mp3", "notes.txt"}, "25", "14", true},
      {"empty card", {}, {}, "3", "", true},
      {"list refused", {"--status", "500"}, {"01.mp3"}, "25", "25", false},
      {"connection cut", {"--drop-connection"}, {"02.mp3"}, "3", "3", false},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    CamSimProcess sim(c.flags, OnOurPort());
    ASSERT_TRUE(sim.Started()) << sim.Error();
    Store(sim, c.stored);
    const QString hostBefore = m_dlg->m_cameraHost;
    const int32_t portBefore = m_dlg->m_cameraPort;
    SetEnabledPlaySlots(*m_dlg, QString::fromUtf8(c.before));
    m_script->Clear();

    LogIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitUntil([this] { return !m_dlg->LoginListPending(); }, 20000));

    EXPECT_EQ(EnabledPlaySlots(*m_dlg), QString::fromUtf8(c.after));
    EXPECT_EQ(Requests(sim, "list"), 1);
    EXPECT_EQ(Requests(sim, "upload"), 0);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    if (c.retargeted) {
      EXPECT_EQ(m_dlg->m_cameraHost, QString::fromStdString(sim.Host()));
      EXPECT_EQ(m_dlg->m_cameraPort, sim.Port());
    } else {
      EXPECT_EQ(m_dlg->m_cameraHost, hostBefore);
      EXPECT_EQ(m_dlg->m_cameraPort, portBefore);
    }
    // The list is the login's alone: the upload's field keeps what uploads left.
    EXPECT_EQ(m_dlg->m_musicList, QString());
  }
}

// Enabled by the list, Play plays on that camera without an upload first.
TEST_F(LoginListTest, PlayEnabledByTheListPlaysOnThatCamera) {
  CamSimProcess sim({}, OnOurPort());
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Store(sim, {"03.mp3"});
  LogIn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([this] { return !m_dlg->LoginListPending(); }, 20000));
  ASSERT_EQ(EnabledPlaySlots(*m_dlg), QStringLiteral("3"));
  Click(kPlayButton3);
  EXPECT_EQ(m_dlg->GetDlgItemText(kPlayButton3), QStringLiteral("Stop"));
  EXPECT_EQ(sim.Status()["playing"].toString(), QStringLiteral("03.mp3"));
  Click(kPlayButton3);
  EXPECT_EQ(sim.Status()["playing"].toString(), QString());
}

// A camera that takes the list request and never answers: the window goes on working
// meanwhile, and the time limit ends the request without a word.
TEST_F(LoginListTest, ASilentCameraLeavesPlayAsItWasAndTheWindowUsable) {
  PeerScript script;
  script.hang = true;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  SetEnabledPlaySlots(*m_dlg, QStringLiteral("2"));
  ShowPanelFor(QStringLiteral("127.0.0.1"), peer.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  ASSERT_TRUE(peer.WaitForConnections(1, std::chrono::seconds(10)));
  ASSERT_TRUE(WaitUntil([&] { return peer.FirstRequest().find("\r\n\r\n") != std::string::npos; }));
  EXPECT_EQ(peer.FirstRequest().rfind(kListRequestLine, 0), 0u) << peer.FirstRequest();

  // While the request hangs: "+" and a posted message are handled at once.
  ASSERT_TRUE(m_dlg->LoginListPending());
  const QString song = MakeFile(QStringLiteral("s.mp3"), QByteArray("ID3abc"));
  ChooseSlotFile(4, song);
  EXPECT_EQ(m_dlg->GetDlgItemText(kPathEdit4), song);
  bool posted = false;
  m_dlg->PostTask([&posted] { posted = true; });
  EXPECT_TRUE(WaitUntil([&] { return posted; }));
  EXPECT_TRUE(m_dlg->LoginListPending());

  ASSERT_TRUE(WaitUntil([this] { return !m_dlg->LoginListPending(); },
                        CSonvelleDlg::kLoginListTimeLimitMs + 10000));
  EXPECT_TRUE(peer.WaitForClientClose(0, std::chrono::seconds(5)));
  EXPECT_EQ(EnabledPlaySlots(*m_dlg), QStringLiteral("2"));
  EXPECT_EQ(m_dlg->m_cameraHost, QString());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(peer.Connections(), 1);
}

// Closing and destroying the window while the camera is silent ends the request.
TEST_F(LoginListTest, ClosingTheWindowDuringTheListAbandonsIt) {
  PeerScript script;
  script.hang = true;
  RawPeer peer(script);
  ASSERT_TRUE(peer.Start());
  ShowPanelFor(QStringLiteral("127.0.0.1"), peer.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  ASSERT_TRUE(peer.WaitForConnections(1, std::chrono::seconds(10)));
  ASSERT_TRUE(m_dlg->LoginListPending());
  m_dlg->close();
  EXPECT_TRUE(m_dlg->IsEnded());
  SetMainWindow(nullptr);
  m_dlg.reset();
  EXPECT_TRUE(peer.WaitForClientClose(0, std::chrono::seconds(5)));
  // Whatever was under way has nowhere left to land.
  sonvelle::test::SpinFor(200);
}

// An upload that starts while the login's list is on its way: the upload's list decides.
TEST_F(LoginListTest, AnUploadStartedMeanwhileWins) {
  CamSimProcess sim({"--slow-ms", "1500"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Store(sim, {"01.mp3"});
  ShowPanelFor(QString::fromStdString(sim.Host()), sim.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  ASSERT_TRUE(m_dlg->LoginListPending());
  ChooseSlotFile(2, MakeFile(QStringLiteral("two.mp3"), QByteArray("ID3two")));
  m_script->QueueAnswer(kLoginListCompleted, IDOK);
  bool pendingDuringUpload = true;
  sonvelle::test::ModalWatcher watcher(
      [&](QWidget*) { pendingDuringUpload = pendingDuringUpload && m_dlg->LoginListPending(); });
  Click(kUploadButton2);
  EXPECT_FALSE(pendingDuringUpload);
  EXPECT_FALSE(m_dlg->LoginListPending());
  EXPECT_EQ(Messages(), QStringList{kLoginListCompleted});
  // The login's list named 01.mp3 too, but only the uploaded slot was set.
  EXPECT_EQ(EnabledPlaySlots(*m_dlg), QStringLiteral("2"));
  EXPECT_TRUE(m_dlg->m_musicList.contains(QStringLiteral("01.mp3")));
}

// Something plays on the camera of the last upload: another camera's list must not
// take Play and Stop away from it.
TEST_F(LoginListTest, AListFromAnotherCameraWaitsWhileOnePlays) {
  CamSimProcess playing, other;
  ASSERT_TRUE(playing.Started()) << playing.Error();
  ASSERT_TRUE(other.Started()) << other.Error();
  Store(playing, {"01.mp3"});
  Store(other, {"02.mp3"});
  m_dlg->m_cameraHost = QString::fromStdString(playing.Host());
  m_dlg->m_cameraPort = playing.Port();
  SetEnabledPlaySlots(*m_dlg, QStringLiteral("1"));
  m_dlg->OnPlaySlot(1);
  ASSERT_EQ(playing.Status()["playing"].toString(), QStringLiteral("01.mp3"));

  ChooseCamera(QString::fromStdString(other.Host()), other.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  EXPECT_EQ(Requests(other, "list"), 1);
  EXPECT_EQ(EnabledPlaySlots(*m_dlg), QStringLiteral("1"));
  EXPECT_EQ(m_dlg->m_cameraHost, QString::fromStdString(playing.Host()));
  EXPECT_EQ(m_dlg->m_cameraPort, playing.Port());
  Click(kPlayButton1);  // "Stop" reaches the camera that plays
  EXPECT_EQ(playing.Status()["playing"].toString(), QString());

  // Nothing plays now: the next login to the other camera takes its list.
  ChooseCamera(QString::fromStdString(other.Host()), other.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  EXPECT_EQ(EnabledPlaySlots(*m_dlg), QStringLiteral("2"));
  EXPECT_EQ(m_dlg->m_cameraPort, other.Port());
}

}  // namespace
}  // namespace testapp
