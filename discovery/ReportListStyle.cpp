// SPDX-License-Identifier: MIT
#include "discovery/ReportListStyle.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace discovery {
namespace {

// Gives a tree widget the look and behaviour of a report list. The delegate lets the base class
// paint a cell and then draws lines over its edges, so the pieces drawn by neighbouring cells join
// into a grid and a frame around the selected row, in whatever order the columns stand.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    const QRect r = option.rect;
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (option.state & QStyle::State_Selected) {
      painter->setPen(option.palette.color(QPalette::Highlight).darker(140));
      painter->drawLine(r.topLeft(), r.topRight());
      // One pixel above the grid line, which stays visible: with the cell's bottom at 19, the
      // frame is at 18.
      painter->drawLine(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1));
    }
    painter->restore();
  }
};

}  // namespace

void ApplyReportListStyle(QTreeWidget* list) {
  // The view does not take ownership of a delegate, so the list is made its parent.
  list->setItemDelegate(new GridLineDelegate(list));
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->header()->setSectionsMovable(true);
  // A tree view keeps its first column in place unless this is set.
  list->header()->setFirstSectionMovable(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace discovery
