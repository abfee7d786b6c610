// SPDX-License-Identifier: MIT
// The music slot panel: choose a file per slot, upload one or all, play and stop.
#include <QLineEdit>

#include "app/SlotTable.h"
#include "app/SonvelleDlg.h"
#include "fleet/CardRecords.h"
#include "fleet/OutcomeText.h"
#include "music/DlgUpload.h"
#include "music/FileAdmission.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"

using namespace platform::ui;

namespace {

// Handles the buttons of the slot rows. A chosen path is kept in the row's path field; an upload
// reads it back from there, fills the paired lists of slots and paths, and leaves the rest to
// RunUploadDialog, which passes this window to the upload dialog. Playing is tracked by
// m_playingSlot and m_isPlaying, so the panel shows at most one slot as playing.
const char* const kFileDialogTitle = "Select the upload music files";
const char* const kFileFilters[] = {"mp3 file (*.mp3)", "All files(*.*)"};
const char* const kDefaultSuffix = "mp3";

}  // namespace

void CSonvelleDlg::OnChooseSlotFile(int slot) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  const QString path = ChooseMusicFile();
  if (path.isEmpty()) {
    OfferPreparing(slot);
    return;
  }
  SetDlgItemText(row->pathEdit, path);
  EnableDlgItem(row->uploadButton, true);
}

void CSonvelleDlg::OnClearSlotFile(int slot) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  SetDlgItemText(row->pathEdit, QString());
  // Play is left as it is: it depends on what the camera holds, not on the file chosen here.
  EnableDlgItem(row->uploadButton, false);
}

QString CSonvelleDlg::ChooseMusicFile() {
  FileOpenRequest request;
  request.owner = this;
  request.title = QString::fromUtf8(kFileDialogTitle);
  for (const char* filter : kFileFilters) request.filters.append(QString::fromUtf8(filter));
  request.defaultSuffix = QString::fromUtf8(kDefaultSuffix);
  QString path;
  m_refusedFile.clear();
  if (!GetOpenFileName(request, &path)) return QString();
  const AdmissionVerdict verdict = AdmitMusicFile(path, m_model, m_firmware);
  if (verdict.verdict != Admission::Admitted) {
    AppMessageBox(verdict.reason);
    // Any sound can be made into a file the camera takes; the caller may offer that.
    m_refusedFile = path;
    return QString();
  }
  return path;
}

void CSonvelleDlg::OnUploadSlot(int slot) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  // The lists still hold the previous job: after an upload of slots 1 and 4, slot 2 would
  // otherwise be added as a third entry.
  m_jobSlots.clear();
  m_jobPaths.clear();
  CWaitCursor wait;
  // m_cameraHost refers into m_music's settings, so from here on Play and Stop go to this address
  // too.
  m_cameraHost = GetDlgItemText(res::mainwindow::kIpEdit);
  m_cameraPort = GetDlgItemInt(res::mainwindow::kPortEdit, nullptr, true);
  m_currentPath = GetDlgItemText(row->pathEdit);
  m_jobSlots.append(static_cast<uint32_t>(slot));
  m_jobPaths.append(m_currentPath);
  RunUploadDialog();
}

void CSonvelleDlg::OnUploadAll() {
  m_jobSlots.clear();
  m_jobPaths.clear();
  CWaitCursor wait;
  m_cameraHost = GetDlgItemText(res::mainwindow::kIpEdit);
  m_cameraPort = GetDlgItemInt(res::mainwindow::kPortEdit, nullptr, true);
  for (const SlotControls& row : kSlotTable) {
    const QString path = GetDlgItemText(row.pathEdit);
    // A skipped slot leaves no gap, so the lists stay paired by index: files in rows 2 and 5 give
    // slots {2, 5} and two paths.
    if (path.isEmpty()) continue;
    m_jobSlots.append(static_cast<uint32_t>(row.slot));
    m_jobPaths.append(path);
  }
  RunUploadDialog();
}

void CSonvelleDlg::RunUploadDialog() {
  // The upload's own list is newer than the login's.
  m_loginList.reset();
  CDlgUpload upload(this);
  upload.DoModal();
}

void CSonvelleDlg::OnEntryUploaded(int index) {
  if (index < 0 || index >= m_jobSlots.size() || index >= m_jobPaths.size()) return;
  CardChange change;
  change.uploaded[m_jobSlots[index]] = SentRecord(m_jobPaths[index], m_jobPaths[index]);
  RecordOnCard(std::move(change));
}

void CSonvelleDlg::RecordOnCard(CardChange change) {
  // Kept as the command line keeps it, so that an announcement gives back what the panel
  // started and Identify puts back what it uploaded; a record that cannot be kept changes
  // nothing the panel shows.
  change.address = CameraAddress{m_cameraHost, static_cast<uint16_t>(m_cameraPort)};
  (void)RecordCardChanges({std::move(change)});
}

void CSonvelleDlg::OnPlaySlot(int slot) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  // Captions and play state follow only what the camera confirmed; a refusal or
  // silence is said, so that "Stop" never stands for a song that is not playing.
  if (m_isPlaying != 0 && m_playingSlot == slot) {
    if (m_music.StopMusic() != 1) {
      AppMessageBox(MusicOutcomeText(m_music, m_timeoutMs));
      return;
    }
    ResetPlayCaption(slot);
    m_playingSlot = 0;
    m_isPlaying = 0;
    CardChange stopped;
    stopped.started = 0;
    RecordOnCard(std::move(stopped));
    return;
  }
  if (m_music.PlayMusic(slot) != 1) {
    AppMessageBox(MusicOutcomeText(m_music, m_timeoutMs));
    return;
  }
  ResetPlayCaption(m_playingSlot);
  SetDlgItemText(row->playButton, QStringLiteral("Stop"));
  m_playingSlot = slot;
  m_isPlaying = 1;
  CardChange started;
  started.started = static_cast<uint32_t>(slot);
  RecordOnCard(std::move(started));
}

void CSonvelleDlg::ShowAnnouncement(int slot, const QString& text) {
  const SlotControls* row = SlotRow(slot);
  if (!row) return;
  // The file chosen before is no longer what the camera holds there; Upload waits for a new one.
  SetDlgItemText(row->pathEdit, QString());
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(row->pathEdit)))
    edit->setPlaceholderText(QStringLiteral("Announcement: %1").arg(text));
  EnableDlgItem(row->uploadButton, false);
  if (m_playingSlot != slot) ResetPlayCaption(m_playingSlot);
  SetDlgItemText(row->playButton, QStringLiteral("Stop"));
  EnableDlgItem(row->playButton, true);
  m_playingSlot = slot;
  m_isPlaying = 1;
}

void CSonvelleDlg::ResetPlayCaption(int slot) {
  if (const SlotControls* row = SlotRow(slot))
    SetDlgItemText(row->playButton, QStringLiteral("Play"));
}
