// SPDX-License-Identifier: MIT
#include "discovery/DlgSearch.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>

#include "discovery/CameraFilter.h"
#include "discovery/CameraRecordReader.h"
#include "discovery/ClippedCellTips.h"
#include "discovery/DlgLogin.h"
#include "discovery/FinderMessage.h"
#include "discovery/ReportListStyle.h"
#include "discovery/SearchTargetsMenu.h"
#include "inventory/InventoryStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"
#include "res/ResourceIds.h"

using namespace platform::ui;

namespace {

// Runs the camera search page. A rescan empties the list and fills it as the finder's
// notifications arrive, while a keeping search gathers its finds aside and merges them into the
// rows when it ends. The index stored in a row has a meaning only with the search in m_finder, so
// the two are replaced together. Both kinds of search end by recording their sightings in the
// inventory and calling m_onSearchEnded. Chosen rows go through the login dialog, and the cameras'
// details are put in members before WM_PAGE_DONE is posted to the parent.
struct ListColumn {
  const char* header;
  int width;  // pixels
};

// The list's columns, left to right; rows fill them from the camera's record.
constexpr ListColumn kCameraColumns[] = {
    {"Name", 120},
    {"Model", 120},
    {"IP addres", 120},
    {"MAC", 140},
};
// These values are positions in kCameraColumns, so both must keep the same order: kColumnMac is 3,
// the fourth entry.
enum CameraColumn { kColumnName, kColumnModel, kColumnIp, kColumnMac };

// Kept on column 0 beside Qt::UserRole, which holds the camera's index in the current search.
constexpr int kRowKeyRole = Qt::UserRole + 1;
constexpr int kMissedRole = Qt::UserRole + 2;  // the last search did not find the row's camera

// Tells whether two searches found the same camera, which their indexes cannot. Cameras sharing a
// MAC differ by port: "0011AABBCCDD/80" and "0011AABBCCDD/81" are two rows.
QString KeyOf(const discovery::CameraFields& camera) {
  return camera.macText + QLatin1Char('/') + QString::number(camera.httpPort);
}

}  // namespace

CDlgSearch::CDlgSearch() : CDialog(res::kSearchTemplate), m_finderWindow(this) {}

// The page owns both handles, and a keeping search may still run beside the one in m_finder, so
// each is destroyed.
CDlgSearch::~CDlgSearch() {
  AbandonKeptSearch();
  if (m_finder != nullptr) {
    PelqDestroySearch(m_finder);
    m_finder = nullptr;
  }
}

bool CDlgSearch::OnInitDialog() {
  CDialog::OnInitDialog();
  m_cameraList = Item<QTreeWidget>(res::search::kCameraList);
  InitCameraList();
  // Comes after the list is set up, since the finds of this search become its rows.
  OnRescan();
  return true;
}

void CDlgSearch::InitCameraList() {
  if (m_cameraList == nullptr) return;
  discovery::ApplyReportListStyle(m_cameraList);
  QStringList headers;
  for (const ListColumn& column : kCameraColumns) headers << QString::fromLatin1(column.header);
  m_cameraList->setColumnCount(static_cast<int>(headers.size()));
  m_cameraList->setHeaderLabels(headers);
  for (int i = 0; i < static_cast<int>(std::size(kCameraColumns)); ++i) {
    m_cameraList->setColumnWidth(i, kCameraColumns[i].width);
    m_cameraList->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // A double-click anywhere in the list, rows or empty space, acts on the selection; a
  // click on empty space keeps the selection as it is.
  m_cameraList->viewport()->installEventFilter(this);
  discovery::AddSearchTargetsMenu(m_cameraList);
  // Names longer than their column show whole when the pointer rests on them.
  new discovery::ClippedCellTips(m_cameraList);
}

// Next and Exit do not end a dialog here: the page answers its parent by WM_PAGE_DONE, so these
// ids are not passed on to CDialog.
bool CDlgSearch::OnCommand(int id) {
  switch (id) {
    case IDOK: OnNext(); return true;
    case IDCANCEL: OnExit(); return true;
    case res::search::kRescanButton: OnRescan(); return true;
    default: return CDialog::OnCommand(id);
  }
}

// Both searches report to the same window, and the message number tells them apart:
// WM_FINDER_NOTIFY for m_finder, WM_FINDER_KEPT_NOTIFY for m_keptSearch. For a camera, lParam is
// the address of its record, so a zero is passed over.
bool CDlgSearch::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
  if (message == WM_FINDER_KEPT_NOTIFY) {
    if (wParam == FINDER_NOTIFY_DONE)
      OnKeptSearchEnded();
    else if (wParam == FINDER_NOTIFY_CAMERA && lParam != 0)
      OnKeptCameraFound(reinterpret_cast<const void*>(lParam));
    *result = 0;
    return true;
  }
  if (message != WM_FINDER_NOTIFY) return CDialog::OnMessage(message, wParam, lParam, result);
  *result = OnFinderNotify(wParam, lParam);
  return true;
}

bool CDlgSearch::eventFilter(QObject* watched, QEvent* event) {
  if (m_cameraList == nullptr || watched != m_cameraList->viewport())
    return CDialog::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonDblClick) {
    OnListDblClk();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (m_cameraList->itemAt(press->position().toPoint()) == nullptr) {
      // Returning true keeps the press from the view, which would clear the selection; the focus
      // it would have taken is set by hand.
      m_cameraList->setFocus(Qt::MouseFocusReason);
      return true;
    }
  }
  return CDialog::eventFilter(watched, event);
}

void CDlgSearch::OnRescan() {
  CWaitCursor wait;
  // A keeping search that ended later would merge its finds into the fresh list and replace the
  // new m_finder.
  AbandonKeptSearch();
  // The rows go before their search does, as their indexes mean nothing without it.
  if (m_cameraList != nullptr) m_cameraList->clear();
  m_sightings.clear();
  if (m_finder != nullptr) {
    PelqDestroySearch(m_finder);
    m_finder = nullptr;
  }
  m_finder = PelqCreateSearch(0);
  if (m_finder == nullptr) return;  // no search, so no end of one: Rescan stays usable
  // Given before the start, since finds and the end of the search are known only through messages
  // to this window.
  PelqSetNotifyWindow(m_finder, m_finderWindow.Window(), WM_FINDER_NOTIFY);
  if (PelqStartSearch(m_finder, 1) != 0) {
    // A search that never started would never end and leave Rescan off for good.
    PelqDestroySearch(m_finder);
    m_finder = nullptr;
    return;
  }
  // Stays off until OnSearchEnded. SearchKeepingRows also reads this button to learn that a rescan
  // is still under way.
  EnableDlgItem(res::search::kRescanButton, false);
}

intptr_t CDlgSearch::OnFinderNotify(uintptr_t wParam, intptr_t lParam) {
  if (wParam == FINDER_NOTIFY_DONE)
    OnSearchEnded();
  else if (wParam == FINDER_NOTIFY_CAMERA && lParam != 0)
    OnCameraFound(reinterpret_cast<const void*>(lParam));
  return 0;
}

void CDlgSearch::OnSearchEnded() {
  RecordSightings();
  if (m_onSearchEnded && m_cameraList != nullptr) {
    discovery::SearchRows rows;
    for (int i = 0; i < m_cameraList->topLevelItemCount(); ++i)
      rows.found.push_back(m_cameraList->topLevelItem(i));
    // The rows passed are the list's own items, which the next rescan deletes, so the receiver
    // must not hold them beyond it.
    m_onSearchEnded(rows);
  }
  if (m_cameraList != nullptr && m_cameraList->topLevelItemCount() == 0)
    AppMessageBox(QStringLiteral("Camera not found!"), MB_OK);
  // A widget still grabbing the mouse would go on taking the clicks meant for the button enabled
  // below.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  EnableDlgItem(res::search::kRescanButton, true);
}

void CDlgSearch::OnCameraFound(const void* record) {
  const discovery::RecordBytes bytes = discovery::RecordFrom(record);
  // A record refused here leaves neither a row nor a sighting.
  if (!discovery::IsAcceptedCamera(bytes) || m_cameraList == nullptr) return;
  const discovery::CameraFields camera = discovery::ReadCameraRecord(bytes);
  auto* row = new QTreeWidgetItem;
  // The library tells cameras on one device apart by the port beside the MAC, so it
  // gets the MAC inside the delivered record, not a copy.
  FillRow(row, camera, PelqGetCameraIndex(m_finder, bytes.data() + PELQ_OFFSET_MAC));
  m_cameraList->addTopLevelItem(row);
  NoteSighting(camera);
}

// Serves new rows and rows found again by a keeping search, which is why it also resets the missed
// mark. The index must come from the search that is, or has just become, m_finder.
void CDlgSearch::FillRow(QTreeWidgetItem* row, const discovery::CameraFields& camera,
                         int32_t index) {
  row->setText(kColumnName, camera.cameraName);
  row->setText(kColumnIp, camera.ipAddress);
  row->setText(kColumnModel, camera.modelName);
  row->setText(kColumnMac, camera.macText);
  row->setData(0, Qt::UserRole, index);
  row->setData(0, kRowKeyRole, KeyOf(camera));
  row->setData(0, kMissedRole, false);
}

QString CDlgSearch::RowKey(const QTreeWidgetItem* row) {
  return row->data(0, kRowKeyRole).toString();
}

void CDlgSearch::NoteSighting(const discovery::CameraFields& camera) {
  // The inventory writes a MAC with colons between its octets.
  QStringList octets;
  // Takes two digits at a time, so "0011AABBCCDD" becomes "00:11:AA:BB:CC:DD". The bound i + 1
  // leaves out a lone last digit.
  for (qsizetype i = 0; i + 1 < camera.macText.size(); i += 2) octets << camera.macText.mid(i, 2);
  m_sightings.push_back(inventory::Sighting{camera.cameraName, octets.join(QLatin1Char(':')),
                                            camera.ipAddress, camera.httpPort, camera.modelName,
                                            camera.firmwareVersion});
}

void CDlgSearch::RecordSightings() {
  if (m_sightings.empty()) return;
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  // The inventory is an extra: a store that cannot be written costs the search nothing.
  const inventory::Error error =
      inventory::UpdateInventory([this, &now](inventory::Inventory& known, bool* changed) {
        // A sighting that the inventory refuses does not stop the others, and *changed is set once
        // one has been taken.
        for (const inventory::Sighting& seen : m_sightings)
          if (known.Upsert(seen, now).ok()) *changed = true;
        return inventory::Error{};
      });
  if (!error.ok())
    std::fprintf(stderr, "sonvelle: the cameras found were not recorded: %s\n",
                 error.text.toLocal8Bit().constData());
  // Emptied after a failed write too, so old sightings are not recorded with a later search's
  // time.
  m_sightings.clear();
}

// Starts a second search beside m_finder, so that the rows and their indexes stay usable until it
// ends. Returns false when it could not start, or when a keeping search, a login or a rescan is
// running or the page is hidden.
bool CDlgSearch::SearchKeepingRows() {
  if (m_keptSearch != nullptr || m_loginRunning || isHidden() || m_cameraList == nullptr ||
      !IsDlgItemEnabled(res::search::kRescanButton))
    return false;
  m_keptFound.clear();
  m_keptSearch = PelqCreateSearch(0);
  if (m_keptSearch == nullptr) return false;
  PelqSetNotifyWindow(m_keptSearch, m_finderWindow.Window(), WM_FINDER_KEPT_NOTIFY);
  if (PelqStartSearch(m_keptSearch, 1) != 0) {
    AbandonKeptSearch();
    return false;
  }
  return true;
}

void CDlgSearch::OnKeptCameraFound(const void* record) {
  const discovery::RecordBytes bytes = discovery::RecordFrom(record);
  if (m_keptSearch == nullptr || !discovery::IsAcceptedCamera(bytes)) return;
  // This index belongs to m_keptSearch, so it waits here and reaches a row only once that search
  // has become m_finder.
  m_keptFound.emplace_back(discovery::ReadCameraRecord(bytes),
                           PelqGetCameraIndex(m_keptSearch, bytes.data() + PELQ_OFFSET_MAC));
}

void CDlgSearch::OnKeptSearchEnded() {
  // After AbandonKeptSearch there is nothing to merge, and an end notice changes nothing.
  if (m_keptSearch == nullptr || m_cameraList == nullptr) return;
  // The rows' indexes are the new search's from here on, so the old one can go.
  if (m_finder != nullptr) PelqDestroySearch(m_finder);
  m_finder = m_keptSearch;
  // The handle now belongs to m_finder alone; left here as well, it would be destroyed twice.
  m_keptSearch = nullptr;
  // Covers only the rows present before the merge; rows added below lie past its end and cannot be
  // marked missed. With rows A and B and finds B and C, B is refilled, C is added and A is marked
  // missed.
  std::vector<bool> seen(static_cast<size_t>(m_cameraList->topLevelItemCount()), false);
  discovery::SearchRows rows;
  rows.kept = true;
  for (const auto& [camera, index] : m_keptFound) {
    const QString key = KeyOf(camera);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < static_cast<int>(seen.size()) && row == nullptr; ++i)
      if (RowKey(m_cameraList->topLevelItem(i)) == key) {
        row = m_cameraList->topLevelItem(i);
        seen[static_cast<size_t>(i)] = true;
      }
    if (row == nullptr) {
      row = new QTreeWidgetItem;
      m_cameraList->addTopLevelItem(row);
    }
    FillRow(row, camera, index);
    rows.found.push_back(row);
    NoteSighting(camera);
  }
  m_keptFound.clear();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i]) continue;
    QTreeWidgetItem* row = m_cameraList->topLevelItem(static_cast<int>(i));
    // The old index died with its search. The missed mark makes ChosenWereMissed turn the row away
    // before -1 could reach the finder library.
    row->setData(0, Qt::UserRole, -1);
    row->setData(0, kMissedRole, true);
    rows.missed.push_back(row);
  }
  RecordSightings();
  if (m_onSearchEnded) m_onSearchEnded(rows);
}

// Leaves the rows and m_finder alone; with no keeping search it only empties the finds.
void CDlgSearch::AbandonKeptSearch() {
  if (m_keptSearch != nullptr) PelqDestroySearch(m_keptSearch);
  m_keptSearch = nullptr;
  m_keptFound.clear();
}

// One missed row turns down the whole choice, even beside rows that were found.
bool CDlgSearch::ChosenWereMissed(const QList<QTreeWidgetItem*>& chosen) {
  for (const QTreeWidgetItem* row : chosen) {
    if (!row->data(0, kMissedRole).toBool()) continue;
    // The camera's name stays out: a message box would take markup in it for its own.
    AppMessageBox(QStringLiteral("A chosen camera was not found by the last search: choose it "
                                 "again once a search finds it."),
                  MB_OK | MB_ICONINFORMATION);
    return true;
  }
  return false;
}

void CDlgSearch::OnNext() {
  if (m_cameraList == nullptr) return;
  QList<QTreeWidgetItem*> selected;
  for (int i = 0; i < m_cameraList->topLevelItemCount(); ++i)
    if (m_cameraList->topLevelItem(i)->isSelected()) selected.append(m_cameraList->topLevelItem(i));
  // Comes before the keeping search is abandoned, so that after a refused choice that search can
  // still find the camera.
  if (ChosenWereMissed(selected)) return;
  // The login works with this search's indexes: a keeping search must not replace it meanwhile.
  AbandonKeptSearch();
  // From here one selected row is logged in below, two or more go to OnNextMany, and none ends the
  // call.
  if (selected.size() >= 2) {
    OnNextMany(selected);
    return;
  }
  QTreeWidgetItem* chosen = nullptr;
  for (int i = 0; i < m_cameraList->topLevelItemCount() && chosen == nullptr; ++i) {
    if (m_cameraList->topLevelItem(i)->isSelected()) chosen = m_cameraList->topLevelItem(i);
  }
  if (chosen == nullptr) return;
  const int32_t cameraIndex = chosen->data(0, Qt::UserRole).toInt();

  CDlgLogin login;
  login.m_finder = m_finder;
  login.m_cameraIndex = cameraIndex;
  // Makes SearchKeepingRows refuse while the dialog is open, since the end of a keeping search
  // destroys the m_finder that the login holds.
  m_loginRunning = true;
  const int ended = login.DoModal();
  m_loginRunning = false;
  if (ended != IDOK) return;

  std::array<uint8_t, PELQ_RECORD_SIZE> record{};
  uint32_t size = PELQ_RECORD_SIZE;
  // Without the record there is nothing true to hand the main window; stay on the page.
  if (PelqGetCameraInfoL(m_finder, cameraIndex, record.data(), &size) != 0) return;
  const discovery::CameraFields camera =
      discovery::ReadCameraRecord(discovery::RecordFrom(record.data()));
  // Set before the post, so that the parent finds them filled when it handles WM_PAGE_DONE.
  m_ipAddress = camera.ipAddress;
  m_httpPort = camera.httpPort;
  m_modelName = camera.modelName;
  m_firmwareVersion = camera.firmwareVersion;
  PostToParent(WM_PAGE_DONE, 0, 0);
  hide();
}

void CDlgSearch::OnNextMany(const QList<QTreeWidgetItem*>& chosen) {
  CDlgLogin login;
  login.m_finder = m_finder;
  for (QTreeWidgetItem* row : chosen)
    login.m_cameraIndexes.push_back(row->data(0, Qt::UserRole).toInt());
  // Needs at least one index; OnNext comes here only with two or more rows.
  login.m_cameraIndex = login.m_cameraIndexes.front();
  m_loginRunning = true;
  const int ended = login.DoModal();
  m_loginRunning = false;
  if (ended != IDOK) return;

  // Every chosen camera goes over, its login still to be checked by the page.
  m_chosenCameras.clear();
  // Entry i of m_chosenIndexes and entry i of m_chosenCameras are the same camera. One whose
  // record cannot be read is left out of both: of three chosen with one unreadable, two go over.
  m_chosenIndexes.clear();
  for (int32_t index : login.m_cameraIndexes) {
    std::array<uint8_t, PELQ_RECORD_SIZE> record{};
    uint32_t size = PELQ_RECORD_SIZE;
    if (PelqGetCameraInfoL(m_finder, index, record.data(), &size) != 0) continue;
    m_chosenCameras.push_back(discovery::ReadCameraRecord(discovery::RecordFrom(record.data())));
    m_chosenIndexes.push_back(index);
  }
  // With no record read there is nothing to hand over, so the page stays open.
  if (m_chosenCameras.empty()) return;
  PostToParent(WM_PAGE_DONE, kManyChosen, 0);
  hide();
}

void CDlgSearch::OnListDblClk() { OnNext(); }

// The parent tells the outcomes apart by the parameters: 0 and 0 for one camera, kManyChosen and 0
// for several, 0 and 1 for leaving.
void CDlgSearch::OnExit() { PostToParent(WM_PAGE_DONE, 0, 1); }

void CDlgSearch::PostToParent(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Without a parent that is a CDialog, nothing is posted.
  if (auto* parent = qobject_cast<CDialog*>(parentWidget()))
    parent->PostMessage(message, wParam, lParam);
}
