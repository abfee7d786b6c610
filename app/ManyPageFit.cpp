// SPDX-License-Identifier: MIT
#include "app/ManyPageFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Room for the window manager's frame before the window has one of its own to measure.
constexpr int kFrameGuess = 32;
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 240;

}  // namespace

ManyPageFit::ManyPageFit(QWidget* window, QWidget* page)
    : QObject(page), m_window(window), m_page(page) {
  const QSize wanted = page->size();
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), wanted);
  // A frame not yet mapped reports no margins: guess them, so the frame still fits.
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                   frame.right() - client.right(), frame.bottom() - client.bottom());
  if (margins.isNull()) margins = QMargins(0, kFrameGuess, 0, 0);
  const QSize framed = wanted.grownBy(margins);
  const QRect placed = PlaceWithin(available, QRect(frame.topLeft(), framed));
  const QSize size = QRect(placed).marginsRemoved(margins).size();

  // Small enough for any screen, large enough that each control fits in the page's view.
  const QSize least = QSize(kLeastWidth, kLeastHeight).boundedTo(size);
  window->setMinimumSize(least);
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window->resize(size);
  window->move(placed.topLeft());
  page->setGeometry(QRect(QPoint(0, 0), size));
  window->installEventFilter(this);
}

QRect ManyPageFit::PlaceWithin(const QRect& available, const QRect& frame) {
  const QSize size = frame.size().boundedTo(available.size());
  // Where it was when that fits; otherwise pushed back inside from the right and bottom.
  const int x = std::clamp(frame.left(), available.left(), available.right() + 1 - size.width());
  const int y = std::clamp(frame.top(), available.top(), available.bottom() + 1 - size.height());
  return QRect(QPoint(x, y), size);
}

bool ManyPageFit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == m_window && m_page)
    m_page->setGeometry(m_window->rect());
  return false;
}
