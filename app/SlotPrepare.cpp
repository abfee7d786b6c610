// SPDX-License-Identifier: MIT
// A slot's file made from any sound: "Prepare sound file..." in the path field's menu, and the
// offer after "+" refused a file that is no MPEG audio or too large. The result is admitted as
// a file chosen through "+" is.
#include <QDir>
#include <QFileInfo>

#include "app/PrepareRun.h"
#include "app/SlotTable.h"
#include "app/SonvelleDlg.h"
#include "audio/SoundPrepare.h"
#include "audio/SoundReader.h"
#include "music/FileAdmission.h"
#include "platform/ui/DialogSeam.h"

using namespace platform::ui;

namespace {

const char* const kPrepareDialogTitle = "Select a sound file to prepare";
const char* const kPrepareFilters[] = {
    "Sound files (*.wav *.aiff *.aif *.flac *.ogg *.oga *.opus *.mp3)", "All files(*.*)"};
const char* const kPrepareOffer =
    "Sonvelle can make a camera-ready MP3 from \"%1\".\nPrepare sound file now?";

}  // namespace

void CSonvelleDlg::OnPrepareSlotFile(int slot) {
  if (!SlotRow(slot)) return;
  FileOpenRequest request;
  request.owner = this;
  request.title = QString::fromUtf8(kPrepareDialogTitle);
  for (const char* filter : kPrepareFilters) request.filters.append(QString::fromUtf8(filter));
  QString path;
  if (!GetOpenFileName(request, &path)) return;
  PrepareIntoSlot(slot, path);
}

void CSonvelleDlg::OfferPreparing(int slot) {
  const QString refused = m_refusedFile;
  m_refusedFile.clear();
  if (refused.isEmpty()) return;
  // Only a sound the preparation can read is worth the question.
  audio::SoundReader probe;
  std::string unreadable;
  if (!probe.Open(refused.toStdString(), &unreadable)) return;
  const QString offer = QString::fromUtf8(kPrepareOffer).arg(QFileInfo(refused).fileName());
  if (AppMessageBox(offer, MB_YESNO | MB_ICONQUESTION) == IDYES) PrepareIntoSlot(slot, refused);
}

void CSonvelleDlg::PrepareIntoSlot(int slot, const QString& input) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  const QString output = deskaudio::PreparedPathFor(input);
  if (output.isEmpty() || !QDir().mkpath(QFileInfo(output).absolutePath())) {
    AppMessageBox(QStringLiteral("There is no folder to keep prepared files in: set "
                                 "XDG_CACHE_HOME or HOME."),
                  MB_OK | MB_ICONERROR);
    return;
  }
  const std::string in = input.toStdString();
  const std::string out = output.toStdString();
  const audio::PrepareResult result = deskaudio::RunWithProgress(
      this, QStringLiteral("Preparing %1...").arg(QFileInfo(input).fileName()),
      [&in, &out](const audio::PrepareOptions& options) {
        return audio::PrepareSound(in, out, options);
      });
  if (result.cancelled) return;
  if (!result.ok) {
    AppMessageBox(QString::fromStdString(result.error), MB_OK | MB_ICONERROR);
    return;
  }
  const AdmissionVerdict verdict = AdmitMusicFile(output, m_model, m_firmware);
  if (verdict.verdict != Admission::Admitted) {
    AppMessageBox(verdict.reason);
    return;
  }
  SetDlgItemText(row->pathEdit, output);
  EnableDlgItem(row->uploadButton, true);
}
