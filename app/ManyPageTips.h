// SPDX-License-Identifier: MIT
#pragma once
// Short help on the controls of the page for many cameras, as tooltips and as the accessible
// descriptions that assistive tools read; "+" and "△" are only signs.
namespace platform::ui {
class CDialog;
}

void ApplyManyPageTips(platform::ui::CDialog* page);
