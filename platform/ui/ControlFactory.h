#pragma once
// Widgets for template controls, and the text every control kind shows.
#include <QString>

#include "platform/ui/DialogTemplate.h"

class QWidget;

namespace platform::ui {

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

}  // namespace platform::ui
