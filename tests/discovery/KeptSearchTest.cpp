// SPDX-License-Identifier: MIT
// The search page's search that keeps its list, against real simulated cameras: refused while
// another search runs or the page is hidden, rows kept with the new search's indexes, cameras
// that stop answering kept with none, and Rescan as before.
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/DlgSearch.h"
#include "finder/PelqFinder.h"
#include "finder/RecordFields.h"
#include "platform/ui/WinApp.h"
#include "tests/discovery/GuiHarness.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/WaitUntil.h"

namespace {

using discovery::testing::OpenSearchPage;
using discovery::testing::RecordingWindow;
using discovery::testing::SearchEnded;
using discovery::testing::WaitForSearchEnd;
using sonvelle::test::CamSimProcess;
using sonvelle::test::StrictDialogs;
using sonvelle::test::WaitUntil;

struct Ended {
  bool kept;
  size_t found, missed;
};

class KeptSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.Create(nullptr);
    m_parent.show();
    platform::ui::SetMainWindow(&m_parent);
  }
  void TearDown() override { platform::ui::SetMainWindow(nullptr); }

  // Runs a keeping search to its end; false when it did not start or end.
  bool Keep(CDlgSearch& page) {
    const size_t before = m_ended.size();
    if (!page.SearchKeepingRows()) return false;
    return WaitUntil([&] { return m_ended.size() > before; }, discovery::testing::kSearchBoundMs);
  }
  // The MAC text the page's finder gives for a row's index; empty when it knows no such index.
  static QString MacOfIndex(const CDlgSearch& page, int32_t index) {
    std::array<uint8_t, PELQ_RECORD_SIZE> record{};
    uint32_t size = PELQ_RECORD_SIZE;
    if (index < 0 || PelqGetCameraInfoL(page.m_finder, index, record.data(), &size) != 0) return {};
    return discovery::ReadCameraRecord(discovery::RecordFrom(record.data())).macText;
  }

  RecordingWindow m_parent;
  StrictDialogs m_dialogs;
  std::vector<Ended> m_ended;
};

TEST_F(KeptSearchTest, RowsStayWithTheNewSearchsIndexesAndMissedCamerasStayWithNone) {
  CamSimProcess sim(
      {"--count", "2", "--name", "Porch", "--model", "QVM-410T", "--mac", "00:1A:2B:3C:4D:5E"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  auto page = OpenSearchPage(&m_parent, sim.DiscoveryPort());
  page->m_onSearchEnded = [this](const discovery::SearchRows& rows) {
    m_ended.push_back({rows.kept, rows.found.size(), rows.missed.size()});
  };
  EXPECT_FALSE(page->SearchKeepingRows()) << "Rescan's search still runs";
  WaitForSearchEnd(*page);
  ASSERT_EQ(page->m_cameraList->topLevelItemCount(), 2);
  ASSERT_EQ(m_ended.size(), 1u);
  EXPECT_FALSE(m_ended[0].kept);
  EXPECT_EQ(m_ended[0].found, 2u);
  page->hide();
  EXPECT_FALSE(page->SearchKeepingRows()) << "a hidden page searches no more";
  page->show();

  const PelqHandle first = page->m_finder;
  const QString firstName = page->m_cameraList->topLevelItem(0)->text(0);
  ASSERT_TRUE(page->SearchKeepingRows());
  EXPECT_FALSE(page->SearchKeepingRows()) << "one keeping search at a time";
  EXPECT_EQ(page->m_finder, first) << "the rows' search goes only once the next has ended";
  EXPECT_TRUE(SearchEnded(*page)) << "a keeping search leaves Rescan usable";
  ASSERT_TRUE(WaitUntil([&] { return m_ended.size() == 2; }, discovery::testing::kSearchBoundMs));
  EXPECT_TRUE(m_ended[1].kept);
  EXPECT_EQ(m_ended[1].found, 2u);
  EXPECT_EQ(m_ended[1].missed, 0u);
  EXPECT_NE(page->m_finder, first);
  ASSERT_EQ(page->m_cameraList->topLevelItemCount(), 2) << "a camera found again is not added";
  EXPECT_EQ(page->m_cameraList->topLevelItem(0)->text(0), firstName);
  for (int i = 0; i < 2; ++i) {
    const QTreeWidgetItem* row = page->m_cameraList->topLevelItem(i);
    EXPECT_EQ(MacOfIndex(*page, row->data(0, Qt::UserRole).toInt()), row->text(3)) << i;
  }

  // Stopped cameras answer no search: their rows stay, with nothing to log in to.
  ASSERT_TRUE(sim.StopAndHoldPorts());
  ASSERT_TRUE(Keep(*page));
  EXPECT_EQ(m_ended.back().found, 0u);
  EXPECT_EQ(m_ended.back().missed, 2u);
  ASSERT_EQ(page->m_cameraList->topLevelItemCount(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(page->m_cameraList->topLevelItem(i)->data(0, Qt::UserRole).toInt(), -1) << i;
  EXPECT_TRUE(m_dialogs.MessageTexts().isEmpty()) << "only Rescan's search says none was found";

  // Rescan empties the list and searches afresh, as without the keeping searches.
  m_dialogs.QueueAnswer(QStringLiteral("Camera not found!"), platform::ui::IDOK);
  page->Item<QPushButton>(res::search::kRescanButton)->click();
  WaitForSearchEnd(*page);
  EXPECT_EQ(page->m_cameraList->topLevelItemCount(), 0);
  EXPECT_FALSE(m_ended.back().kept);
}

}  // namespace
