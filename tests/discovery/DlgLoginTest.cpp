// SPDX-License-Identifier: MIT
// The login dialog against a real search of a simulated camera with known credentials.
#include "discovery/DlgLogin.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/FinderMessage.h"
#include "discovery/FinderWindow.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "tests/discovery/GuiHarness.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

namespace {

using discovery::testing::UseDiscoveryPort;
using discovery::testing::WhenDialogShows;
using sonvelle::test::CamSimProcess;
using sonvelle::test::StrictDialogs;
using sonvelle::test::WaitUntil;
using namespace platform::ui;

// A window that a search reports to through the same stand-in as the search page, and
// that keeps a copy of every camera record it is handed.
class RecordSink : public CDialog {
 public:
  RecordSink() : CDialog(res::kMainTemplate), m_window(this) {}
  // The body runs before the members are destroyed, so the search is gone while m_window, through
  // which it reports, still exists.
  ~RecordSink() override {
    if (m_search != nullptr) PelqDestroySearch(m_search);
  }
  // The window is set before the start so that no notification can come too early to be seen. If a
  // later step fails, the handle stays in m_search for the destructor. Call it once per object, as
  // a second call would overwrite that handle.
  bool Search() {
    m_search = PelqCreateSearch(0);
    return m_search != nullptr &&
           PelqSetNotifyWindow(m_search, m_window.Window(), WM_FINDER_NOTIFY) == 0 &&
           PelqStartSearch(m_search, 1) == 0;
  }
  PelqHandle m_search = nullptr;
  std::vector<std::array<uint8_t, PELQ_RECORD_SIZE>> m_records;
  // Filled in step with m_records: entry i is the library's index for record i.
  std::vector<int32_t> m_indices;
  bool m_ended = false;

 protected:
  // Claims finder notifications, whatever their wParam, and returns false for other messages.
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
    *result = 0;
    if (message != WM_FINDER_NOTIFY) return false;
    if (wParam == FINDER_NOTIFY_DONE) m_ended = true;
    if (wParam == FINDER_NOTIFY_CAMERA) {
      const auto* record = reinterpret_cast<const uint8_t*>(lParam);
      m_records.emplace_back();
      std::memcpy(m_records.back().data(), record, PELQ_RECORD_SIZE);
      // The MAC inside the record is the key by which the library finds its index, which is what
      // the login dialog needs to name the camera.
      m_indices.push_back(PelqGetCameraIndex(m_search, record + PELQ_OFFSET_MAC));
    }
    return true;
  }

 private:
  discovery::FinderWindow m_window;
};

// One row of the credentials table: what the camera accepts, what is typed, and the outcome as
// dialog result, message boxes in order and login requests that reached the camera.
struct LoginCase {
  const char* what;
  std::string cameraUser, cameraPassword;  // what the camera accepts
  QString typedUser, typedPassword;
  int result;
  QStringList messages;
  int loginRequests;
};

// The request count tells two kinds of refusal apart. Typing " admin" for "admin" costs one
// request, so the camera itself refused the untrimmed name; an empty user name costs none, because
// the dialog stops before asking.
const LoginCase kCases[] = {
    {"accepted", "admin", "", "admin", "", IDOK, {}, 1},
    {"password accepted", "admin", "pa ss", "admin", "pa ss", IDOK, {}, 1},
    {"user of spaces goes as typed", "   ", "x", "   ", "x", IDOK, {}, 1},
    {"nothing trimmed", "admin", "", " admin", "", IDCANCEL, {"Authentication failed!"}, 1},
    {"wrong password", "admin", "right", "admin", "wrong", IDCANCEL, {"Authentication failed!"}, 1},
    {"empty user name", "admin", "", "", "secret", IDCANCEL, {"Please input the user name!"}, 0},
};

TEST(DlgLogin, CredentialsTable) {
  for (const LoginCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CamSimProcess sim({"--user", c.cameraUser}, {"SONVELLE_CAMSIM_PASSWORD=" + c.cameraPassword});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    UseDiscoveryPort(sim.DiscoveryPort());
    RecordSink sink;
    ASSERT_TRUE(sink.Search());
    ASSERT_TRUE(WaitUntil([&] { return sink.m_ended; }, 5000));
    ASSERT_EQ(sink.m_indices.size(), 1u);
    ASSERT_GE(sink.m_indices[0], 0);

    StrictDialogs dialogs;
    // Queued before DoModal(), because the boxes open while that call is running.
    for (const QString& text : c.messages) dialogs.QueueAnswer(text, IDOK);
    CDlgLogin login;
    // The dialog borrows the search that the sink owns; declared after the sink, it is also
    // destroyed before it.
    login.m_finder = sink.m_search;
    login.m_cameraIndex = sink.m_indices[0];
    bool focusOnUser = false;
    // Has to be arranged first, since DoModal() does not return until the dialog ends.
    WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
      focusOnUser = WaitUntil(
          [&] { return dialog->GetDlgItem(res::login::kUserNameEdit)->hasFocus(); }, 2000);
      QTest::keyClicks(dialog->GetDlgItem(res::login::kUserNameEdit), c.typedUser);
      QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), c.typedPassword);
      dialog->Item<QPushButton>(IDOK)->click();
      // A refused login leaves the dialog open, and without Cancel DoModal() would not return.
      // This is why refused rows expect IDCANCEL.
      if (dialog->isVisible()) dialog->Item<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(login.DoModal(), c.result);
    EXPECT_TRUE(focusOnUser);
    EXPECT_EQ(dialogs.MessageTexts(), c.messages);
    for (const MessageBoxRequest& box : dialogs.MessageBoxes()) {
      EXPECT_EQ(box.caption, "Warning");
      EXPECT_EQ(box.Icon(), MessageIcon::None);
      EXPECT_EQ(box.owner, &login);
    }
    EXPECT_EQ(sim.Status()["requests"].toObject()["login"].toInt(), c.loginRequests);
    // Nothing typed is kept once the dialog has ended, whichever way it ended.
    EXPECT_EQ(login.GetDlgItemText(res::login::kUserNameEdit), QString());
    EXPECT_EQ(login.GetDlgItemText(res::login::kPasswordEdit), QString());
  }
}

// The check concerns the texts on screen: each OK hands them over again.
TEST(DlgLogin, EveryOkHandsTheCredentialsOverAgain) {
  CamSimProcess sim({"--user", "admin"}, {"SONVELLE_CAMSIM_PASSWORD=good"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  UseDiscoveryPort(sim.DiscoveryPort());
  RecordSink sink;
  ASSERT_TRUE(sink.Search());
  ASSERT_TRUE(WaitUntil([&] { return sink.m_ended; }, 5000));
  ASSERT_EQ(sink.m_indices.size(), 1u);

  StrictDialogs dialogs;
  // One answer for two presses of OK: the second must be accepted without a box.
  dialogs.QueueAnswer(QStringLiteral("Authentication failed!"), IDOK);
  CDlgLogin login;
  login.m_finder = sink.m_search;
  login.m_cameraIndex = sink.m_indices[0];
  WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
    QTest::keyClicks(dialog->GetDlgItem(res::login::kUserNameEdit), "admin");
    QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), "good");
    // Backspace leaves "goo", so the first OK is refused; typing "d" then repairs the password
    // without touching the user name.
    QTest::keyClick(dialog->GetDlgItem(res::login::kPasswordEdit), Qt::Key_Backspace);
    dialog->Item<QPushButton>(IDOK)->click();  // "goo"
    QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), "d");
    dialog->Item<QPushButton>(IDOK)->click();  // "good"
    if (dialog->isVisible()) dialog->Item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(login.DoModal(), IDOK);
  EXPECT_EQ(dialogs.MessageTexts(), QStringList({"Authentication failed!"}));
  // One request for each OK shows that the second press did not reuse the first answer.
  EXPECT_EQ(sim.Status()["requests"].toObject()["login"].toInt(), 2);
}

// A camera that takes its time is a refusal once the library's wait (5 s) is over, not a hang.
TEST(DlgLogin, ACameraThatDoesNotAnswerIsRefusedWithinTheLibrarysWait) {
  // The delay of 7 s is longer than the library's 5 s wait, yet the search below must still end
  // and find the camera within its own 5 s.
  CamSimProcess sim({"--slow-ms", "7000"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  UseDiscoveryPort(sim.DiscoveryPort());
  RecordSink sink;
  ASSERT_TRUE(sink.Search());
  ASSERT_TRUE(WaitUntil([&] { return sink.m_ended; }, 5000));
  ASSERT_EQ(sink.m_indices.size(), 1u);

  StrictDialogs dialogs;
  dialogs.QueueAnswer(QStringLiteral("Authentication failed!"), IDOK);
  CDlgLogin login;
  login.m_finder = sink.m_search;
  login.m_cameraIndex = sink.m_indices[0];
  QElapsedTimer clock;
  // Stays -1 if the dialog callback never ran, which the check for at least 0 below would catch.
  qint64 checkMs = -1;
  WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
    QTest::keyClicks(dialog->GetDlgItem(res::login::kUserNameEdit), "admin");
    clock.start();
    dialog->Item<QPushButton>(IDOK)->click();
    // click() returns only after the OK handler has finished, so this time spans the whole check,
    // message box included.
    checkMs = clock.elapsed();
    dialog->Item<QPushButton>(IDCANCEL)->click();
  });
  EXPECT_EQ(login.DoModal(), IDCANCEL);
  EXPECT_EQ(dialogs.MessageTexts(), QStringList({"Authentication failed!"}));
  EXPECT_GE(checkMs, 0);
  // The limit lies between the 5 s wait and the 7 s reply: a check that sat waiting for the camera
  // would take about 7000 ms and fail, while 1500 ms are left for a slow machine.
  EXPECT_LT(checkMs, 6500) << "the check outlived the library's bounded wait";
}

}  // namespace
