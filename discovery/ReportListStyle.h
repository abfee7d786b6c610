// SPDX-License-Identifier: MIT
#pragma once
// The look of a report list: grid lines between rows and columns, column headers
// the user can drag to reorder, whole-row selection, and a selected row framed in
// the highlight colour.
class QTreeWidget;

namespace discovery {

void ApplyReportListStyle(QTreeWidget* list);

}  // namespace discovery
