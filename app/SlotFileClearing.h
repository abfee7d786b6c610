// SPDX-License-Identifier: MIT
#pragma once
// A chosen file can be forgotten again: Delete in a slot's path field, or
// "Clear file" in the field's context menu (after the field's own items), which also offers
// "Prepare sound file..." for the slot.
#include <QObject>
#include <functional>
#include <map>
#include <vector>

class QLineEdit;
class QPoint;

namespace platform::ui {
class CDialog;
}

class SlotFileClearing : public QObject {
 public:
  // Watches the window's five path fields; owned by the window. clear(slot) does the work.
  SlotFileClearing(platform::ui::CDialog* window, std::function<void(int slot)> clear,
                   std::function<void(int slot)> prepare = nullptr);
  // The same for another window's path fields, pathEdits[i] being slot i + 1's.
  SlotFileClearing(platform::ui::CDialog* window, const std::vector<int>& pathEdits,
                   std::function<void(int slot)> clear, std::function<void(int slot)> prepare);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowMenu(QLineEdit* field, int slot, const QPoint& globalPos);

  std::function<void(int slot)> m_clear;
  std::function<void(int slot)> m_prepare;
  std::map<QObject*, int> m_slotOfField;
};
