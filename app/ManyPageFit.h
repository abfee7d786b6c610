// SPDX-License-Identifier: MIT
#pragma once
// While the page for many cameras is shown, the main window is resizable and starts within the
// screen's available area, and the page fills its client area at any size.
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class ManyPageFit : public QObject {
 public:
  // Owned by page; resizes window to hold page where the screen allows, and keeps page
  // filling window. Back's caller gives the window its own size again.
  ManyPageFit(QWidget* window, QWidget* page);

  // frame shrunk to the available area where it is larger, and moved inside it.
  static QRect PlaceWithin(const QRect& available, const QRect& frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_window;
  QPointer<QWidget> m_page;
};
