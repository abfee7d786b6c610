// SPDX-License-Identifier: MIT
#include "discovery/SearchTargetsMenu.h"

#include <QAction>
#include <QTreeWidget>

#include "discovery/DlgTargets.h"
#include "res/ResourceIds.h"

namespace discovery {

// Adds an action, owned by the camera list, that runs a fresh targets dialog each time. The
// dialog's result is ignored because it saves by itself on OK.
void AddSearchTargetsMenu(QTreeWidget* cameraList) {
  auto* item = new QAction(QStringLiteral("Search targets..."), cameraList);
  item->setObjectName(QString::number(res::kTargetsMenuItem));
  QObject::connect(item, &QAction::triggered, cameraList, [] {
    CDlgTargets dialog;
    dialog.DoModal();
  });
  cameraList->addAction(item);
  cameraList->setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace discovery
