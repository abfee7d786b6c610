// SPDX-License-Identifier: MIT
#include "app/LabelsOverPage.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

LabelsOverPage::LabelsOverPage(QWidget* window, QWidget* page) : QObject(window), m_page(page) {
  for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    label->installEventFilter(this);
}

bool LabelsOverPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || !m_page || m_page->isHidden()) return false;
  const auto* label = qobject_cast<QLabel*>(watched);
  // Only a label wholly over the page: one that reaches past it still shows.
  return label && m_page->geometry().contains(label->geometry());
}
