// SPDX-License-Identifier: MIT
#pragma once
// CDlgSearch: the search page. Runs a camera search, lists the cameras of the
// accepted vendor and models, and after a successful login keeps the chosen
// camera's address, port, model and firmware for the main window.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "discovery/CameraRecordReader.h"
#include "inventory/Camera.h"

#include "discovery/FinderWindow.h"
#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace discovery {

// The list's rows after a search has ended: those its cameras fill and those it did not find.
struct SearchRows {
  std::vector<QTreeWidgetItem*> found;
  std::vector<QTreeWidgetItem*> missed;
  bool kept = false;  // a search that kept the list; else Rescan's, which emptied it first
};

}  // namespace discovery

class CDlgSearch : public platform::ui::CDialog {
 public:
  CDlgSearch();
  // Destroys the current search with the page, so nothing of it arrives later.
  ~CDlgSearch() override;

  QString m_ipAddress;
  int32_t m_httpPort = 0;
  QString m_firmwareVersion;
  QString m_modelName;
  // Two or more rows chosen: their cameras in list order, handed over with WM_PAGE_DONE
  // wParam kManyChosen, with each one's index in m_finder, whose login the page checks.
  std::vector<discovery::CameraFields> m_chosenCameras;
  std::vector<int32_t> m_chosenIndexes;
  static constexpr uintptr_t kManyChosen = 1;
  PelqHandle m_finder = nullptr;
  QTreeWidget* m_cameraList = nullptr;

  // A search that keeps the list: a camera found again takes its new index and texts, a new one
  // is added, and a row it misses stays, with no index (nothing to log in to until it is found
  // again). Its finder replaces m_finder only once it has ended. False, with nothing started,
  // while another search or a login runs or the page is hidden.
  bool SearchKeepingRows();
  // Hears of each search's end, after the list is filled.
  std::function<void(const discovery::SearchRows& rows)> m_onSearchEnded;
  // A row's camera, as its MAC and port: the same in every search that finds it.
  static QString RowKey(const QTreeWidgetItem* row);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
  // A page is not ended by Enter or Escape; they reach OnNext and OnExit through OnCommand.
  void OnOK() override {}
  void OnCancel() override {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InitCameraList();
  void OnRescan();
  void OnNext();
  void OnNextMany(const QList<QTreeWidgetItem*>& chosen);
  void RecordSightings();
  void OnExit();
  intptr_t OnFinderNotify(uintptr_t wParam, intptr_t lParam);
  void OnSearchEnded();
  void OnCameraFound(const void* record);
  void FillRow(QTreeWidgetItem* row, const discovery::CameraFields& camera, int32_t index);
  void NoteSighting(const discovery::CameraFields& camera);
  void OnKeptCameraFound(const void* record);
  void OnKeptSearchEnded();
  void AbandonKeptSearch();
  bool ChosenWereMissed(const QList<QTreeWidgetItem*>& chosen);
  void OnListDblClk();
  void PostToParent(uint32_t message, uintptr_t wParam, intptr_t lParam);

  discovery::FinderWindow m_finderWindow;
  // The keeping search until it ends, and the cameras it found with their indexes in it.
  PelqHandle m_keptSearch = nullptr;
  std::vector<std::pair<discovery::CameraFields, int32_t>> m_keptFound;
  bool m_loginRunning = false;
  // The current search's cameras, put into the inventory in one update when it ends.
  std::vector<inventory::Sighting> m_sightings;
};
