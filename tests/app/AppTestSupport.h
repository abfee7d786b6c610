// SPDX-License-Identifier: MIT
#pragma once
// The main window under test: a private registry file and discovery port,
// strictly scripted message boxes and file dialogs, and helpers to choose a camera,
// make music files and watch modal dialogs while they run.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/SonvelleDlg.h"
#include "discovery/DlgSearch.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

namespace testapp {

using namespace platform::ui;
using namespace res::mainwindow;
using sonvelle::test::ModalWatcher;
using sonvelle::test::StrictDialogs;
using sonvelle::test::WaitUntil;

// What the empty search of the window's own page may say at any time.
inline const QString kCameraNotFound = QStringLiteral("Camera not found!");

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the search page hands over after a login, then WM_PAGE_DONE with lParam 0; returns
  // once the panel shows and the music list asked for after the login has been settled.
  void ChooseCamera(const QString& ip, int port, const QString& model, const QString& firmware);
  // The same, returning as soon as the panel shows, while that list may still be on its way.
  void ShowPanelFor(const QString& ip, int port, const QString& model, const QString& firmware);
  // A file of the given bytes in a private folder.
  QString MakeFile(const QString& name, const QByteArray& bytes);
  // Puts path into a slot through "+" and the scripted file dialog.
  void ChooseSlotFile(int slot, const QString& path);
  void Click(int id);
  // Message texts, leaving out the search page's own "Camera not found!".
  QStringList Messages() const;
  bool PanelShown() const;

  QTemporaryDir m_dir;
  std::unique_ptr<StrictDialogs> m_script;
  std::unique_ptr<CSonvelleDlg> m_dlg;
};

}  // namespace testapp
