// SPDX-License-Identifier: MIT
#pragma once
// Widgets for template controls, and the text every control kind shows.
#include <QString>

#include "platform/ui/DialogTemplate.h"

class QWidget;

namespace platform::ui {

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
// A static text that its box cannot hold at the dialog font takes a smaller
// size of that font; called once the control has its place, and on every text change.
void FitControlText(QWidget* control);

}  // namespace platform::ui
