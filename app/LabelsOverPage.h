// SPDX-License-Identifier: MIT
#pragma once
// The main window's slot labels and note stay shown on both pages, above the
// search page in the Z order. While a page lies under them they are left
// undrawn, so that they do not write over the camera list; and while a page
// covers them, assistive tools are told they are not showing.
#include <QObject>

class QLabel;
class QWidget;

class LabelsOverPage : public QObject {
 public:
  // Watches the window's own labels; owned by the window.
  explicit LabelsOverPage(QWidget* window);

  // A label wholly over or under one of its window's shown pages: one that reaches past it
  // still shows.
  static bool Covered(const QLabel* label);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
