// SPDX-License-Identifier: MIT
#pragma once
// The main window's slot labels and note stay shown on both pages, above the
// search page in the Z order. While the page lies under them they are left
// undrawn, so that they do not write over the camera list.
#include <QObject>
#include <QPointer>

class QWidget;

class LabelsOverPage : public QObject {
 public:
  // Watches the window's own labels; owned by the window.
  LabelsOverPage(QWidget* window, QWidget* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_page;
};
