// SPDX-License-Identifier: MIT
#include "app/PanelToolTips.h"

#include <QWidget>

#include "app/SlotTable.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"

namespace {

// %1 is the slot's label ("01" to "05").
const char* const kChooseTip = "Choose an MP3 file for slot %1";
const char* const kUploadTip = "Upload the file of slot %1 to the camera";
// Has no %1, so it is set without arg(), which would warn about a missing place marker.
const char* const kUploadAllTip = "Upload the files of all slots that have one, in slot order";

void SetTip(platform::ui::CDialog* window, int id, const QString& tip) {
  // An id without a control is skipped silently, so the controls must exist before the tips are
  // applied.
  if (QWidget* control = window->GetDlgItem(id)) control->setToolTip(tip);
}

}  // namespace

void ApplyPanelToolTips(platform::ui::CDialog* window) {
  for (const SlotControls& row : kSlotTable) {
    // Width 2, base 10, filled with '0': slot 3 becomes "03", and its tip reads "Choose an MP3
    // file for slot 03".
    const QString label = QStringLiteral("%1").arg(row.slot, 2, 10, QLatin1Char('0'));
    SetTip(window, row.chooseButton, QString::fromUtf8(kChooseTip).arg(label));
    SetTip(window, row.uploadButton, QString::fromUtf8(kUploadTip).arg(label));
  }
  SetTip(window, res::mainwindow::kUploadAllButton, QString::fromUtf8(kUploadAllTip));
}
