// SPDX-License-Identifier: MIT
#pragma once
// CDlgSearch: the search page. Runs a camera search, lists the cameras of the
// accepted vendor and models, and after a successful login keeps the chosen
// camera's address, port, model and firmware for the main window.
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "discovery/CameraRecordReader.h"
#include "inventory/Camera.h"

#include "discovery/FinderWindow.h"
#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class QTreeWidget;
class QTreeWidgetItem;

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
  void OnListDblClk();
  void PostToParent(uint32_t message, uintptr_t wParam, intptr_t lParam);

  discovery::FinderWindow m_finderWindow;
  // The current search's cameras, put into the inventory in one update when it ends.
  std::vector<inventory::Sighting> m_sightings;
};
