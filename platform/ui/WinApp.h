// SPDX-License-Identifier: MIT
#pragma once
// The application object: makes the toolkit's application, names it after
// the executable, and runs InitInstance (which runs the main window modally).
#include <QString>

class QWidget;

namespace platform::ui {

class CWinApp {
 public:
  CWinApp() = default;
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Returns the process exit status; 0 after InitInstance, whatever it answered.
  int Run(int argc, char** argv);

 protected:
  virtual bool InitInstance() = 0;
};

// The executable's file name without its extension.
QString AppTitleFromPath(const QString& argv0);
// Captions message boxes that have none of their own.
QString AppTitle();

// The owner of modal dialogs and message boxes that name none.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

}  // namespace platform::ui
