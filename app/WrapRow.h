// SPDX-License-Identifier: MIT
#pragma once
// A row of buttons that wraps onto more lines when its room is narrower than the row: the page
// for many cameras keeps its buttons in sight on a narrow window instead of past its edge.
#include <QLayout>
#include <QList>

class WrapRow : public QLayout {
 public:
  // Items after the first gap item start on the right: see AddGap.
  WrapRow() = default;
  ~WrapRow() override;

  // Pushes the items that follow to the right end of their line, when they share one.
  void AddGap();

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in rect (when place) and returns the height they take.
  int Arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> m_items;
  int m_gapAt = -1;  // index of the first item on the right; -1 for none
};
