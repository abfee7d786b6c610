// SPDX-License-Identifier: MIT
#include "discovery/ClippedCellTips.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace discovery {

// Answers the tooltip events of a view's viewport. The cell under the pointer is looked up, the
// width its delegate asks for is compared with the width it has at that moment, and the full text
// is shown only when it does not fit.
ClippedCellTips::ClippedCellTips(QAbstractItemView* view) : QObject(view), m_view(view) {
  view->viewport()->installEventFilter(this);
}

bool ClippedCellTips::IsClipped(const QModelIndex& index) const {
  if (!m_view || !index.isValid()) return false;
  QAbstractItemDelegate* delegate = m_view->itemDelegateForIndex(index);
  if (delegate == nullptr) return false;
  QStyleOptionViewItem option;
  option.initFrom(m_view);
  option.font = m_view->font();
  // The delegate's own measure: text, margins and any icon, as it paints them.
  const int needed = delegate->sizeHint(option, index).width();
  // A cell that needs 150 pixels in a column of 120 is clipped; one that needs exactly 120 is not.
  return needed > m_view->visualRect(index).width();
}

bool ClippedCellTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !m_view || watched != m_view->viewport()) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = m_view->indexAt(help->pos());
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty() || !IsClipped(index)) {
    // Empty space lands here too, since an invalid index gives empty text. Hiding removes a tip
    // left over from another cell.
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(help->globalPos(), text, m_view->viewport(), m_view->visualRect(index));
  return true;
}

}  // namespace discovery
