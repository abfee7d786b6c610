// SPDX-License-Identifier: MIT
#include "app/LabelsOverPage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace {

const char* const kWatchedProperty = "sonvelleLabelOverPage";

// A watched label as assistive tools see it: its text, and invisible while covered.
class CoveredLabelAccessible : public QAccessibleWidget {
 public:
  explicit CoveredLabelAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    const auto* label = static_cast<const QLabel*>(widget());
    if (t == QAccessible::Name && label->accessibleName().isEmpty()) return label->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (LabelsOverPage::Covered(static_cast<const QLabel*>(widget()))) {
      s.invisible = true;
      s.focusable = false;
    }
    return s;
  }
};

QAccessibleInterface* WatchedLabelFactory(const QString& key, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (key != QLatin1String("QLabel") || label == nullptr ||
      !label->property(kWatchedProperty).toBool())
    return nullptr;
  return new CoveredLabelAccessible(label);
}

}  // namespace

LabelsOverPage::LabelsOverPage(QWidget* window) : QObject(window) {
  static const bool installed = [] {
    QAccessible::installFactory(WatchedLabelFactory);
    return true;
  }();
  (void)installed;
  for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    label->setProperty(kWatchedProperty, true);
    // One made before it was watched, as the toolkit does when a tool listens, is replaced.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    if (made && dynamic_cast<CoveredLabelAccessible*>(made) == nullptr)
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    label->installEventFilter(this);
  }
}

bool LabelsOverPage::Covered(const QLabel* label) {
  const QWidget* window = label ? label->parentWidget() : nullptr;
  if (window == nullptr) return false;
  for (const QDialog* page : window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
    if (!page->isWindow() && !page->isHidden() && page->geometry().contains(label->geometry()))
      return true;
  return false;
}

bool LabelsOverPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return false;
  return Covered(qobject_cast<QLabel*>(watched));
}
