// SPDX-License-Identifier: MIT
// The page's push to talk: while "Push to talk" is held (or Space in the list), the chosen
// stream cameras are paged live from the microphone, and released, their sessions end. A
// meter follows the microphone; each row and the log say what came of its session. Slot jobs
// leave stream cameras out and say why in the log.
#include <QEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/DlgMany.h"
#include "app/ManyTalkSource.h"
#include "fleet/CardRecords.h"
#include "inventory/CameraFields.h"

namespace {

const char* const kTalkTip =
    "Hold to speak live from the microphone to the stream cameras chosen in the list; holding "
    "Space in the list does the same";
const char* const kNoStreamTip =
    "Push to talk speaks to stream cameras: choose one or more of them in the list first";
const char* const kMeterTip = "The microphone's level while Push to talk is held";
const char* const kSkipped = "skipped: a stream camera has no slots; use Push to talk";

// Space held in the list talks while a stream camera is chosen; otherwise the list keeps the
// key for its own selection. An auto-repeated press or release is the key still held, and a
// list that loses the focus while it is down has let it go.
class SpaceHold : public QObject {
 public:
  SpaceHold(QWidget* list, std::function<bool()> able, std::function<void(bool)> held)
      : QObject(list), m_able(std::move(able)), m_held(std::move(held)) {
    list->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
        if (!m_down && (type == QEvent::KeyRelease || key->isAutoRepeat() || !m_able()))
          return QObject::eventFilter(watched, event);
        if (!key->isAutoRepeat()) {
          m_down = type == QEvent::KeyPress;
          m_held(m_down);
        }
        return true;
      }
    }
    if (type == QEvent::FocusOut && m_down) {
      m_down = false;
      m_held(false);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> m_able;
  std::function<void(bool)> m_held;
  bool m_down = false;
};

}  // namespace

void CDlgMany::MakeTalkControls() {
  m_talkButton = new QPushButton(QStringLiteral("Push to talk"), this);
  m_talkButton->setObjectName(QStringLiteral("pushToTalk"));
  m_talkButton->setAccessibleName(m_talkButton->text());
  m_talkButton->setAutoDefault(false);
  QObject::connect(m_talkButton, &QPushButton::pressed, this, [this] { OnTalkHeld(true); });
  QObject::connect(m_talkButton, &QPushButton::released, this, [this] { OnTalkHeld(false); });
  m_micLevel = new QProgressBar(this);
  m_micLevel->setObjectName(QStringLiteral("micLevel"));
  m_micLevel->setRange(0, 100);
  m_micLevel->setValue(0);
  m_micLevel->setTextVisible(false);
  m_micLevel->setMaximumWidth(m_talkButton->sizeHint().width());
  m_micLevel->setAccessibleName(QStringLiteral("Microphone level"));
  m_micLevel->setToolTip(QString::fromUtf8(kMeterTip));
  m_micLevel->setAccessibleDescription(m_micLevel->toolTip());
  if (m_table != nullptr) {
    new SpaceHold(
        m_table, [this] { return !ChosenStreamRows().empty(); },
        [this](bool held) { OnTalkHeld(held); });
    QObject::connect(m_table, &QTreeWidget::itemSelectionChanged, this,
                     [this] { UpdateTalkButton(); });
  }
  UpdateTalkButton();
}

std::vector<int> CDlgMany::ChosenStreamRows() const {
  std::vector<int> rows = ChosenRows();
  std::erase_if(rows, [this](int row) {
    return !IsStreamCamera(m_grid.Rows()[static_cast<size_t>(row)].camera);
  });
  return rows;
}

void CDlgMany::UpdateTalkButton() {
  if (m_talkButton == nullptr) return;
  // A session in flight keeps its button: it ends when the button is let go.
  const bool able = m_talk != nullptr || !ChosenStreamRows().empty();
  m_talkButton->setEnabled(able);
  const QString tip = QString::fromUtf8(able ? kTalkTip : kNoStreamTip);
  m_talkButton->setToolTip(tip);
  m_talkButton->setAccessibleDescription(tip);
}

void CDlgMany::OnTalkHeld(bool held) {
  if (held == m_talkHeld) return;
  m_talkHeld = held;
  if (!held) {
    if (m_talk) m_talk->Stop();
    KillTimer(kTalkTimer);
    if (m_micLevel != nullptr) m_micLevel->setValue(0);
    return;
  }
  // A session still ending is followed by the next once it has (OnTalkFinished).
  if (!m_talk) StartTalk();
}

void CDlgMany::StartTalk() {
  const std::vector<int> rows = ChosenStreamRows();
  if (rows.empty() || m_talk) return;
  m_talkRows = rows;
  std::vector<StreamCamera> cameras;
  for (int row : rows) {
    const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
    cameras.push_back({camera.name, camera.mac, camera.rtsp, camera.credentialsFile});
    m_grid.SetResult(row, true, TalkOpeningText(), {});
    RedrawRow(row);
  }
  ManyTalk::Events events;
  events.opened = [this](int index, const talk::TalkFormat& format) {
    PostTask([this, index, text = TalkOpenedText(format)] { OnTalkOpened(index, text); });
  };
  events.ended = [this](const talk::TalkOutcome& outcome) {
    PostTask([this, outcome] { OnTalkEnded(outcome); });
  };
  events.finished = [this] { PostTask([this] { OnTalkFinished(); }); };
  m_talk = std::make_unique<ManyTalk>(std::move(cameras), MicSourceMaker(), std::move(events));
  m_talk->Start();
  SetTimer(kTalkTimer, kTalkMeterMs);
  UpdateTalkButton();
}

void CDlgMany::ShowTalkLevel() {
  if (m_talk && m_talkHeld && m_micLevel != nullptr)
    m_micLevel->setValue(LevelPercent(m_talk->Level()));
}

void CDlgMany::OnTalkOpened(int index, const QString& text) {
  if (!m_talk || index < 0 || index >= static_cast<int>(m_talkRows.size())) return;
  const int row = m_talkRows[static_cast<size_t>(index)];
  m_grid.SetResult(row, true, text, {});
  RedrawRow(row);
}

void CDlgMany::OnTalkEnded(const talk::TalkOutcome& outcome) {
  if (!m_talk || outcome.index < 0 || outcome.index >= static_cast<int>(m_talkRows.size())) return;
  const int row = m_talkRows[static_cast<size_t>(outcome.index)];
  const QString text = TalkOutcomeText(outcome);
  const bool succeeded = TalkSucceeded(outcome);
  m_grid.SetResult(row, succeeded, text, succeeded ? QString() : text);
  RedrawRow(row);
  const ManyCamera& camera = m_grid.Rows()[static_cast<size_t>(row)].camera;
  m_log.Add({inventory::NowUtc(), camera.name, camera.ip, QStringLiteral("push to talk"), text});
}

void CDlgMany::OnTalkFinished() {
  if (!m_talk) return;  // Back came first
  m_talk.reset();
  // Each camera's last result is kept as the command line keeps it.
  std::vector<CardChange> results;
  for (int row : std::exchange(m_talkRows, {})) {
    const ManyRow& r = m_grid.Rows()[static_cast<size_t>(row)];
    if (const QString key = ManyInventoryKey(r.camera); !key.isEmpty() && !r.result.isEmpty())
      results.push_back(CardChange{key, {}, r.result, {}, {}});
  }
  (void)RecordCardChanges(results);
  if (m_talkHeld) {
    StartTalk();  // held again while the last session ended
  } else {
    KillTimer(kTalkTimer);
    if (m_micLevel != nullptr) m_micLevel->setValue(0);
  }
  UpdateTalkButton();
}

void CDlgMany::SkipStreamRows(const FleetRequest& request, std::vector<int>* rows) {
  std::erase_if(*rows, [&](int row) {
    if (!IsStreamCamera(m_grid.Rows()[static_cast<size_t>(row)].camera)) return false;
    // The lists asked for on their own as the page opens are no action of the user's.
    if (request.command != FleetCommand::List)
      LogSkipped(row, request, QString::fromUtf8(kSkipped));
    return true;
  });
}
