// SPDX-License-Identifier: MIT
#include "app/SlotFileClearing.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "app/SlotTable.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"

namespace {

// The ids come in the order of kSlotTable, which starts at slot 1 and has no gaps. The other
// constructor depends on this, as it numbers slots by position.
std::vector<int> PanelPathEdits() {
  std::vector<int> ids;
  for (const SlotControls& row : kSlotTable) ids.push_back(row.pathEdit);
  return ids;
}

}  // namespace

SlotFileClearing::SlotFileClearing(platform::ui::CDialog* window,
                                   std::function<void(int slot)> clear,
                                   std::function<void(int slot)> prepare)
    : SlotFileClearing(window, PanelPathEdits(), std::move(clear), std::move(prepare)) {}

SlotFileClearing::SlotFileClearing(platform::ui::CDialog* window, const std::vector<int>& pathEdits,
                                   std::function<void(int slot)> clear,
                                   std::function<void(int slot)> prepare)
    : QObject(window), m_clear(std::move(clear)), m_prepare(std::move(prepare)) {
  for (size_t i = 0; i < pathEdits.size(); ++i) {
    // A null field is skipped without shifting the rest, because the slot comes from the index: if
    // pathEdits[1] is not there, pathEdits[2] is still slot 3.
    if (auto* field = window->Item<QLineEdit>(pathEdits[i])) {
      m_slotOfField[field] = static_cast<int>(i) + 1;
      field->installEventFilter(this);
    }
  }
}

bool SlotFileClearing::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ContextMenu) return false;
  // A field on its way out is no longer a line edit; qobject_cast says so.
  auto* field = qobject_cast<QLineEdit*>(watched);
  const auto found = m_slotOfField.find(watched);
  if (field == nullptr || found == m_slotOfField.end()) return false;
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The Delete key of the number pad carries KeypadModifier; with that bit removed it counts as
    // a plain Delete. Shift+Delete and other combinations stay with the field.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_Delete || mods != Qt::NoModifier) return false;
    // Delete in an empty field is swallowed too, but there is nothing to clear, so the callback is
    // not called.
    if (!field->text().isEmpty()) m_clear(found->second);
    return true;
  }
  // Returning true after this keeps the field from opening its own menu as well.
  ShowMenu(field, found->second, static_cast<QContextMenuEvent*>(event)->globalPos());
  return true;
}

void SlotFileClearing::ShowMenu(QLineEdit* field, int slot, const QPoint& globalPos) {
  QMenu* menu = field->createStandardContextMenu();
  // The caller owns a standard context menu, and popup returns while it is still open, so the menu
  // has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  QAction* clear = menu->addAction(QStringLiteral("Clear file"));
  clear->setObjectName(QString::number(res::kClearFileMenuItem));
  clear->setEnabled(!field->text().isEmpty());
  // The slot is captured by value because the action fires after ShowMenu has returned.
  connect(clear, &QAction::triggered, this, [this, slot] { m_clear(slot); });
  // Without a prepare callback, the default of the first constructor, the menu has no such entry.
  if (m_prepare) {
    QAction* prepare = menu->addAction(QStringLiteral("Prepare sound file..."));
    prepare->setObjectName(QString::number(res::kPrepareFileMenuItem));
    // Queued: the file dialog and the progress box come after the menu has gone.
    connect(
        prepare, &QAction::triggered, this, [this, slot] { m_prepare(slot); },
        Qt::QueuedConnection);
  }
  menu->popup(globalPos);
}
