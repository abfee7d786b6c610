// SPDX-License-Identifier: MIT
// A slot's file made from any sound: "Prepare sound file..." in the path field's menu, and the
// offer after "+" refused a file that is no MPEG audio or too large. The result is admitted as
// a file chosen through "+" is. The work is app/SlotSound's, shared with the page for many
// cameras.
#include "app/SlotSound.h"
#include "app/SlotTable.h"
#include "app/SonvelleDlg.h"
#include "music/FileAdmission.h"

void CSonvelleDlg::OnPrepareSlotFile(int slot) {
  if (!SlotRow(slot)) return;
  const QString path = slotsound::ChooseSoundToPrepare(this);
  if (!path.isEmpty()) PrepareIntoSlot(slot, path);
}

void CSonvelleDlg::OfferPreparing(int slot) {
  const QString refused = m_refusedFile;
  m_refusedFile.clear();
  if (slotsound::OfferPreparing(refused)) PrepareIntoSlot(slot, refused);
}

void CSonvelleDlg::PrepareIntoSlot(int slot, const QString& input) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  const QString output = slotsound::PrepareForSlot(this, input, [this](const QString& path) {
    return AdmitMusicFile(path, m_model, m_firmware);
  });
  if (output.isEmpty()) return;
  SetDlgItemText(row->pathEdit, output);
  EnableDlgItem(row->uploadButton, true);
}
