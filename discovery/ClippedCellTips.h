// SPDX-License-Identifier: MIT
#pragma once
// A list cell whose text does not fit its column shows the whole text as a
// tooltip, followed by the cell's own tooltip when it has one. Whether it fits is
// decided when the pointer rests on it, since the user can resize and reorder the columns.
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QModelIndex;

namespace discovery {

class ClippedCellTips : public QObject {
 public:
  // Watches the view's viewport; owned by the view.
  explicit ClippedCellTips(QAbstractItemView* view);

  // Whether the cell's text is cut short at the column's present width.
  bool IsClipped(const QModelIndex& index) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QAbstractItemView> m_view;
};

}  // namespace discovery
