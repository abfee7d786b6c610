// SPDX-License-Identifier: MIT
#pragma once
// Short help on the slot panel's buttons, whose captions are only signs.
namespace platform::ui {
class CDialog;
}

void ApplyPanelToolTips(platform::ui::CDialog* window);
