// SPDX-License-Identifier: MIT
#pragma once
// "Search every 15 s" on the search page, an entry of the window menu that is off unless the user
// turns it on: the page then searches on a timer keeping its list, a camera that a search misses
// stays, and after offlineAfter misses in a row its row is greyed and its tooltip says it is
// offline and when it was last seen. Off, the page searches only when Rescan is pressed.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>

#include "health/HealthMachine.h"

class CDlgSearch;
class QAction;
class QTreeWidgetItem;

namespace platform::ui {
class CDialog;
}

namespace discovery {
struct SearchRows;
}

// How often the page searches and after how many misses a camera is offline; tests shorten them.
struct SearchFollowPace {
  std::chrono::milliseconds interval{15000};
  int offlineAfter = health::kOfflineAfter;
};
SearchFollowPace& SearchFollowPacing();

// The user's choice, a value of the program's own key in the settings store: off when it is
// absent or cannot be read. Storing gives empty once stored, else why not.
bool SearchEveryStored();
QString StoreSearchEvery(bool on);

// What a row shows of its camera: greyed once offline, and a tooltip with the state and when
// the camera was last seen.
struct SearchRowLook {
  bool offline = false;
  QString tip;
};
SearchRowLook LookOf(const health::CameraHealth& camera,
                     const QDateTime& now = QDateTime::currentDateTime());

// The cause a missed search gives a camera's health.
inline constexpr const char* kMissedSearchCause = "not found by the search";

class SearchFollow : public QObject {
 public:
  // Owned by the page; it takes the page's end-of-search hook.
  explicit SearchFollow(CDlgSearch* page);

  // On: a search now (when the page can run one) and then every interval.
  void SetOn(bool on);
  bool On() const { return m_on; }

 private:
  void OnSearchEnded(const discovery::SearchRows& rows);
  void Show(QTreeWidgetItem* row, const health::CameraHealth& camera);

  CDlgSearch* m_page;
  QTimer m_timer;
  bool m_on = false;
  std::map<QString, health::CameraHealth> m_health;  // by the row's key
};

// Puts the entry into the window's menu, before its last entry (the about box), checked as the
// user left it, and follows the page with it; the entry's text is its accessible name.
QAction* AddSearchEveryEntry(platform::ui::CDialog* window, CDlgSearch* page);
