// SPDX-License-Identifier: MIT
#include "app/WrapRow.h"

#include <QWidget>
#include <algorithm>

// Fills lines from left to right and starts a new one when the next item's preferred width no
// longer fits. Arrange serves both questions: heightForWidth runs it without placing anything,
// setGeometry runs it to move the items, so height and placement follow the same rules. The row
// owns its layout items and deletes them here.
WrapRow::~WrapRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapRow::AddGap() { m_gapAt = count(); }

void WrapRow::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* WrapRow::itemAt(int index) const {
  return index >= 0 && index < count() ? m_items[index] : nullptr;
}

QLayoutItem* WrapRow::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  // Keeps the gap before the same item; if that item itself is taken, its successor inherits the
  // gap.
  if (m_gapAt > index) --m_gapAt;
  return m_items.takeAt(index);
}

QSize WrapRow::minimumSize() const {
  // As narrow as its widest item: everything else wraps.
  QSize least;
  for (const QLayoutItem* item : m_items) least = least.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapRow::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    width += item->sizeHint().width() + spacing();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int WrapRow::Arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = std::max(0, spacing());
  // Lines of item indexes, filled left to right.
  QList<QList<int>> lines(1);
  int used = 0;
  for (int i = 0; i < count(); ++i) {
    const int w = m_items[i]->sizeHint().width();
    // With width 100, gap 6 and items of 40, 40 and 30, the third would need 122 and wraps. An
    // empty line takes an item of whatever width.
    if (!lines.last().isEmpty() && used + gap + w > area.width()) {
      lines.append(QList<int>());
      used = 0;
    }
    used += (lines.last().isEmpty() ? 0 : gap) + w;
    lines.last().append(i);
  }
  int y = area.top();
  for (const QList<int>& line : lines) {
    int height = 0;
    int right = 0;  // the width of the line's items after the gap
    for (int i : line) {
      height = std::max(height, m_items[i]->sizeHint().height());
      if (m_gapAt >= 0 && i >= m_gapAt) right += m_items[i]->sizeHint().width() + (right ? gap : 0);
    }
    int x = area.left();
    for (int i : line) {
      const QSize size = m_items[i]->sizeHint();
      // right() is the last pixel inside, hence the 1: in an area from 0 to 99, a right part of 30
      // starts at 70. The max stops it from sliding over the items on its left.
      if (i == m_gapAt && i != line.first()) x = std::max(x, area.right() + 1 - right);
      if (place)
        m_items[i]->setGeometry(
            QRect(QPoint(x, y), QSize(std::min(size.width(), area.width()), size.height())));
      x += size.width() + gap;
    }
    y += height + gap;
  }
  // The loop added a gap below the last line too.
  return y - gap - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
