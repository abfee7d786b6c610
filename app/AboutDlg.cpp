// SPDX-License-Identifier: MIT
#include "app/AboutDlg.h"

#include "res/ResourceIds.h"

// Adds nothing to CDialog but the choice of the about template.
CAboutDlg::CAboutDlg() : CDialog(res::kAboutTemplate) {}
