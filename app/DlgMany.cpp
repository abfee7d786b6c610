// SPDX-License-Identifier: MIT
#include "app/DlgMany.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/ManyLayout.h"
#include "app/ManyLog.h"
#include "app/ManyPageTips.h"
#include "app/SlotFileClearing.h"
#include "discovery/ClippedCellTips.h"
#include "discovery/ReportListStyle.h"
#include "fleet/SharedBodies.h"
#include "music/CameraMusic.h"
#include "music/FileAdmission.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"

using namespace platform::ui;
using namespace res::many;

namespace {

// Widths in pixels by column index. InitTable applies as many as stand here, so a column added to
// the headers needs its width at the same position.
constexpr int kColumnWidths[] = {90, 80, 75, 95, 95, 95, 95, 95, 330, 260, 120};

}  // namespace

// m_dirty takes its size from m_grid and not from the list passed in, which has been moved from by
// then. Members are initialized in the order of their declaration, so m_grid has to be declared
// before m_dirty.
CDlgMany::CDlgMany(std::vector<ManyCamera> cameras, ConnectionSettings settings, PelqHandle finder,
                   std::function<void()> onBack)
    : CDialog(res::kManyTemplate),
      m_grid(WithStreamCameras(std::move(cameras))),
      m_settings(std::move(settings)),
      m_onBack(std::move(onBack)),
      m_dirty(static_cast<size_t>(m_grid.Size()), false),
      m_finder(finder) {}

CDlgMany::~CDlgMany() {
  // Before the widgets go: once this returns, the job's and the logins' threads have ended.
  m_talk.reset();
  m_health.reset();
  m_logins.reset();
  m_job.reset();
}

bool CDlgMany::OnInitDialog() {
  CDialog::OnInitDialog();
  m_table = Item<QTreeWidget>(kCameraTable);
  LoadNaming();
  InitTable();
  MakeHealthCheck();
  MakeNamingControls();
  MakeLogButtons();
  MakeTalkControls();
  LayOutManyPage(this);
  // Screen readers name every control as it reads.
  for (QPushButton* button : findChildren<QPushButton*>())
    button->setAccessibleName(button->text());
  for (int slot = 1; slot <= kSlotCount; ++slot)
    if (QWidget* edit = GetDlgItem(SlotControlsOf(slot).pathEdit))
      edit->setAccessibleName(QStringLiteral("Slot %1 file").arg(slot, 2, 10, QLatin1Char('0')));
  ApplyManyPageTips(this);
  std::vector<int> pathEdits;
  for (int slot = 1; slot <= kSlotCount; ++slot) pathEdits.push_back(SlotControlsOf(slot).pathEdit);
  new SlotFileClearing(
      this, pathEdits, [this](int slot) { OnClearSlotFile(slot); },
      [this](int slot) { OnPrepareSlotFile(slot); });
  // When the page sits inside another window, that window's title is kept so that OnBack can put
  // it back.
  if (QWidget* top = window(); top != this) m_windowTitle = top->windowTitle();
  // Rows with an index in the finder are handed to the logins; without a finder the list stays
  // empty.
  std::vector<int> unchecked;
  for (int row = 0; row < m_grid.Size(); ++row)
    if (m_finder != nullptr && m_grid.Rows()[static_cast<size_t>(row)].camera.finderIndex >= 0)
      unchecked.push_back(row);
  StartLogins(unchecked);
  // What each camera holds, so that the grid shows it before any upload; a camera still
  // logging in is asked once it is in.
  FleetRequest list;
  list.command = FleetCommand::List;
  // An empty row list means every camera that is in, as StartJob reads it.
  StartJob(std::move(list), {});
  ShowCount();
  if (m_healthCheck->isChecked()) StartHealthChecks();
  return true;
}

void CDlgMany::InitTable() {
  if (m_table == nullptr) return;
  m_table->setAccessibleName(QStringLiteral("Cameras"));
  discovery::ApplyReportListStyle(m_table);
  // Several cameras may be chosen at once, for "Set offset".
  m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A cause longer than its slot's column shows whole when the pointer rests on it.
  new discovery::ClippedCellTips(m_table);
  const QStringList headers = ManyGrid::Headers()
                              << QStringLiteral("State") << QStringLiteral("Groups");
  m_table->setColumnCount(static_cast<int>(headers.size()));
  m_table->setHeaderLabels(headers);
  for (int i = 0; i < static_cast<int>(std::size(kColumnWidths)); ++i)
    m_table->setColumnWidth(i, kColumnWidths[i]);
  // Items are added in grid order, so a grid row and its top-level index are the same number.
  // RedrawRow depends on that, so the table must not be sorted or filtered on its own.
  for (int row = 0; row < m_grid.Size(); ++row) {
    m_table->addTopLevelItem(new QTreeWidgetItem(ShownTexts(row)));
  }
}

// Tries the three buttons of each slot first, then the page's own buttons; an id that matches
// neither goes to the base class.
bool CDlgMany::OnCommand(int id) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const ManySlotControls row = SlotControlsOf(slot);
    if (id == row.chooseButton) {
      OnChooseSlotFile(slot);
      return true;
    }
    if (id == row.uploadButton) {
      OnUpload({static_cast<uint32_t>(slot)});
      return true;
    }
    if (id == row.playButton) {
      OnPlay(slot);
      return true;
    }
  }
  switch (id) {
    case kUploadAllButton: {
      // Slots without a file are left out, so "Upload all" sends what has been chosen and OnUpload
      // does nothing when that is no slot.
      QList<uint32_t> entrySlots;
      for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!GetDlgItemText(SlotControlsOf(slot).pathEdit).isEmpty())
          entrySlots.append(static_cast<uint32_t>(slot));
      OnUpload(entrySlots);
      return true;
    }
    case kBackButton:
      if (MayLeave()) OnBack();
      return true;
    case kRetryButton: OnRetry(); return true;
    case kExportButton: OnExport(); return true;
    case kCancelButton:
      // Only asks the work to end. The job stays in place until OnJobFinished runs, and the
      // controls stay off until then.
      if (m_job) m_job->Cancel();
      if (m_identify) m_identify->Cancel();
      return true;
    case kLoginAgainButton: OnLoginAgain(); return true;
    case kIdentifyButton: OnIdentify(); return true;
    case kSetOffsetButton: OnSetOffset(); return true;
    default: return CDialog::OnCommand(id);
  }
}

// The base class is not called, so with no job running this leaves the page open; with one it acts
// as Back, after MayLeave agrees.
void CDlgMany::OnCancel() {
  if (JobRunning() && MayLeave()) OnBack();
}

void CDlgMany::OnTimer(uint32_t id) {
  if (id == kRefreshTimer) Refresh();
  if (id == kHealthTimer) OnHealthTick();
  if (id == kTalkTimer) ShowTalkLevel();
}

// Reads the files into the request before a job starts, so one unreadable file stops the whole
// upload. entrySlots and files run in parallel: with slots 2 and 5, index 1 in either means slot
// 5.
void CDlgMany::OnUpload(const QList<uint32_t>& entrySlots) {
  if (m_job || entrySlots.isEmpty()) return;
  QStringList files;
  for (uint32_t slot : entrySlots)
    files << GetDlgItemText(SlotControlsOf(static_cast<int>(slot)).pathEdit);
  // The chosen rows, else every camera.
  std::vector<int> rows = ChosenRows();
  QStringList names;
  for (const QString& file : files) names << QFileInfo(file).fileName();
  for (int row : rows.empty() ? m_grid.RowsIn() : rows)
    m_grid.SetFiles(row, names.join(QStringLiteral("; ")));
  FleetRequest request;
  request.command = FleetCommand::Upload;
  int failed = 0;
  if (!BuildUploadBodies(entrySlots, files, &request.uploads, &failed)) {
    AppMessageBox(
        QStringLiteral("The file '%1' could not be read; nothing was sent.").arg(files[failed]));
    return;
  }
  // With no row chosen the list is still empty here, and StartJob takes every camera that is in.
  StartJob(std::move(request), std::move(rows));
}

// One button serves for both Play and Stop: which command goes out depends on whether the slot
// plays on one of the rows addressed.
void CDlgMany::OnPlay(int slot) {
  if (m_job) return;
  // The chosen rows, else every camera; Stop when the slot plays on one of them.
  std::vector<int> rows = ChosenRows();
  FleetRequest request;
  request.command = SlotPlaysOn(slot, rows) ? FleetCommand::Stop : FleetCommand::Play;
  request.playSlot = static_cast<uint32_t>(slot);
  StartJob(std::move(request), std::move(rows));
}

void CDlgMany::OnRetry() {
  if (m_job || m_lastFailedRows.empty()) return;
  // The chosen rows among those that failed, else every one that failed.
  std::vector<int> rows = m_lastFailedRows;
  if (const std::vector<int> chosen = ChosenRows(); !chosen.empty())
    std::erase_if(rows, [&chosen](int row) {
      return std::find(chosen.begin(), chosen.end(), row) == chosen.end();
    });
  // When none of the chosen rows failed, nothing may start: StartJob would read the empty list as
  // every camera.
  if (rows.empty()) return;
  StartJob(m_lastRequest, std::move(rows));
}

void CDlgMany::OnExport() {
  const QString path = AskCsvPath(QStringLiteral("Export report"), QStringLiteral("cameras.csv"));
  if (path.isEmpty()) return;
  // Takes in what the running job has reported since the last timer tick, so that the export is up
  // to date.
  Refresh();
  // Written whole or not at all: a failed export (a full disk) leaves no file, or the old one.
  const QByteArray bytes = m_grid.Csv().toUtf8();
  if (const QString why = WriteWholeFile(path, bytes); !why.isEmpty())
    AppMessageBox(QStringLiteral("The report could not be written to '%1': %2").arg(path, why));
}

// Both the job and the identification are told to cancel before either is waited for, so they wind
// down at the same time. Once m_job is gone, an OnJobFinished still queued does nothing. m_onBack
// comes last, with the timers stopped, the title restored and the page hidden.
void CDlgMany::OnBack() {
  // Back abandons what is in flight; the cameras end it as for Cancel.
  if (m_job) m_job->Cancel();
  if (m_identify) m_identify->Cancel();
  if (m_talk) m_talk->Stop();
  KillTimer(kTalkTimer);
  m_job.reset();
  m_identify.reset();
  StopHealthChecks();
  KillTimer(kRefreshTimer);
  if (QWidget* top = window(); top != this) top->setWindowTitle(m_windowTitle);
  hide();
  if (m_onBack) m_onBack();
}

// The one place where a fleet job starts: List, Upload, Play, Stop and Retry all pass through
// here. It returns without a word when a job or an identification is running or when no row is
// left to address. An empty row list means every camera that is in.
void CDlgMany::StartJob(FleetRequest request, std::vector<int> rows) {
  if (m_job || m_identify) return;
  // Only cameras that are in take part; none in, no job.
  if (rows.empty()) rows = m_grid.RowsIn();
  std::erase_if(rows, [this](int row) { return !m_grid.LoggedIn(row); });
  SkipStreamRows(request, &rows);
  // Checked again because the two steps above may have removed the last row.
  if (rows.empty()) return;
  request.timeLimitMs = m_settings.m_timeoutMs;
  // The settings are captured by copy, so the function does not depend on this page; the host and
  // port are then replaced by those of the camera asked for.
  request.makeMusic = [settings = m_settings](const CameraAddress& camera) {
    CameraMusic music;
    music.m_settings = settings;
    music.m_settings.m_cameraHost = camera.host;
    music.m_settings.m_cameraPort = camera.port;
    return music;
  };
  // Built in step with rows, which becomes m_jobRows: the job knows its cameras by position, and
  // m_jobRows turns the position into a grid row. With rows 2 and 5, the job's camera 1 is row 5.
  QList<CameraAddress> cameras;
  for (int row : rows) {
    cameras.append(m_grid.Rows()[static_cast<size_t>(row)].camera.address);
    for (const UploadEntry& entry : request.uploads) m_grid.SetQueued(row, entry.slot);
    m_dirty[static_cast<size_t>(row)] = true;
  }
  // Copied before the request is moved into the job, since OnRetry sends it again.
  m_lastRequest = request;
  m_lastFailedRows.clear();
  m_jobRows = std::move(rows);
  m_job = std::make_unique<ManyJob>(std::move(request), cameras,
                                    [this] { PostTask([this] { OnJobFinished(); }); });
  // Started once m_job is set, because OnJobFinished and Refresh take a null m_job to mean that
  // there is no job.
  m_job->Start();
  SetTimer(kRefreshTimer, kRefreshMs);
  Refresh();
  EnableControls();
}

// Moves what the job has gathered into the grid, then redraws the rows marked dirty. Runs on the
// refresh timer, at the start and end of a job and before an export; without a job it still takes
// in identification results.
void CDlgMany::Refresh() {
  if (m_job) {
    ManyUpdate update = m_job->Take();
    const std::vector<UploadEntry>& uploads = m_job->Request().uploads;
    // Turns an entry's index in the upload list into its slot number; an index outside the list
    // gives 0.
    const auto slotOf = [&uploads](int entry) {
      return entry >= 0 && entry < static_cast<int>(uploads.size())
                 ? uploads[static_cast<size_t>(entry)].slot
                 : 0u;
    };
    // Progress is applied before entry ends, and those before outcomes, so that a camera whose
    // upload began and finished between two ticks ends up showing its final state. The key is the
    // camera's position in the job and then the entry's index.
    for (const auto& [key, progress] : update.progress) {
      const int row = m_jobRows[static_cast<size_t>(key.first)];
      m_grid.SetUploading(row, slotOf(key.second), progress.sent, progress.total);
      m_dirty[static_cast<size_t>(row)] = true;
    }
    for (const ManyUpdate::EntryEnd& end : update.ended) {
      const int row = m_jobRows[static_cast<size_t>(end.camera)];
      m_grid.SetEntryEnded(row, slotOf(end.entry), end.uploaded, QString());
      m_dirty[static_cast<size_t>(row)] = true;
    }
    for (const CameraOutcome& outcome : update.outcomes) ApplyOutcome(outcome);
  }
  TakeIdentified();
  for (int row = 0; row < m_grid.Size(); ++row) {
    if (!m_dirty[static_cast<size_t>(row)]) continue;
    m_dirty[static_cast<size_t>(row)] = false;
    RedrawRow(row);
  }
}

// Records one camera's result. A failure also goes on the list for Retry, and the playing slot
// changes only when Play or Stop succeeded, with 0 for none.
void CDlgMany::ApplyOutcome(const CameraOutcome& outcome) {
  const int row = m_jobRows[static_cast<size_t>(outcome.index)];
  const bool succeeded = outcome.end == CameraOutcome::End::Succeeded;
  const FleetCommand command = m_job->Request().command;
  if (command == FleetCommand::List && succeeded)
    m_grid.SetListed(row, outcome.list.join(QLatin1Char('\n')));
  m_grid.SetResult(row, succeeded, outcome.detail, outcome.error);
  LogOutcome(row, outcome);
  if (!succeeded) m_lastFailedRows.push_back(row);
  if (succeeded && command == FleetCommand::Play)
    m_grid.SetPlaying(row, static_cast<int>(m_job->Request().playSlot));
  if (succeeded && command == FleetCommand::Stop) m_grid.SetPlaying(row, 0);
  m_dirty[static_cast<size_t>(row)] = true;
}

void CDlgMany::OnJobFinished() {
  if (!m_job) return;  // Back came first
  // The job must still be there for this: the last outcomes may have come in after the latest
  // timer tick, and the captions and the failed rows below build on them.
  Refresh();
  KillTimer(kRefreshTimer);
  // A caption speaks for the cameras that answered; those that did not say so in their row.
  UpdatePlayCaptions();
  // Failures were added in the order the cameras answered; sorted, Retry addresses them in table
  // order.
  std::sort(m_lastFailedRows.begin(), m_lastFailedRows.end());
  KeepResults();
  // Has to come before the listing below, because StartJob refuses while m_job is set.
  m_job.reset();
  EnableControls();
  // Cameras that came in during the job are asked what they hold now.
  if (!m_listWanted.empty()) {
    FleetRequest list;
    list.command = FleetCommand::List;
    // The exchange empties the wanted list as it hands it over, so the same cameras are not asked
    // again when this listing ends.
    StartJob(std::move(list), std::exchange(m_listWanted, {}));
  }
}

void CDlgMany::SetCaption(int id, const QString& text) {
  SetDlgItemText(id, text);
  // Assistive tools say what the button now does, not what it did.
  if (QWidget* button = GetDlgItem(id)) button->setAccessibleName(text);
}

// Sets only the cells whose text differs, so frequent refreshes do not repaint the whole row.
void CDlgMany::RedrawRow(int row) {
  if (m_table == nullptr) return;
  QTreeWidgetItem* item = m_table->topLevelItem(row);
  if (item == nullptr) return;
  const QStringList texts = ShownTexts(row);
  for (int column = 0; column < texts.size(); ++column)
    if (item->text(column) != texts[column]) item->setText(column, texts[column]);
}

// Derives the state of the buttons from the job, the identification, the logins and the file
// fields, so it has to be called after a change to one of them.
void CDlgMany::EnableControls() {
  // Nothing to send to while no camera is in.
  const bool idle = !m_job && !m_identify && !m_grid.RowsIn().empty();
  bool anyFile = false;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const ManySlotControls row = SlotControlsOf(slot);
    const bool hasFile = !GetDlgItemText(row.pathEdit).isEmpty();
    anyFile = anyFile || hasFile;
    // A file may be chosen for the next job while one runs, but not for a slot it uploads.
    bool uploading = false;
    if (m_job)
      for (const UploadEntry& entry : m_job->Request().uploads)
        uploading = uploading || entry.slot == static_cast<uint32_t>(slot);
    // While a job uploads slot 3, choosing a file is off for slot 3 and stays on for the others as
    // long as a camera is in.
    EnableDlgItem(row.chooseButton, !m_grid.RowsIn().empty() && !uploading);
    EnableDlgItem(row.uploadButton, idle && hasFile);
    EnableDlgItem(row.playButton, idle);
  }
  EnableDlgItem(kUploadAllButton, idle && anyFile);
  EnableDlgItem(kRetryButton, idle && !m_lastFailedRows.empty());
  EnableDlgItem(kCancelButton, m_job != nullptr || m_identify != nullptr);
  EnableDlgItem(kIdentifyButton, idle);
  // Does not use idle, which needs a camera that is in: logging in again has to be possible when
  // every camera was left out.
  EnableDlgItem(kLoginAgainButton, !m_job && !m_grid.RowsLeftOut().empty());
}
