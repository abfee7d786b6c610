// SPDX-License-Identifier: MIT
#pragma once
// CAboutDlg: the about box on template 100; OK and Escape close it.
#include "platform/ui/Dialog.h"

class CAboutDlg : public platform::ui::CDialog {
 public:
  CAboutDlg();
};
