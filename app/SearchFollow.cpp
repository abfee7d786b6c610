// SPDX-License-Identifier: MIT
#include "app/SearchFollow.h"

#include <QAction>
#include <QBrush>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QTreeWidgetItem>

#include "app/ProgramSwitches.h"
#include "discovery/DlgSearch.h"
#include "health/HealthText.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

namespace {

// The value of the program's key that remembers the choice.
constexpr const char* kSearchEveryValue = "SearchEvery15s";

}  // namespace

// One pace for the whole program, handed out by reference so that a change reaches later readers.
// OnSearchEnded reads offlineAfter as each search ends, but the interval is read only in SetOn, so
// a changed interval takes effect at the next SetOn(true).
SearchFollowPace& SearchFollowPacing() {
  static SearchFollowPace pace;
  return pace;
}

bool SearchEveryStored() { return switches::IsOn(kSearchEveryValue); }

QString StoreSearchEvery(bool on) { return switches::Set(kSearchEveryValue, on); }

SearchRowLook LookOf(const health::CameraHealth& camera, const QDateTime& now) {
  SearchRowLook look;
  look.offline = camera.record.state == inventory::HealthState::Offline;
  QStringList parts{health::HealthText(camera.record, now)};
  // An empty or unreadable lastSeen parses to an invalid time, and the tip is then the health text
  // alone.
  const QDateTime seen = QDateTime::fromString(camera.lastSeen, Qt::ISODate);
  if (seen.isValid()) {
    const QDateTime local = seen.toLocalTime();
    // Both days are taken in local time: a camera seen at 23:59 shows its full date two minutes
    // later, at 00:01.
    const bool today = local.date() == now.toLocalTime().date();
    parts << QStringLiteral("last seen %1")
                 .arg(local.toString(today ? QStringLiteral("HH:mm:ss")
                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
  look.tip = parts.join(QStringLiteral(", "));
  return look;
}

SearchFollow::SearchFollow(CDlgSearch* page) : QObject(page), m_page(page) {
  connect(&m_timer, &QTimer::timeout, this, [this] { m_page->SearchKeepingRows(); });
  // The assignment replaces any hook set before. It also runs for searches the timer did not
  // start, so OnSearchEnded has to sort them out.
  m_page->m_onSearchEnded = [this](const discovery::SearchRows& rows) { OnSearchEnded(rows); };
}

void SearchFollow::SetOn(bool on) {
  m_on = on;
  if (!on) {
    m_timer.stop();
    return;
  }
  // Starting a running timer restarts it, so the next search is a full interval after this call,
  // which searches at once itself.
  m_timer.start(static_cast<int>(SearchFollowPacing().interval.count()));
  m_page->SearchKeepingRows();
}

void SearchFollow::OnSearchEnded(const discovery::SearchRows& rows) {
  // Rescan emptied the list: what was known of its rows went with them.
  if (!rows.kept) m_health.clear();
  // A search that kept its rows still counts when the entry has been turned off meanwhile; a
  // Rescan with the entry off leaves the rows without a look.
  if (!m_on && !rows.kept) return;
  const QDateTime at = QDateTime::currentDateTimeUtc();
  const int offlineAfter = SearchFollowPacing().offlineAfter;
  const auto follow = [&](QTreeWidgetItem* row, const health::CheckResult& check) {
    // A row met for the first time gets a default record here, so found and missed rows take the
    // same path.
    health::CameraHealth& camera = m_health[CDlgSearch::RowKey(row)];
    camera = health::NextHealth(camera, check, at, offlineAfter);
    Show(row, camera);
  };
  for (QTreeWidgetItem* row : rows.found) follow(row, {true, {}});
  for (QTreeWidgetItem* row : rows.missed)
    follow(row, {false, QString::fromLatin1(kMissedSearchCause)});
}

void SearchFollow::Show(QTreeWidgetItem* row, const health::CameraHealth& camera) {
  const SearchRowLook look = LookOf(camera);
  const QBrush grey = m_page->palette().brush(QPalette::Disabled, QPalette::Text);
  for (int column = 0; column < row->columnCount(); ++column) {
    row->setToolTip(column, look.tip);
    // The empty QVariant takes the row's own colour away, so a camera that is found again follows
    // the view's colours instead of a fixed brush.
    if (look.offline)
      row->setForeground(column, grey);
    else
      row->setData(column, Qt::ForegroundRole, QVariant());
  }
}

QAction* AddSearchEveryEntry(platform::ui::CDialog* window, CDlgSearch* page) {
  QMenu* menu = window->SystemMenu();
  const QList<QAction*> actions = menu->actions();
  // Counted from the end: with actions A, B, C the separator and the entry go between A and B.
  // With fewer than two actions before is null, and Qt then appends.
  QAction* before = actions.size() >= 2 ? actions[actions.size() - 2] : nullptr;
  auto* entry = new QAction(res::LoadString(res::kSearchEveryMenuString), menu);
  entry->setCheckable(true);
  menu->insertSeparator(before);
  menu->insertAction(before, entry);
  // The page owns the follower while the menu owns the entry, so the entry can outlive it; the
  // QPointer turns null when the page is deleted.
  QPointer<SearchFollow> follow = new SearchFollow(page);
  const bool on = SearchEveryStored();
  // Set before toggled is connected, so restoring the choice does not store it again; SetOn is
  // called directly for that reason.
  entry->setChecked(on);
  follow->SetOn(on);
  QObject::connect(entry, &QAction::toggled, window, [follow](bool checked) {
    if (follow) follow->SetOn(checked);
    if (const QString why = StoreSearchEvery(checked); !why.isEmpty())
      platform::ui::AppMessageBox(
          QStringLiteral("The choice of searching every 15 s could not be kept: %1").arg(why),
          platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
  });
  return entry;
}
