// SPDX-License-Identifier: MIT
// "Search every 15 s" in the main window's menu: off (as it starts), the search page searches
// only on Rescan; on, it keeps a camera that stops answering, greys it and says it is offline
// after three missed searches, with when it was last seen, and takes it back when it answers.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/SearchFollow.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::SpinFor;

// Both tests find the entry by this text, so a change to its wording in the menu makes EntryOf
// return null and stops them at their first assertion.
const QString kEntry = QStringLiteral("Search every 15 s");
// Used for the first start and for the restart, so the camera comes back with the same name, model
// and MAC address.
const std::vector<std::string> kCamera = {"--name",   "Porch", "--model",
                                          "QVM-410T", "--mac", "00:1A:2B:3C:4D:5E"};
// Stands in for the 15 s of the menu entry, so three missed searches take about a second of pauses
// and not 45 s.
constexpr int kPaceMs = 300;

QAction* EntryOf(CSonvelleDlg& window) {
  for (QAction* action : window.SystemMenu()->actions())
    if (action->text() == kEntry) return action;
  return nullptr;
}

// What a row shows at one moment. The default value, no tip and not greyed, is also how a row
// looks while the entry is off.
struct Look {
  QString tip;
  bool greyed = false;
  bool operator==(const Look&) const = default;
};
// GoogleTest finds this by the type's namespace and prints the tip in a failed comparison, not the
// bytes of the struct.
void PrintTo(const Look& look, std::ostream* out) {
  *out << '"' << look.tip.toStdString() << '"' << (look.greyed ? " greyed" : "");
}

// Runs the main window against one simulated camera on the loopback address, with the search pace
// shortened. The simulator starts first because its discovery port must be in the environment
// before the window searches; each test then begins with that camera listed and no search running.
class SearchFollowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // SearchFollowPacing() gives access to a value shared by the whole process. It is saved before
    // anything here can fail, because TearDown runs even after a failed SetUp and puts m_pace
    // back.
    m_pace = SearchFollowPacing();
    SearchFollowPacing().interval = std::chrono::milliseconds(kPaceMs);
    m_sim = std::make_unique<CamSimProcess>(kCamera);
    ASSERT_TRUE(m_sim->Started()) << m_sim->Error();
    qputenv("SONVELLE_DISCOVERY_PORT", QByteArray::number(m_sim->DiscoveryPort()));
    qputenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1");
    MainWindowTest::SetUp();
    // The row may appear while the search is still running, so the wait also asks for Idle().
    ASSERT_TRUE(WaitUntil([this] { return List()->topLevelItemCount() == 1 && Idle(); }, 5000));
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SearchFollowPacing() = m_pace;
    qunsetenv("SONVELLE_DISCOVERY_PORT");
  }

  CDlgSearch* Page() const { return m_dlg->m_searchPage; }
  QTreeWidget* List() const { return Page()->m_cameraList; }
  // The page's Rescan button is enabled only between searches, which makes it the sign that one
  // has ended.
  bool Idle() const { return Page()->IsDlgItemEnabled(res::search::kRescanButton); }
  // A missing row gets a look of its own, so a polling wait goes on and a failure prints "(no
  // row)". Any valid foreground counts as greyed; the colour itself is not compared.
  Look LookNow() const {
    const QTreeWidgetItem* row = List()->topLevelItem(0);
    if (row == nullptr) return {QStringLiteral("(no row)"), false};
    return {row->toolTip(0), row->data(0, Qt::ForegroundRole).isValid()};
  }
  // The same camera started again where it was: its HTTP port and discovery port.
  void RestartCamera() {
    // Both ports are read before the old process is stopped and replaced. The window goes on
    // asking the discovery port set in SetUp, so a camera on another one would not be found again.
    const std::string port = std::to_string(m_sim->Port());
    const std::string discovery = std::to_string(m_sim->DiscoveryPort());
    m_sim->Stop();
    std::vector<std::string> flags = kCamera;
    flags.insert(flags.end(), {"--http-port", port});
    m_sim = std::make_unique<CamSimProcess>(
        flags, std::vector<std::string>{"SONVELLE_DISCOVERY_PORT=" + discovery});
    ASSERT_TRUE(m_sim->Started()) << m_sim->Error();
  }

  SearchFollowPace m_pace;
  std::unique_ptr<CamSimProcess> m_sim;
};

TEST_F(SearchFollowTest, OffTheListStaysAsTheLastSearchLeftItUntilRescan) {
  QAction* entry = EntryOf(*m_dlg);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isCheckable());
  EXPECT_FALSE(entry->isChecked());
  // Its text is its accessible name, and the about entry stays the menu's last.
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(m_dlg->SystemMenu());
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (int i = 0; i < menu->childCount(); ++i) names << menu->child(i)->text(QAccessible::Name);
  EXPECT_TRUE(names.contains(kEntry)) << names.join(u'|').toStdString();
  EXPECT_EQ(m_dlg->SystemMenu()->actions().last()->text(), QStringLiteral("&About Sonvelle..."));

  // The handle of the last search: if it is unchanged after the wait, no new search took its
  // place.
  const PelqHandle search = Page()->m_finder;
  m_sim->Stop();
  // Six paces, 1800 ms, time enough for a repeated search to show itself.
  SpinFor(kPaceMs * 6);
  EXPECT_EQ(Page()->m_finder, search) << "a search ran without Rescan";
  EXPECT_TRUE(Idle());
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(LookNow(), Look{});

  // Rescan still empties the list and searches afresh.
  Page()->Item<QPushButton>(res::search::kRescanButton)->click();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }, 5000));
  // The camera is still stopped, so the fresh search finds nothing and the row is gone, where
  // following would have kept it.
  EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(SearchFollowTest, OnAMissedCameraStaysAndReadsOfflineAfterThreeMissesThenComesBack) {
  QAction* entry = EntryOf(*m_dlg);
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_TRUE(entry->isChecked());
  EXPECT_TRUE(SearchEveryStored());
  // A tip with a last seen time shows that following has begun and has seen the camera, before it
  // is stopped.
  ASSERT_TRUE(WaitUntil([this] {
    return LookNow().tip.startsWith(QStringLiteral("online, last seen "));
  })) << LookNow().tip.toStdString();

  m_sim->Stop();
  std::vector<Look> seen;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Look now = LookNow();
        // Only changes are kept, so however often the wait polls, each state is listed once:
        // online, 1 failed, 2 failed, offline.
        if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
        return now.greyed;
      },
      15000))
      << LookNow().tip.toStdString();
  // Searches that began before the stop may still have seen it.
  while (!seen.empty() && seen.front().tip.startsWith(QStringLiteral("online, last seen ")))
    seen.erase(seen.begin());
  // What remains must be exactly the first miss, the second miss and offline. Only leading
  // "online, last seen" looks were dropped, so a return to online between misses would make the
  // count wrong.
  ASSERT_EQ(seen.size(), 3u);
  // Taken from the first miss and expected at the end of all three tips: a missed search must not
  // move the time the camera was last seen.
  const QString lastSeen = seen[0].tip.mid(seen[0].tip.indexOf(QStringLiteral("last seen")));
  const struct {
    const char* starts;
    bool greyed;
  } steps[] = {{"online (1 failed: not found by the search)", false},
               {"online (2 failed: not found by the search)", false},
               {"offline: not found by the search since ", true}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(seen[i].tip.startsWith(QLatin1String(steps[i].starts)))
        << seen[i].tip.toStdString();
    EXPECT_TRUE(seen[i].tip.endsWith(lastSeen)) << seen[i].tip.toStdString();
    EXPECT_EQ(seen[i].greyed, steps[i].greyed) << i;
  }
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  const QTreeWidgetItem* row = List()->topLevelItem(0);
  EXPECT_EQ(row->text(0), QStringLiteral("Porch"));
  // Column 3 must carry the same tip and a grey of its own, so a look set on the first column
  // alone fails.
  EXPECT_EQ(row->toolTip(3), row->toolTip(0));
  EXPECT_TRUE(row->data(3, Qt::ForegroundRole).isValid());
  // The pointer resting on the row shows that tip.
  const QRect cell = List()->visualItemRect(row);
  // Item views handle tooltip events on their viewport, so the position is in viewport
  // coordinates; the global one places the tip.
  QHelpEvent help(QEvent::ToolTip, cell.center(), List()->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(List()->viewport(), &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("offline")))
      << QToolTip::text().toStdString();

  // Nothing to log in to while it is gone: Next says so and opens no login.
  const QString gone = QStringLiteral(
      "A chosen camera was not found by the last search: choose it again once a search finds "
      "it.");
  // Queued before the click, because click() runs the page's handler, message included, before it
  // returns.
  m_script->QueueAnswer(gone, IDOK);
  List()->topLevelItem(0)->setSelected(true);
  Page()->Item<QPushButton>(IDOK)->click();
  EXPECT_TRUE(m_script->MessageTexts().contains(gone))
      << m_script->MessageTexts().join(u'|').toStdString();

  RestartCamera();
  ASSERT_TRUE(WaitUntil(
      [this] { return !LookNow().greyed && LookNow().tip.startsWith(u"online, "); }, 10000))
      << LookNow().tip.toStdString();
  // The returning camera takes its old row back and does not add a second one.
  EXPECT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_GE(List()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0);
  // The time must have moved on from the one kept through the misses.
  EXPECT_FALSE(LookNow().tip.endsWith(lastSeen));

  // The choice is remembered by the next window, where it is turned off again.
  CSonvelleDlg next;
  ASSERT_TRUE(next.Create());
  QAction* again = EntryOf(next);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isChecked());
  // Triggering a checked entry unchecks it, and the stored choice must follow at once.
  again->trigger();
  EXPECT_FALSE(SearchEveryStored());
}

TEST(SearchRowLook, SaysTheStateAndWhenTheCameraWasLastSeen) {
  // A fixed present, so whether a time counts as today does not depend on the day the test runs.
  const QDateTime now = QDateTime::fromString(QStringLiteral("2027-01-04T10:00:00Z"), Qt::ISODate);
  // The tips give local time, so the expected texts are converted too and name no time zone.
  const auto at = [](const char* utc) {
    return QDateTime::fromString(QLatin1String(utc), Qt::ISODate).toLocalTime();
  };
  const QString seenToday = at("2027-01-04T09:59:45Z").toString(u"HH:mm:ss");
  // A time from an earlier day is shown with its date: in UTC this one reads "2027-01-02
  // 08:00:05", while the one 15 s before now reads "09:59:45".
  const QString seenBefore = at("2027-01-02T08:00:05Z").toString(u"yyyy-MM-dd HH:mm:ss");
  using inventory::HealthState;
  // A camera never seen has no last seen part. The offline one was last seen at 08:00:05 and
  // failed since 08:00:50: the start of the failure is shown to the minute, the last sighting to
  // the second.
  const struct {
    health::CameraHealth camera;
    bool offline;
    QString tip;
  } cases[] = {
      {{{HealthState::Unknown, {}, {}, 0}, {}}, false, QStringLiteral("unknown")},
      {{{HealthState::Online, {}, QStringLiteral("2027-01-04T09:59:45Z"), 0},
        QStringLiteral("2027-01-04T09:59:45Z")},
       false,
       QStringLiteral("online, last seen ") + seenToday},
      {{{HealthState::Offline, QString::fromLatin1(kMissedSearchCause),
         QStringLiteral("2027-01-02T08:00:50Z"), 3},
        QStringLiteral("2027-01-02T08:00:05Z")},
       true,
       QStringLiteral("offline: not found by the search since %1, last seen %2")
           .arg(at("2027-01-02T08:00:50Z").toString(u"yyyy-MM-dd HH:mm"), seenBefore)},
  };
  for (const auto& c : cases) {
    const SearchRowLook look = LookOf(c.camera, now);
    EXPECT_EQ(look.offline, c.offline) << c.tip.toStdString();
    EXPECT_EQ(look.tip, c.tip);
  }
}

}  // namespace
}  // namespace testapp
