// SPDX-License-Identifier: MIT
// The search page against a real simulated camera, under the offscreen platform.
#include "discovery/DlgSearch.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/DlgLogin.h"
#include "discovery/FinderMessage.h"
#include "discovery/FinderWindow.h"
#include "finder/RecordFields.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "tests/discovery/GuiHarness.h"
#include "tests/discovery/RecordBuilder.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

namespace {

using discovery::testing::kSearchBoundMs;
using discovery::testing::OpenSearchPage;
using discovery::testing::PostedMessage;
using discovery::testing::RecordBuilder;
using discovery::testing::RecordingWindow;
using discovery::testing::SearchEnded;
using discovery::testing::UseDiscoveryPort;
using discovery::testing::WaitForSearchEnd;
using discovery::testing::WhenDialogShows;
using platform::ui::CDialog;
using sonvelle::test::CamSimProcess;
using sonvelle::test::Events;
using sonvelle::test::ModalWatcher;
using sonvelle::test::SpinFor;
using sonvelle::test::StrictDialogs;
using sonvelle::test::WaitUntil;
using namespace platform::ui;

const QString kCameraNotFound = QStringLiteral("Camera not found!");

// Stands between a search of the page and the page: counts what the search posts and
// hands it on to the page's queue, as the page's own window does.
class CountingWindow {
 public:
  explicit CountingWindow(CDlgSearch* page) : m_pageWindow(page) {}
  // From now on the search posts through this window.
  void Watch(PelqHandle search) {
    const PelqWindow window{this, &Post, &Send};
    ASSERT_EQ(PelqSetNotifyWindow(search, &window, WM_FINDER_NOTIFY), 0);
  }
  int Posted() const { return m_posted.load(); }

 private:
  static void Post(void* context, void (*task)(void*), void* arg) {
    auto* self = static_cast<CountingWindow*>(context);
    const PelqWindow* page = self->m_pageWindow.Window();
    page->post(page->context, task, arg);
    ++self->m_posted;
  }
  static intptr_t Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const PelqWindow* page = static_cast<CountingWindow*>(context)->m_pageWindow.Window();
    return page->send(page->context, message, wParam, lParam);
  }

  discovery::FinderWindow m_pageWindow;
  std::atomic<int> m_posted{0};
};

// Holds the simulator stopped while it lives, so that no answer of it arrives meanwhile.
class Paused {
 public:
  explicit Paused(const CamSimProcess& sim) : m_pid(sim.Pid()) {
    int status = 0;
    m_stopped = kill(m_pid, SIGSTOP) == 0 && waitpid(m_pid, &status, WUNTRACED) == m_pid &&
                WIFSTOPPED(status);
  }
  ~Paused() { kill(m_pid, SIGCONT); }
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;
  bool Stopped() const { return m_stopped; }

 private:
  pid_t m_pid;
  bool m_stopped = false;
};

struct Row {
  QString name, model, ip, mac;
  int32_t index;
};

std::vector<Row> Rows(const CDlgSearch& page) {
  std::vector<Row> rows;
  for (int i = 0; i < page.m_cameraList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = page.m_cameraList->topLevelItem(i);
    rows.push_back({item->text(0), item->text(1), item->text(2), item->text(3),
                    item->data(0, Qt::UserRole).toInt()});
  }
  return rows;
}

class SearchPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.Create(nullptr);
    m_parent.show();
    SetMainWindow(&m_parent);
  }
  void TearDown() override { SetMainWindow(nullptr); }

  std::unique_ptr<CDlgSearch> OpenPage(uint16_t discoveryPort) {
    return OpenSearchPage(&m_parent, discoveryPort);
  }
  std::vector<PostedMessage> PageDone() const {
    std::vector<PostedMessage> done;
    for (const PostedMessage& m : m_parent.m_messages)
      if (m.message == WM_PAGE_DONE) done.push_back(m);
    return done;
  }
  static int LoginRequests(const CamSimProcess& sim) {
    return sim.Status()["requests"].toObject()["login"].toInt(-1);
  }

  RecordingWindow m_parent;
  StrictDialogs m_dialogs;
};

TEST_F(SearchPageTest, ListsTheSimulatedCamerasInFourColumns) {
  CamSimProcess sim(
      {"--count", "2", "--name", "Porch", "--model", "QVM-410T", "--mac", "00:1A:2B:3C:4D:5E"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  EXPECT_FALSE(SearchEnded(*page)) << "Rescan must be off while the search runs";
  WaitForSearchEnd(*page);

  QTreeWidget* list = page->m_cameraList;
  ASSERT_EQ(list->columnCount(), 4);
  const char* headers[] = {"Name", "Model", "IP addres", "MAC"};
  const int widths[] = {120, 120, 120, 140};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(list->headerItem()->text(c), headers[c]);
    EXPECT_EQ(list->columnWidth(c), widths[c]);
  }
  EXPECT_TRUE(list->header()->sectionsMovable());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);

  // Replies may come in any order; match rows to cameras by MAC.
  const std::vector<Row> rows = Rows(*page);
  ASSERT_EQ(rows.size(), 2u);
  std::map<std::string, Row> byMac;
  for (const Row& r : rows) byMac.emplace(r.mac.toStdString(), r);
  EXPECT_EQ(byMac.count("001A2B3C4D5E"), 1u);
  EXPECT_EQ(byMac.count("001A2B3C4D5F"), 1u);
  for (size_t i = 0; i < sim.Count(); ++i) {
    ASSERT_EQ(byMac.count(sim.Camera(i).mac), 1u) << sim.Camera(i).mac;
    const Row& r = byMac.at(sim.Camera(i).mac);
    EXPECT_EQ(r.name.toStdString(), sim.Camera(i).name);
    EXPECT_EQ(r.model, "QVM-410T");
    EXPECT_EQ(r.ip, "127.0.0.1");
    // The row's data is the library's index of that very camera.
    uint8_t record[PELQ_RECORD_SIZE];
    uint32_t size = sizeof record;
    ASSERT_EQ(PelqGetCameraInfoL(page->m_finder, r.index, record, &size), 0);
    EXPECT_EQ(pelq::GetLe16(record + PELQ_OFFSET_PORT), sim.Port(i));
  }
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());
}

// The page applies the camera filter (its table is CameraFilterTest) to what it lists.
TEST_F(SearchPageTest, OnlyTheAcceptedVendorAndModelsAreListed) {
  struct Case {
    std::vector<std::string> flags;
    size_t rows;
  };
  const Case cases[] = {
      {{"--model", "QVM-445T"}, 1},
      {{"--model", "QVM-420T"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags[0] + " " + c.flags[1]);
    m_dialogs.Clear();
    if (c.rows == 0) m_dialogs.QueueAnswer(kCameraNotFound, IDOK);
    CamSimProcess sim(c.flags);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto page = OpenPage(sim.DiscoveryPort());
    WaitForSearchEnd(*page);
    EXPECT_EQ(Rows(*page).size(), c.rows);
    EXPECT_EQ(m_dialogs.MessageTexts().size(), c.rows == 0 ? 1 : 0);
  }
}

TEST_F(SearchPageTest, EmptySearchSaysCameraNotFoundAndRescanRunsAnother) {
  m_dialogs.QueueAnswer(kCameraNotFound, IDOK);
  m_dialogs.QueueAnswer(kCameraNotFound, IDOK);
  auto page = OpenPage(sonvelle::test::FreeUdpPort());
  EXPECT_FALSE(SearchEnded(*page));
  WaitForSearchEnd(*page);
  ASSERT_EQ(m_dialogs.MessageBoxes().size(), 1);
  const MessageBoxRequest& box = m_dialogs.MessageBoxes().front();
  EXPECT_EQ(box.text, "Camera not found!");
  EXPECT_FALSE(AppTitle().isEmpty());
  EXPECT_EQ(box.caption, AppTitle());
  EXPECT_EQ(box.Icon(), MessageIcon::Warning);
  EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);

  page->Item<QPushButton>(res::search::kRescanButton)->click();
  EXPECT_FALSE(SearchEnded(*page));
  WaitForSearchEnd(*page);
  EXPECT_EQ(m_dialogs.MessageTexts(), QStringList({"Camera not found!", "Camera not found!"}));
  EXPECT_TRUE(PageDone().empty());
}

// Notifications handed to the page's message handler directly, with records built byte by byte.
TEST_F(SearchPageTest, EachCameraNotificationAppendsOneFilteredRow) {
  m_dialogs.QueueAnswer(kCameraNotFound, IDOK);
  auto page = OpenPage(sonvelle::test::FreeUdpPort());
  WaitForSearchEnd(*page);
  m_dialogs.Clear();
  auto notify = [&](uintptr_t wParam, const void* record) {
    return page->Dispatch(WM_FINDER_NOTIFY, wParam, reinterpret_cast<intptr_t>(record));
  };

  RecordBuilder accepted = RecordBuilder::Accepted();
  EXPECT_EQ(notify(FINDER_NOTIFY_CAMERA, accepted.data()), 0);
  ASSERT_EQ(Rows(*page).size(), 1u);
  const Row first = Rows(*page)[0];
  EXPECT_EQ(first.name, "Porch");
  EXPECT_EQ(first.model, "QVM-415T");
  EXPECT_EQ(first.ip, "192.0.2.7");
  EXPECT_EQ(first.mac, "001A2B3C4D5E");

  // Reported twice, listed twice.
  notify(FINDER_NOTIFY_CAMERA, accepted.data());
  EXPECT_EQ(Rows(*page).size(), 2u);

  RecordBuilder otherVendor = RecordBuilder::Accepted();
  otherVendor.Bytes(PELQ_OFFSET_VENDOR, "Qelvix2");
  notify(FINDER_NOTIFY_CAMERA, otherVendor.data());
  EXPECT_EQ(notify(7, accepted.data()), 0);
  EXPECT_EQ(Rows(*page).size(), 2u);

  // A hostile record: name and address fill their rooms unterminated, and the firmware room
  // runs to the very end of the allocation, where an overrun would be caught by the sanitizer.
  RecordBuilder hostile = RecordBuilder::Accepted();
  hostile.Fill(PELQ_OFFSET_IP, PELQ_ROOM_IP, '9').Fill(PELQ_OFFSET_NAME, PELQ_ROOM_NAME, 'N');
  hostile.Fill(PELQ_OFFSET_FIRMWARE, PELQ_ROOM_FIRMWARE, 'F');
  auto heap = std::make_unique<uint8_t[]>(PELQ_RECORD_SIZE);
  std::memcpy(heap.get(), hostile.data(), PELQ_RECORD_SIZE);
  notify(FINDER_NOTIFY_CAMERA, heap.get());
  ASSERT_EQ(Rows(*page).size(), 3u);
  EXPECT_EQ(Rows(*page)[2].name, QString(PELQ_ROOM_NAME, u'N'));
  EXPECT_EQ(Rows(*page)[2].ip, QString(PELQ_ROOM_IP, u'9'));

  // A hidden page still takes notifications; the end with rows shows nothing and frees Rescan.
  page->EnableDlgItem(res::search::kRescanButton, false);
  page->hide();
  notify(FINDER_NOTIFY_CAMERA, accepted.data());
  EXPECT_EQ(Rows(*page).size(), 4u);
  EXPECT_EQ(notify(FINDER_NOTIFY_DONE, nullptr), 0);
  EXPECT_TRUE(SearchEnded(*page));
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());
}

TEST_F(SearchPageTest, NextWithoutSelectionDoesNothing) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  WaitForSearchEnd(*page);
  ASSERT_EQ(Rows(*page).size(), 1u);
  ASSERT_TRUE(page->m_cameraList->selectedItems().isEmpty());

  int modals = 0;
  ModalWatcher watch([&](QWidget* widget) {
    if (auto* dialog = qobject_cast<CDialog*>(widget)) {
      ++modals;
      dialog->Dispatch(WM_COMMAND, IDCANCEL, 0);
    }
  });
  page->Item<QPushButton>(IDOK)->click();
  QTest::keyClick(page->m_cameraList, Qt::Key_Return);
  // A double-click on empty space with no row selected.
  const QPoint below = page->m_cameraList->viewport()->rect().bottomLeft() + QPoint(5, -5);
  QTest::mouseDClick(page->m_cameraList->viewport(), Qt::LeftButton, {}, below);
  SpinFor(200);
  EXPECT_EQ(modals, 0);
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());
  EXPECT_TRUE(PageDone().empty());
  EXPECT_FALSE(page->isHidden());
  EXPECT_EQ(LoginRequests(sim), 0);
}

// The whole flow: a refused login, then the right one; the page hands over the camera.
TEST_F(SearchPageTest, LoginRefusedThenAcceptedHandsTheCameraToTheParent) {
  CamSimProcess sim(
      {"--count", "3", "--user", "operator", "--model", "QVM-410T", "--firmware", "1.02"},
      {"SONVELLE_CAMSIM_PASSWORD=s3cret"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  WaitForSearchEnd(*page);
  ASSERT_EQ(Rows(*page).size(), 3u);
  const std::vector<Row> rows = Rows(*page);

  // Row 1 selected (two or more rows open the page for many cameras, tests/app/many). A
  // double-click on empty space acts on it.
  page->m_cameraList->topLevelItem(1)->setSelected(true);
  int32_t dialogIndex = -2;
  QStringList boxesWhileOpen;
  m_dialogs.QueueAnswer(QStringLiteral("Authentication failed!"), IDOK);
  WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
    dialogIndex = static_cast<CDlgLogin*>(dialog)->m_cameraIndex;
    QTest::keyClicks(dialog->GetDlgItem(res::login::kUserNameEdit), "operator");
    QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), "wrong");
    dialog->Item<QPushButton>(IDOK)->click();
    boxesWhileOpen = m_dialogs.MessageTexts();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GetDlgItemText(res::login::kUserNameEdit), "operator");
    EXPECT_EQ(dialog->GetDlgItemText(res::login::kPasswordEdit), "wrong");
    dialog->SetDlgItemText(res::login::kPasswordEdit, QString());
    QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), "s3cret");
    QTest::keyClick(dialog->GetDlgItem(res::login::kPasswordEdit), Qt::Key_Return);
  });
  const QPoint below = page->m_cameraList->viewport()->rect().bottomLeft() + QPoint(5, -5);
  QTest::mouseDClick(page->m_cameraList->viewport(), Qt::LeftButton, {}, below);

  EXPECT_EQ(dialogIndex, rows[1].index);
  EXPECT_EQ(boxesWhileOpen, QStringList({"Authentication failed!"}));
  ASSERT_EQ(m_dialogs.MessageBoxes().size(), 1);
  EXPECT_EQ(m_dialogs.MessageBoxes()[0].caption, "Warning");
  EXPECT_EQ(m_dialogs.MessageBoxes()[0].Icon(), MessageIcon::None);

  size_t cameraOfRow1 = sim.Count();
  for (size_t i = 0; i < sim.Count(); ++i)
    if (sim.Camera(i).mac == rows[1].mac.toStdString()) cameraOfRow1 = i;
  ASSERT_LT(cameraOfRow1, sim.Count());
  // Each camera of the process answers its own status; the chosen one saw both attempts.
  EXPECT_EQ(sim.Status(cameraOfRow1)["requests"].toObject()["login"].toInt(), 2);

  EXPECT_EQ(page->m_ipAddress, "127.0.0.1");
  EXPECT_EQ(page->m_httpPort, sim.Port(cameraOfRow1));
  EXPECT_EQ(page->m_modelName, "QVM-410T");
  EXPECT_EQ(page->m_firmwareVersion, "1.02");
  EXPECT_TRUE(page->isHidden());
  ASSERT_TRUE(WaitUntil([&] { return !PageDone().empty(); }, 2000));
  ASSERT_EQ(PageDone().size(), 1u);
  EXPECT_EQ(PageDone()[0].wParam, 0u);
  EXPECT_EQ(PageDone()[0].lParam, 0);
  // The list, its selection and its indices stay as they were.
  EXPECT_EQ(Rows(*page).size(), 3u);
  EXPECT_TRUE(page->m_cameraList->topLevelItem(1)->isSelected());

  // Shown again (Back): Enter runs the login once more for the same camera; Cancel changes nothing.
  page->show();
  dialogIndex = -2;
  WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
    dialogIndex = static_cast<CDlgLogin*>(dialog)->m_cameraIndex;
    QTest::keyClick(dialog->GetDlgItem(res::login::kUserNameEdit), Qt::Key_Escape);
  });
  page->m_cameraList->setFocus();
  QTest::keyClick(page->m_cameraList, Qt::Key_Return);
  EXPECT_EQ(dialogIndex, rows[1].index);
  SpinFor(100);
  EXPECT_EQ(PageDone().size(), 1u);
  EXPECT_FALSE(page->isHidden());
  EXPECT_EQ(page->m_httpPort, sim.Port(cameraOfRow1));
  EXPECT_EQ(sim.Status(cameraOfRow1)["requests"].toObject()["login"].toInt(), 2);
}

TEST_F(SearchPageTest, EmptyUserNameAsksForItAndCancelLeavesThePageAsItWas) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenPage(sim.DiscoveryPort());
  WaitForSearchEnd(*page);
  ASSERT_EQ(Rows(*page).size(), 1u);
  page->m_cameraList->topLevelItem(0)->setSelected(true);

  bool stayedOpen = false;
  m_dialogs.QueueAnswer(QStringLiteral("Please input the user name!"), IDOK);
  WhenDialogShows(res::kLoginTemplate, [&](CDialog* dialog) {
    QTest::keyClicks(dialog->GetDlgItem(res::login::kPasswordEdit), "secret");
    dialog->Item<QPushButton>(IDOK)->click();
    stayedOpen = dialog->isVisible();
    dialog->Item<QPushButton>(IDCANCEL)->click();
  });
  page->Item<QPushButton>(IDOK)->click();

  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(m_dialogs.MessageBoxes().size(), 1);
  EXPECT_EQ(m_dialogs.MessageBoxes()[0].text, "Please input the user name!");
  EXPECT_EQ(m_dialogs.MessageBoxes()[0].caption, "Warning");
  EXPECT_EQ(m_dialogs.MessageBoxes()[0].Icon(), MessageIcon::None);
  EXPECT_EQ(LoginRequests(sim), 0);
  SpinFor(100);
  EXPECT_TRUE(PageDone().empty());
  EXPECT_FALSE(page->isHidden());
  EXPECT_TRUE(page->m_ipAddress.isEmpty());
  EXPECT_TRUE(page->m_modelName.isEmpty());
  EXPECT_TRUE(page->m_firmwareVersion.isEmpty());
  EXPECT_EQ(Rows(*page).size(), 1u);
  EXPECT_TRUE(page->m_cameraList->topLevelItem(0)->isSelected());
}

TEST_F(SearchPageTest, ExitAndEscapePostPageDoneWithOne) {
  m_dialogs.AllowMessage(kCameraNotFound);  // the empty search may end meanwhile
  auto page = OpenPage(sonvelle::test::FreeUdpPort());
  page->Item<QPushButton>(IDCANCEL)->click();
  ASSERT_TRUE(WaitUntil([&] { return PageDone().size() == 1; }, 2000));
  QTest::keyClick(page->m_cameraList, Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return PageDone().size() == 2; }, 2000));
  for (const PostedMessage& m : PageDone()) {
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 1);
  }
  // Exit does nothing else: the page stays and its search runs on.
  EXPECT_FALSE(page->isHidden());
  EXPECT_NE(page->m_finder, nullptr);
}

// Everything a search had queued for the page is dropped once the search is replaced or the
// page is gone.
TEST_F(SearchPageTest, ADestroyedSearchDeliversNothing) {
  CamSimProcess sim({"--count", "3"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  UseDiscoveryPort(sim.DiscoveryPort());
  auto page = std::make_unique<CDlgSearch>();
  CountingWindow counter(page.get());
  {
    // The stopped camera cannot answer before the counter is in place.
    Paused paused(sim);
    ASSERT_TRUE(paused.Stopped());
    ASSERT_TRUE(page->Create(&m_parent));  // starts the first search
    ASSERT_NE(page->m_finder, nullptr);
    counter.Watch(page->m_finder);
  }
  page->show();
  // Without an event loop the search runs to its end and its three cameras and its end
  // wait in the page's queue.
  ASSERT_TRUE(WaitUntil([&] { return counter.Posted() == 4; }, kSearchBoundMs, Events::Hold))
      << counter.Posted() << " of 4 notifications posted";
  {
    // Held, so that any row seen now can only be one of the replaced search.
    Paused paused(sim);
    ASSERT_TRUE(paused.Stopped());
    page->Dispatch(WM_COMMAND, res::search::kRescanButton, 0);
    EXPECT_NE(page->m_finder, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(*page).size(), 0u) << "rows of the replaced search arrived";
    EXPECT_FALSE(SearchEnded(*page)) << "the replaced search's end arrived";
  }
  WaitForSearchEnd(*page);
  EXPECT_EQ(Rows(*page).size(), 3u);
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());

  {
    Paused paused(sim);
    ASSERT_TRUE(paused.Stopped());
    page->Dispatch(WM_COMMAND, res::search::kRescanButton, 0);
    ASSERT_NE(page->m_finder, nullptr);
    counter.Watch(page->m_finder);
  }
  ASSERT_TRUE(WaitUntil([&] { return counter.Posted() == 8; }, kSearchBoundMs, Events::Hold))
      << counter.Posted() - 4 << " of 4 notifications posted";
  page.reset();
  SpinFor(100);
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());
  EXPECT_TRUE(PageDone().empty());
}

// With no descriptors left the library cannot make a search; Rescan must stay usable.
TEST_F(SearchPageTest, RescanStaysUsableWhenNoSearchCanBeMade) {
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  UseDiscoveryPort(sim.DiscoveryPort());
  {
    // Every code path once with descriptors to spare: some runtimes (the sanitizer's type
    // checks) open files on first use, which would fail for the wrong reason below.
    CDlgSearch warmUp;
    warmUp.Create(&m_parent);
  }
  auto page = std::make_unique<CDlgSearch>();

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int probe = dup(0);
  ASSERT_GE(probe, 0);
  close(probe);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(probe) + 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> fillers;
  for (int fd = dup(0); fd >= 0; fd = dup(0)) fillers.push_back(fd);
  const bool created = page->Create(&m_parent);  // starts the first search
  const PelqHandle finder = page->m_finder;
  for (int fd : fillers) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  page->show();

  EXPECT_TRUE(created);
  EXPECT_EQ(finder, nullptr);
  EXPECT_TRUE(SearchEnded(*page));
  SpinFor(300);
  EXPECT_EQ(Rows(*page).size(), 0u);
  EXPECT_TRUE(m_dialogs.MessageBoxes().isEmpty());

  page->Item<QPushButton>(res::search::kRescanButton)->click();
  EXPECT_NE(page->m_finder, nullptr);
  EXPECT_FALSE(SearchEnded(*page));
  WaitForSearchEnd(*page);
  EXPECT_EQ(Rows(*page).size(), 1u);
}

}  // namespace
