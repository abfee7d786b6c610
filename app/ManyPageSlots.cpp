// SPDX-License-Identifier: MIT
// The page's slot files: "+" with the slot panel's admission, asked for every camera's model
// and firmware, and its offer to prepare a refused sound; "Clear file" and "Prepare sound
// file..." in a path field's menu, through the slot panel's own code.
#include <QSet>

#include "app/DlgMany.h"
#include "app/SlotSound.h"
#include "platform/ui/DialogSeam.h"

using namespace platform::ui;

namespace {

const char* const kChooseTitle = "Select the upload music files";
const char* const kChooseFilters[] = {"mp3 file (*.mp3)", "All files(*.*)"};

}  // namespace

AdmissionVerdict CDlgMany::AdmitForAll(const QString& path) const {
  QSet<QString> asked;
  for (const ManyRow& row : m_grid.Rows()) {
    const QString key = row.camera.model + QLatin1Char('\n') + row.camera.firmware;
    if (asked.contains(key)) continue;
    asked.insert(key);
    const AdmissionVerdict verdict = AdmitMusicFile(path, row.camera.model, row.camera.firmware);
    if (verdict.verdict != Admission::Admitted) return verdict;
  }
  return AdmissionVerdict{};
}

void CDlgMany::OnChooseSlotFile(int slot) {
  FileOpenRequest request;
  request.owner = this;
  request.title = QString::fromUtf8(kChooseTitle);
  for (const char* filter : kChooseFilters) request.filters.append(QString::fromUtf8(filter));
  request.defaultSuffix = QStringLiteral("mp3");
  QString path;
  if (!GetOpenFileName(request, &path)) return;
  // The file must suit every chosen camera.
  const AdmissionVerdict verdict = AdmitForAll(path);
  if (verdict.verdict != Admission::Admitted) {
    AppMessageBox(verdict.reason);
    if (slotsound::OfferPreparing(path)) PrepareIntoSlot(slot, path);
    return;
  }
  SetDlgItemText(SlotControlsOf(slot).pathEdit, path);
  EnableControls();
}

void CDlgMany::OnClearSlotFile(int slot) {
  SetDlgItemText(SlotControlsOf(slot).pathEdit, QString());
  EnableControls();
}

void CDlgMany::OnPrepareSlotFile(int slot) {
  if (m_job) return;
  const QString path = slotsound::ChooseSoundToPrepare(this);
  if (!path.isEmpty()) PrepareIntoSlot(slot, path);
}

void CDlgMany::PrepareIntoSlot(int slot, const QString& input) {
  const QString output = slotsound::PrepareForSlot(
      this, input, [this](const QString& path) { return AdmitForAll(path); });
  if (output.isEmpty()) return;
  SetDlgItemText(SlotControlsOf(slot).pathEdit, output);
  EnableControls();
}
