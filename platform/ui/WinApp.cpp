// SPDX-License-Identifier: MIT
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace platform::ui {
namespace {

// Starts the application and holds the title and main window that dialogs fall back on. The window
// is kept in a QPointer, so MainWindow() gives null once it is destroyed.
QPointer<QWidget>& MainWindowSlot() {
  static QPointer<QWidget> window;
  return window;
}

}  // namespace

int CWinApp::Run(int argc, char** argv) {
  QApplication app(argc, argv);
  // Modal runs end the program, not the last closed window.
  QApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::setApplicationName(
      AppTitleFromPath(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString()));
  InitInstance();
  SetMainWindow(nullptr);
  return 0;
}

QString AppTitleFromPath(const QString& argv0) {
  const QString name = QFileInfo(argv0).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the last extension goes: "tool.v2.exe" becomes "tool.v2". A leading dot is at index 0, so
  // ".tool" stays whole.
  return dot > 0 ? name.left(dot) : name;
}

QString AppTitle() {
  const QString name = QCoreApplication::applicationName();
  // The name Run set wins; the executable's path is used only when that is empty.
  if (!name.isEmpty()) return name;
  return AppTitleFromPath(QCoreApplication::applicationFilePath());
}

void SetMainWindow(QWidget* window) { MainWindowSlot() = window; }

QWidget* MainWindow() { return MainWindowSlot().data(); }

}  // namespace platform::ui
