// SPDX-License-Identifier: MIT
#include "discovery/DlgTargets.h"

#include <QTreeWidget>

#include "discovery/SearchTargetList.h"
#include "discovery/SearchTargetStore.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"

using namespace platform::ui;

// Edits a working copy of the stored search targets and writes back only the difference. Opening
// the dialog loads the store into m_targets and keeps a snapshot in m_loaded; Add and Remove
// change m_targets alone and refill the list from it. OK takes in what is still typed, then
// replays the removals and additions on the store's current list in one transaction. The dialog
// closes with IDOK only when that returned 0 and no addition was refused.
CDlgTargets::CDlgTargets() : CDialog(res::kTargetsTemplate) {}

bool CDlgTargets::OnInitDialog() {
  CDialog::OnInitDialog();
  m_targetList = Item<QTreeWidget>(res::kTargetsList);
  if (m_targetList != nullptr) {
    m_targetList->setColumnCount(1);
    m_targetList->setHeaderLabels({QStringLiteral("Address or range")});
    m_targetList->setColumnWidth(0, 200);
  }
  const long rc = discovery::LoadSearchTargets(&m_targets);
  m_loaded = m_targets;
  if (rc != 0) {
    // Nothing could be saved over a store that cannot be read: leave only Cancel.
    AppMessageBox(QStringLiteral("The search targets could not be read: %1.")
                      .arg(discovery::StoreErrorText(rc)));
    for (const int id : {IDOK, res::kTargetsAdd, res::kTargetsRemove}) EnableDlgItem(id, false);
  }
  FillList(QString());
  return true;
}

bool CDlgTargets::OnCommand(int id) {
  switch (id) {
    case IDOK: OnTargetsOk(); return true;
    case res::kTargetsAdd: OnAdd(); return true;
    case res::kTargetsRemove: OnRemove(); return true;
    default: return CDialog::OnCommand(id);
  }
}

void CDlgTargets::OnAdd() {
  if (IsDlgItemEnabled(res::kTargetsAdd)) AddTyped();
}

// Blank text counts as success, so OK works with an empty edit. A target already listed takes the
// default path: the edit is cleared and the existing row selected. Refused text stays in the edit
// to be corrected.
bool CDlgTargets::AddTyped() {
  const QString text = GetDlgItemText(res::kTargetsEdit).trimmed();
  if (text.isEmpty()) return true;
  QString canonical, why;
  switch (discovery::AddTarget(&m_targets, text, &canonical, &why)) {
    case discovery::TargetEdit::kInvalid:
      AppMessageBox(QStringLiteral("\"%1\" is not a search target: %2.").arg(text, why));
      return false;
    case discovery::TargetEdit::kTooMany:
      AppMessageBox(QStringLiteral("%1 was not added: %2.").arg(canonical, why));
      return false;
    default: break;
  }
  SetDlgItemText(res::kTargetsEdit, QString());
  FillList(canonical);
  return true;
}

void CDlgTargets::OnRemove() {
  // An item can be current without being selected, so both are tested before a row is removed.
  if (m_targetList == nullptr || m_targetList->currentItem() == nullptr ||
      !m_targetList->currentItem()->isSelected())
    return;
  m_targets.removeOne(m_targetList->currentItem()->text(0));
  FillList(QString());
}

void CDlgTargets::OnTargetsOk() {
  if (!IsDlgItemEnabled(IDOK)) return;
  // What is still typed counts as added: Enter in the edit reaches OK.
  if (!AddTyped()) return;
  // The user's edits, not the whole list shown, go to the store: an entry added or removed
  // by another program since the dialog opened stays as that program left it.
  QString refused;
  const long rc = discovery::EditSearchTargets([&](QStringList* list) {
    bool changed = false;
    QString canonical, why;
    // Removals go first, so the room they free counts when AddTarget checks the limit. With A and
    // B loaded, B and C edited, and D added elsewhere meanwhile, the store ends with B, C and D.
    for (const QString& target : m_loaded)
      if (!m_targets.contains(target) && discovery::RemoveTarget(list, target, &canonical, &why) ==
                                             discovery::TargetEdit::kRemoved)
        changed = true;
    for (const QString& target : m_targets) {
      if (m_loaded.contains(target)) continue;
      switch (discovery::AddTarget(list, target, &canonical, &why)) {
        case discovery::TargetEdit::kAdded: changed = true; break;
        case discovery::TargetEdit::kTooMany:
        case discovery::TargetEdit::kInvalid:
          refused = QStringLiteral("%1: %2").arg(canonical, why);
          // Returning false drops the whole edit, including removals already made on this copy of
          // the list. EditSearchTargets still returns 0 then, so refused is tested separately
          // below.
          return false;
        default: break;
      }
    }
    return changed;
  });
  if (rc == 0 && !refused.isEmpty()) {
    AppMessageBox(QStringLiteral("The search targets were not saved: %1.").arg(refused));
    return;
  }
  if (rc != 0) {
    AppMessageBox(QStringLiteral("The search targets could not be saved: %1.")
                      .arg(discovery::StoreErrorText(rc)));
    return;
  }
  EndDialog(IDOK);
}

// clear() deletes the old rows, so no item pointer may be kept across a call.
void CDlgTargets::FillList(const QString& selected) {
  if (m_targetList == nullptr) return;
  m_targetList->clear();
  for (const QString& target : m_targets) {
    auto* row = new QTreeWidgetItem(QStringList{target});
    m_targetList->addTopLevelItem(row);
    if (target == selected) m_targetList->setCurrentItem(row);
  }
}
