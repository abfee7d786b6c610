#pragma once
// The main window under test: a private registry file and discovery port,
// scripted message boxes and file dialogs, and helpers to choose a camera,
// make music files and watch modal dialogs while they run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/SonvelleDlg.h"
#include "discovery/DlgSearch.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WinApp.h"
#include "res/ResourceIds.h"
#include "tests/ui/QtAppEnvironment.h"

namespace testapp {

using namespace platform::ui;
using namespace res::mainwindow;
using testui::WaitUntil;

// Calls look(widget) for every modal widget that comes up, every 10 ms, until stopped.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> look) : m_look(std::move(look)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) m_look(w);
    });
    m_timer.start();
  }

 private:
  std::function<void(QWidget*)> m_look;
  QTimer m_timer;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the search page hands over after a login, then WM_PAGE_DONE with lParam 0.
  void ChooseCamera(const QString& ip, int port, const QString& model, const QString& firmware);
  // A file of the given bytes in a private folder.
  QString MakeFile(const QString& name, const QByteArray& bytes);
  // Puts path into a slot through "+" and the scripted file dialog.
  void ChooseSlotFile(int slot, const QString& path);
  void Click(int id);
  // Message texts, leaving out the search page's own "Camera not found!".
  QStringList Messages() const;
  bool PanelShown() const;

  QTemporaryDir m_dir;
  std::unique_ptr<ScriptedDialogs> m_script;
  std::unique_ptr<CSonvelleDlg> m_dlg;
};

}  // namespace testapp
