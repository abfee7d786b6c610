// SPDX-License-Identifier: MIT
#pragma once
// CDlgTargets: edits the user's search targets, the addresses and ranges every search
// also probes by unicast. OK applies what was added and removed to the list in the settings
// store, in one transaction, so a change another program made meanwhile is kept.
#include <QStringList>

#include "platform/ui/Dialog.h"

class QTreeWidget;

class CDlgTargets : public platform::ui::CDialog {
 public:
  CDlgTargets();

  QStringList m_targets;  // as read from the store, then as edited

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;

 private:
  void OnAdd();
  // Adds what the edit holds; false when that was refused (the user was told why).
  bool AddTyped();
  void OnRemove();
  void OnTargetsOk();
  void FillList(const QString& selected);

  QTreeWidget* m_targetList = nullptr;
  QStringList m_loaded;  // as read from the store when the dialog opened
};
