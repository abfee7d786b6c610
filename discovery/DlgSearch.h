// SPDX-License-Identifier: MIT
#pragma once
// CDlgSearch: the search page. Runs a camera search, lists the cameras of the
// accepted vendor and models, and after a successful login keeps the chosen
// camera's address, port, model and firmware for the main window.
#include <QString>
#include <cstdint>

#include "discovery/FinderWindow.h"
#include "finder/PelqFinder.h"
#include "platform/ui/Dialog.h"

class QTreeWidget;

class CDlgSearch : public platform::ui::CDialog {
 public:
  CDlgSearch();
  // Destroys the current search with the page, so nothing of it arrives later.
  ~CDlgSearch() override;

  QString m_ipAddress;
  int32_t m_httpPort = 0;
  QString m_firmwareVersion;
  QString m_modelName;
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
  void OnExit();
  intptr_t OnFinderNotify(uintptr_t wParam, intptr_t lParam);
  void OnSearchEnded();
  void OnCameraFound(const void* record);
  void OnListDblClk();
  void PostToParent(uint32_t message, uintptr_t wParam, intptr_t lParam);

  discovery::FinderWindow m_finderWindow;
};
