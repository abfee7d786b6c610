// SPDX-License-Identifier: MIT
#include "app/DlgAnnounce.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <system_error>

#include "app/AskOnce.h"
#include "app/SpeechVoices.h"
#include "discovery/ReportListStyle.h"
#include "fleet/OutcomeText.h"
#include "music/MusicSlots.h"
#include "platform/ui/DialogSeam.h"
#include "res/ResourceIds.h"
#include "res/TextRules.h"

using namespace platform::ui;
using namespace res::announce;

namespace {

// Controls the templates have no kind for, placed in the gaps the template leaves (dialog units).
struct MadeControl {
  int id;
  int x, y, cx, cy;
};
// In dialog units the row runs left to right without overlap: the voice box covers 50 to 130, the
// slot box 160 to 192 and the chime box 200 to 253. A wider box has to fit the gap before the next
// one.
constexpr MadeControl kLanguageBox = {kLanguageCombo, 50, 25, 80, 14};
constexpr MadeControl kSlotBox = {kSlotCombo, 160, 25, 32, 14};
constexpr MadeControl kChimeBox = {kChimeCheck, 200, 26, 53, 12};

constexpr int kCameraColumnDlu = 90;
constexpr int kBarSteps = 1000;

// Where each stage starts on the bar and how much of it the stage takes.
struct StageSpan {
  AnnounceStage stage;
  // Shares of the whole bar, from 0 to 1. A stage starts where the one before it ends (Uploading
  // at 0.4, Playing at 0.4 + 0.5 = 0.9), so the bar does not jump when the stage changes.
  double from, width;
  const char* note;
};
constexpr StageSpan kStages[] = {
    {AnnounceStage::Speaking, 0.0, 0.4, "Speaking..."},
    {AnnounceStage::Uploading, 0.4, 0.5, "Uploading..."},
    {AnnounceStage::Playing, 0.9, 0.1, "Playing..."},
};

// Each language a heading that cannot be chosen, its voices under it, its default first; the
// default of the fallback language chosen. With no voice installed the list is the fallback
// alone, so that "Play now" names the package to install.
void FillVoices(QComboBox* box) {
  auto* model = qobject_cast<QStandardItemModel*>(box->model());
  const QString chosen = deskaudio::DefaultVoice();
  for (const deskaudio::VoiceGroup& group : deskaudio::SpeechVoiceGroups()) {
    // A heading is added without data, so findData below cannot land on it. Chosen by the user, it
    // would give OnPlayNow an empty voice name, hence the flags taken off.
    box->addItem(group.language);
    if (model != nullptr) {
      QStandardItem* heading = model->item(box->count() - 1);
      heading->setFlags(heading->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
      QFont bold = box->font();
      bold.setBold(true);
      heading->setFont(bold);
      heading->setAccessibleText(QStringLiteral("Language %1").arg(group.language));
    }
    for (const QString& voice : group.voices) box->addItem(voice, voice);
  }
  // The default voice is appended when no group holds it, so the lookup on the next line finds an
  // index.
  if (box->findData(chosen) < 0) box->addItem(chosen, chosen);
  box->setCurrentIndex(box->findData(chosen));
}

}  // namespace

CDlgAnnounce::CDlgAnnounce(QList<CameraAddress> cameras, ConnectionSettings settings,
                           QWidget* owner)
    : CDialog(res::kAnnounceTemplate, owner),
      m_cameras(std::move(cameras)),
      m_settings(std::move(settings)) {}

// The thread's function uses this dialog, and destroying a std::thread that is still joinable ends
// the process, so the job is stopped and joined before the members go.
CDlgAnnounce::~CDlgAnnounce() { StopJob(); }

bool CDlgAnnounce::OnInitDialog() {
  CDialog::OnInitDialog();
  MakeChoices();
  m_table = Item<QTreeWidget>(kOutcomes);
  if (m_table != nullptr) {
    m_table->setAccessibleName(QStringLiteral("Outcome per camera"));
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({QStringLiteral("Camera"), QStringLiteral("Outcome")});
    discovery::ApplyReportListStyle(m_table);
    m_table->header()->setStretchLastSection(true);
    m_table->setColumnWidth(
        0, MapDialogRect(QRect(0, 0, kCameraColumnDlu, 1), DialogBaseUnits()).width());
    // Rows are added in the order of m_cameras, which is also the order the request carries;
    // OnDone matches outcomes to rows by that index alone.
    for (const CameraAddress& camera : m_cameras)
      m_table->addTopLevelItem(new QTreeWidgetItem({CameraText(camera), QString()}));
  }
  if (auto* text = Item<QLineEdit>(kTextEdit)) {
    text->setAccessibleName(QStringLiteral("Text"));
    text->setMaxLength(static_cast<int>(audio::kMaxSpeechText));
    text->setFocus();
  }
  if (auto* bar = Item<QProgressBar>(kProgress)) {
    bar->setRange(0, kBarSteps);
    bar->setValue(0);
    bar->setAccessibleName(QStringLiteral("Progress"));
  }
  for (const int id : {kPlayButton, static_cast<int>(IDCANCEL)})
    if (auto* button = Item<QPushButton>(id)) button->setAccessibleName(button->text());
  for (const int id : {kTextLabel, kLanguageLabel, kSlotLabel})
    if (auto* label = Item<QLabel>(id)) label->setAccessibleName(label->text());
  // Enter in the text field plays; on a focused button it presses that button.
  SetDefID(kPlayButton);
  return true;
}

// Builds the voice, slot and chime controls in code and links them into the tab chain, which
// starts at the template's text field, so the template's own controls have to exist by now.
void CDlgAnnounce::MakeChoices() {
  const auto place = [this](QWidget* widget, const MadeControl& made) {
    widget->setObjectName(QString::number(made.id));
    widget->setGeometry(MapDialogRect(QRect(made.x, made.y, made.cx, made.cy), DialogBaseUnits()));
    // Qt does not show a child added to a parent that is already visible, so it is shown here
    // explicitly.
    widget->show();
  };
  m_language = new QComboBox(this);
  FillVoices(m_language);
  m_language->setAccessibleName(QStringLiteral("Voice"));
  place(m_language, kLanguageBox);

  m_slot = new QComboBox(this);
  for (int slot = 1; slot <= kSlotCount; ++slot) m_slot->addItem(QString::number(slot));
  // Slots count from 1 and combo indexes from 0; OnPlayNow adds the 1 back.
  m_slot->setCurrentIndex(static_cast<int>(kDefaultAnnounceSlot) - 1);
  m_slot->setAccessibleName(QStringLiteral("Slot"));
  place(m_slot, kSlotBox);

  m_chime = new QCheckBox(QStringLiteral("Chime"), this);
  m_chime->setAccessibleName(m_chime->text());
  place(m_chime, kChimeBox);

  // Tab order follows the row: text, language, slot, chime, then the table and buttons.
  QWidget* text = GetDlgItem(kTextEdit);
  if (text != nullptr) {
    setTabOrder(text, m_language);
    setTabOrder(m_language, m_slot);
    setTabOrder(m_slot, m_chime);
    if (QWidget* table = GetDlgItem(kOutcomes)) setTabOrder(m_chime, table);
  }
}

bool CDlgAnnounce::OnCommand(int id) {
  if (id == kPlayButton) {
    OnPlayNow();
    return true;
  }
  return CDialog::OnCommand(id);
}

// Waits for the announcement's thread before the dialog closes, so this call lasts until the job
// has reacted to the cancel.
void CDlgAnnounce::OnCancel() {
  StopJob();
  CDialog::OnCancel();
}

// Checks the text, the temporary folder and the user's consent to overwrite, in that order, before
// anything changes; an early return leaves the table and the last results as they were. After that
// it fills the request and runs the job on a thread of its own, which reports back through
// PostTask to OnProgress and OnDone.
void CDlgAnnounce::OnPlayNow() {
  if (Running()) return;
  const QString text = GetDlgItemText(kTextEdit).trimmed();
  if (text.isEmpty()) {
    MessageBox(this, QStringLiteral("Type the text to announce."), windowTitle(),
               MB_OK | MB_ICONWARNING);
    return;
  }
  // The line edit counts characters; the voices, announce and the schedules count bytes.
  if (const std::string problem = textrules::AnnounceTextProblem(text.toStdString());
      !problem.empty()) {
    QString said = QString::fromStdString(problem);
    // The problem text is a fragment starting in lower case; it is made a sentence here. Indexing
    // the first character needs a text that is not empty, which the condition above ensures.
    said[0] = said[0].toUpper();
    MessageBox(this, said + u'.', windowTitle(), MB_OK | MB_ICONWARNING);
    return;
  }
  if (!m_folder.isValid()) {
    MessageBox(
        this,
        QStringLiteral("No temporary folder for the spoken sound: %1").arg(m_folder.errorString()),
        windowTitle(), MB_OK | MB_ICONERROR);
    return;
  }
  const auto slot = static_cast<uint32_t>(m_slot->currentIndex() + 1);
  if (!MayOverwrite(slot)) return;
  deskaudio::AnnounceRequest request;
  request.text = text.toStdString();
  request.speech.voice = m_language->currentData().toString().toStdString();
  request.speech.chime = m_chime->isChecked();
  request.slot = slot;
  request.cameras = m_cameras;
  request.settings = m_settings;
  // Kept aside until the outcome is known: OnDone makes them the played slot and text if at least
  // one camera played.
  m_slotAsked = request.slot;
  m_textAsked = text;
  // The counter gives each run its own file, announce-1.mp3, then announce-2.mp3, so a run does
  // not write over the sound of an earlier one.
  request.mp3Path =
      m_folder.filePath(QStringLiteral("announce-%1.mp3").arg(++m_runs)).toStdString();

  if (m_table != nullptr)
    for (int i = 0; i < m_table->topLevelItemCount(); ++i)
      m_table->topLevelItem(i)->setText(1, QString());
  EnableDlgItem(kPlayButton, false);
  // Called before m_job is set; OnProgress lets it through because the fraction is 0.
  OnProgress(AnnounceStage::Speaking, 0.0);
  m_job = std::make_unique<deskaudio::AnnounceJob>();
  deskaudio::AnnounceJob* job = m_job.get();
  try {
    // The request is captured by copy, so the thread does not read the controls. The job is a bare
    // pointer: m_job has to own it until the thread has been joined, which is the order StopJob
    // keeps.
    m_thread = std::thread([this, job, request] {
      const deskaudio::AnnounceResult result =
          job->Run(request, [this](AnnounceStage stage, double fraction) {
            PostTask([this, stage, fraction] { OnProgress(stage, fraction); });
          });
      // Posted, since widgets may be touched only on the dialog's thread. If StopJob ran in the
      // meantime, m_job is gone and the result is dropped.
      PostTask([this, result] {
        if (Running()) OnDone(result);
      });
    });
  } catch (const std::system_error&) {
    // No thread exists to post a result, so the failure goes through OnDone directly, which shows
    // the error and turns "Play now" on again.
    m_job.reset();
    deskaudio::AnnounceResult failed;
    failed.error = QStringLiteral("no thread could be started for the announcement");
    OnDone(failed);
  }
}

bool CDlgAnnounce::MayOverwrite(uint32_t slot) {
  // Without a SlotContents function there is nothing to tell the user, so the question is skipped,
  // as it is once silenced.
  if (!m_slotContents || askonce::Silenced(askonce::kAnnounceOverwrite)) return true;
  const QStringList held = m_slotContents(slot);
  if (held.isEmpty()) return true;
  const QString question = QStringLiteral(
                               "The announcement goes into slot %1, over what it holds now:\n%2\n\n"
                               "Overwrite slot %1?")
                               .arg(slot)
                               .arg(held.join(QLatin1Char('\n')));
  bool silence = false;
  const int answer = CheckedMessageBox(this, question, windowTitle(), MB_YESNO | MB_ICONQUESTION,
                                       QStringLiteral("Don't ask again"), &silence);
  if (answer != IDYES) return false;
  // The tick counts only together with Yes. If it cannot be stored, the user is told and the
  // announcement still goes ahead.
  if (silence) {
    if (const QString why = askonce::Silence(askonce::kAnnounceOverwrite); !why.isEmpty())
      MessageBox(this, QStringLiteral("The question will be asked again: %1").arg(why),
                 windowTitle(), MB_OK | MB_ICONWARNING);
  }
  return true;
}

// Drops progress that was posted before the job ended but arrives after it, which would otherwise
// move the bar back from its final state.
void CDlgAnnounce::OnProgress(AnnounceStage stage, double fraction) {
  if (!Running() && fraction > 0.0) return;
  for (const StageSpan& span : kStages) {
    if (span.stage != stage) continue;
    if (auto* bar = Item<QProgressBar>(kProgress))
      bar->setValue(static_cast<int>((span.from + span.width * fraction) * kBarSteps));
    SetDlgItemText(kNote, QString::fromUtf8(span.note));
  }
}

// Joins the thread first, then fills the table, the played results, the bar and the note. The
// error box comes last because it waits for the user, and by then the dialog is in its final
// state.
void CDlgAnnounce::OnDone(const deskaudio::AnnounceResult& result) {
  StopJob();
  int played = 0;
  QList<CameraAddress> playedOn;
  for (size_t i = 0; i < result.rows.size(); ++i) {
    if (m_table != nullptr)
      if (QTreeWidgetItem* item = m_table->topLevelItem(static_cast<int>(i)))
        item->setText(1, result.rows[i].text);
    if (result.rows[i].played) {
      ++played;
      playedOn.append(result.rows[i].camera);
    }
  }
  // A run that played nowhere keeps the slot, text and cameras of the last one that did.
  if (played > 0) {
    m_playedSlot = m_slotAsked;
    m_playedText = m_textAsked;
    m_playedOn = playedOn;
  }
  if (auto* bar = Item<QProgressBar>(kProgress)) bar->setValue(result.spoken ? kBarSteps : 0);
  QString note;
  if (result.cancelled)
    note = QStringLiteral("Cancelled.");
  else if (!result.error.isEmpty())
    note = result.error;
  else
    note = QStringLiteral("Played on %1 of %2 camera(s).").arg(played).arg(m_cameras.size());
  SetDlgItemText(kNote, note);
  if (QWidget* label = GetDlgItem(kNote)) label->setAccessibleName(note);
  if (!result.cancelled && !result.error.isEmpty())
    MessageBox(this, result.error, windowTitle(), MB_OK | MB_ICONERROR);
}

// The order matters: cancel so that the thread ends soon, join while the job still exists, and
// only then free it. With no job running it does no more than enable "Play now".
void CDlgAnnounce::StopJob() {
  if (m_job) m_job->Cancel();
  if (m_thread.joinable()) m_thread.join();
  m_job.reset();
  EnableDlgItem(kPlayButton, true);
}
