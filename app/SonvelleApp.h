// SPDX-License-Identifier: MIT
#pragma once
// CSonvelleApp: checks that sockets can be used, then runs the main window
// modally; when it ends, the program ends.
#include "platform/ui/WinApp.h"

class CSonvelleApp : public platform::ui::CWinApp {
 protected:
  bool InitInstance() override;
};

// Whether this process can open a socket at all.
bool SocketsAvailable();
