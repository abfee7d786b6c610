// SPDX-License-Identifier: MIT
#pragma once
// "Search targets..." in the camera list's context menu, which runs the targets dialog.
class QTreeWidget;

namespace discovery {

void AddSearchTargetsMenu(QTreeWidget* cameraList);

}  // namespace discovery
