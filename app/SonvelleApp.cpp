// SPDX-License-Identifier: MIT
#include "app/SonvelleApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>

#include "app/SonvelleDlg.h"
#include "platform/ui/DialogSeam.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

// Tries one UDP socket, then runs the main window to its end inside InitInstance. The templates
// are registered before anything else because dialogs are created from them by number. Every path
// returns false, as no work remains once the window has closed.
bool SocketsAvailable() {
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

bool CSonvelleApp::InitInstance() {
  platform::ui::SetDialogTemplates(res::DialogTemplates());
  QApplication::setWindowIcon(res::AppIcon());
  if (!SocketsAvailable()) {
    platform::ui::AppMessageBox(res::LoadString(res::kSocketsFailedString));
    return false;
  }
  CSonvelleDlg dlg;
  platform::ui::SetMainWindow(&dlg);
  dlg.DoModal();
  // dlg is destroyed on return, so the registered pointer must be cleared first.
  platform::ui::SetMainWindow(nullptr);
  return false;
}
