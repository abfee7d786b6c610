// SPDX-License-Identifier: MIT
#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <condition_variable>
#include <mutex>

#include "platform/ui/ControlFactory.h"
#include "platform/ui/WinApp.h"

namespace platform::ui {
namespace {

// A posted message or task, queued to the dialog like any other event so
// that both keep their posting order.
class PostedEvent : public QEvent {
 public:
  // The type is registered once, on first use. Initialisation of a function's static is
  // thread-safe, which matters because any thread may be the first to post.
  static QEvent::Type Kind() {
    static const int kind = QEvent::registerEventType();
    return static_cast<QEvent::Type>(kind);
  }
  // Leaves m_task empty, which is how customEvent tells a message from a task.
  PostedEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
      : QEvent(Kind()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
  explicit PostedEvent(std::function<void()> task) : QEvent(Kind()), m_task(std::move(task)) {}

  uint32_t m_message = 0;
  uintptr_t m_wParam = 0;
  intptr_t m_lParam = 0;
  std::function<void()> m_task;
};

// A task another thread waits for. The event is destroyed on the dialog's thread, once run or
// dropped with the dialog, and only then releases the waiter; the waiting thread never touches
// the event after posting it, so every hand-over is one a race checker can see.
class SentEvent : public PostedEvent {
 public:
  // Lives on the waiting thread's stack, in SendTask, so it must not be used once the waiter has
  // been released.
  struct Handshake {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
  };
  // The task is held by reference, not copied. That holds up because SendTask keeps the caller
  // blocked until this event is destroyed.
  SentEvent(const std::function<void()>& task, Handshake* handshake)
      : PostedEvent([&task] { task(); }), m_handshake(handshake) {}
  // Notifies with the mutex still held: the waiter cannot return from its wait, and so destroy the
  // handshake, before notify_one is done with it.
  ~SentEvent() override {
    std::lock_guard lock(m_handshake->mutex);
    m_handshake->done = true;
    m_handshake->finished.notify_one();
  }

 private:
  Handshake* m_handshake;
};

// Without a caption the system menu and minimise bits have no effect. With one,
// CustomizeWindowHint turns off the platform's default buttons, so just those asked for here
// appear.
Qt::WindowFlags TopLevelFlags(uint32_t style) {
  Qt::WindowFlags flags = (style & DsAppWindow) ? Qt::Window : Qt::Dialog;
  if (!(style & DsCaption)) return flags | Qt::FramelessWindowHint;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & DsSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & DsMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

// Accepts digits with blanks around them and, when signed, one leading "-". Empty text, a lone
// "-", a "+" or any other character fails, and *value is then left unchanged.
bool ParseDecimal(const QString& text, bool isSigned, int32_t* value) {
  const QString s = text.trimmed();
  int i = 0;
  bool negative = false;
  if (isSigned && i < s.size() && s[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= s.size()) return false;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    magnitude = magnitude * 10 + (s[i].unicode() - u'0');
    // Checked after each digit, so a long run of digits cannot overflow the 64-bit sum.
    if (magnitude > 0xFFFFFFFFll) return false;
  }
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    // Unsigned text may go up to "4294967295", which is stored as the same 32 bits and reads as -1
    // in an int32_t.
    if (negative ? magnitude > 0x80000000ll : magnitude > 0x7FFFFFFFll) return false;
    *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  } else {
    *value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  }
  return true;
}

}  // namespace

// The owner is only remembered, not made the QObject parent, so it does not delete the dialog. No
// controls exist until Build runs.
CDialog::CDialog(int templateId, QWidget* owner)
    : QDialog(nullptr), m_templateId(templateId), m_owner(owner) {}

CDialog::~CDialog() {
  // Events still queued are deleted with the dialog, on this thread.
  m_handover.load(std::memory_order_acquire);
  // The timers are also children of the dialog. Deleting one takes it off the child list, so the
  // base class does not delete it again.
  for (auto& [id, timer] : m_timers) delete timer;
}

// Works once per object: a second call, or an unknown template id, returns false. DoModal
// therefore checks m_built first, while a repeated Create fails.
bool CDialog::Build(QWidget* parent, bool child) {
  if (m_built) return false;
  m_template = FindDialogTemplate(m_templateId);
  if (!m_template) return false;
  const DialogTemplate& t = *m_template;
  // The font has to come first, because the base units are taken from it and every template
  // rectangle is converted to pixels through them.
  setFont(DialogFont(QString::fromUtf8(t.fontName), t.pointSize));
  m_base = BaseUnitsOf(font());
  const QRect box = MapDialogRect(QRect(t.x, t.y, t.cx, t.cy), m_base);
  if (child) {
    setParent(parent, Qt::Widget);
    setGeometry(box);
  } else {
    setParent(nullptr, TopLevelFlags(t.style));
    setWindowTitle(QString::fromUtf8(t.caption));
    // Controls are placed at fixed positions without a layout, so the window must not be resized.
    setFixedSize(box.size());
    if (t.style & DsSysMenu) {
      auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
      shortcut->setContext(Qt::WindowShortcut);
      connect(shortcut, &QShortcut::activated, this,
              [this] { SystemMenu()->popup(mapToGlobal(QPoint(0, 0))); });
    }
  }
  BuildControls(t);
  m_built = true;
  m_ended = false;
  // A top-level dialog has no Qt parent; the window system learns of its owner through the
  // transient parent instead. winId() forces the native window into being, as windowHandle() could
  // otherwise be null.
  if (!child && parent) {
    winId();
    if (windowHandle() && parent->window()->windowHandle())
      windowHandle()->setTransientParent(parent->window()->windowHandle());
  }
  return true;
}

// Controls are created in template order, which is also the order in which Qt's Tab key visits
// them.
void CDialog::BuildControls(const DialogTemplate& t) {
  for (int i = 0; i < t.controlCount; ++i) {
    const ControlTemplate& c = t.controls[i];
    QWidget* w = CreateControl(c, this);
    w->setGeometry(MapDialogRect(QRect(c.x, c.y, c.cx, c.cy), m_base));
    // Must follow setGeometry, as the fit depends on the box. A hidden widget gets its resize
    // event only when shown, so the fit is asked for here.
    FitControlText(w);
    if (c.id != kNoControlId) {
      w->setObjectName(QString::number(c.id));
      m_items.emplace(c.id, w);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (c.kind == ControlKind::DefPushButton) m_defId = c.id;
      // Controls with kNoControlId are not entered in m_items, so GetDlgItem cannot find them, and
      // such a button sends no command.
      if (c.id != kNoControlId) {
        const int id = c.id;
        connect(button, &QPushButton::clicked, this,
                [this, id] { Dispatch(WM_COMMAND, static_cast<uintptr_t>(id), 0); });
      }
    }
  }
}

// Builds on first use, runs OnInitDialog, then blocks in exec() until EndDialog. Returns the
// result given to EndDialog, or -1 when the dialog cannot be built.
int CDialog::DoModal() {
  QWidget* owner = m_owner ? m_owner.data() : MainWindow();
  // The fallback owner may be this very dialog, which would otherwise disable itself.
  if (owner == this) owner = nullptr;
  if (!m_built && !Build(owner, false)) return -1;
  // A built dialog can be run again, so the outcome of the last run is cleared.
  m_ended = false;
  m_endResult = 0;
  m_modal = true;
  setWindowModality(Qt::ApplicationModal);
  // The owner takes no input while the dialog runs, as a modal owner should.
  const bool ownerWasEnabled = owner && owner->isEnabled();
  // Only an owner that was enabled is disabled here and enabled again later; one already disabled
  // by an outer dialog stays so when this one ends.
  if (ownerWasEnabled) owner->setEnabled(false);
  OnInitDialog();
  // OnInitDialog may already have called EndDialog. No loop was running for it to stop, so exec()
  // would show the dialog and wait for a second end.
  if (!m_ended) {
    if (owner) {
      const QRect area = owner->window()->frameGeometry();
      // Subtracting the dialog's own centre gives its top left corner. An owner frame at (100,
      // 100) of 800x600 has its centre at (499, 399); a 300x200 dialog, centred at (149, 99),
      // moves to (350, 300).
      move(area.center() - rect().center());
    }
    exec();
  }
  if (ownerWasEnabled && owner) owner->setEnabled(true);
  m_modal = false;
  return m_endResult;
}

// Embeds the dialog in parent only when the template has the child style and a parent is given;
// otherwise it becomes a window of its own. OnInitDialog runs before show(), so a dialog ended
// there never appears.
bool CDialog::Create(QWidget* parent) {
  const DialogTemplate* t = FindDialogTemplate(m_templateId);
  if (!t) return false;
  const bool child = (t->style & DsChild) != 0 && parent != nullptr;
  if (!Build(parent, child)) return false;
  OnInitDialog();
  if ((t->style & DsVisible) && !m_ended) show();
  return true;
}

// The flag and result are stored first because DoModal and Create read them afterwards. A modal
// dialog leaves its exec() loop; a modeless one is only hidden, and deleting it is up to its user.
void CDialog::EndDialog(int result) {
  m_ended = true;
  m_endResult = result;
  if (m_modal)
    done(result);
  else
    hide();
}

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

// An id without a control gives null, which SetControlText ignores and ControlText turns into an
// empty string.
void CDialog::SetDlgItemText(int id, const QString& text) { SetControlText(GetDlgItem(id), text); }

QString CDialog::GetDlgItemText(int id) const { return ControlText(GetDlgItem(id)); }

// The same bits can give two texts: -1 is written as "-1" when signed and as "4294967295" when
// not.
void CDialog::SetDlgItemInt(int id, int32_t value, bool isSigned) {
  SetDlgItemText(id,
                 isSigned ? QString::number(value) : QString::number(static_cast<uint32_t>(value)));
}

bool CDialog::SetDlgItemProgress(int id, int maximum, int value) {
  auto* bar = Item<QProgressBar>(id);
  if (bar == nullptr) return false;
  bar->setRange(0, maximum);
  bar->setValue(value);
  return true;
}

// Returns 0 for a missing control or a text that is no number, so translated is the only way to
// tell failure from a real 0. It may be null.
int32_t CDialog::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
  int32_t value = 0;
  const QWidget* w = GetDlgItem(id);
  const bool ok = w && ParseDecimal(GetDlgItemText(id), isSigned, &value);
  if (translated) *translated = ok;
  return ok ? value : 0;
}

void CDialog::ShowDlgItem(int id, bool show) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

void CDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

// Qt counts disabled ancestors too, so this is false for every control while the dialog itself is
// disabled.
bool CDialog::IsDlgItemEnabled(int id) const {
  const QWidget* w = GetDlgItem(id);
  return w && w->isEnabled();
}

void CDialog::Post(QEvent* event) {
  // Pairs with the acquire loads in customEvent and the destructor, ordering what the posting
  // thread wrote before the event's handling. It must come before postEvent, as the event can run
  // the moment it is queued.
  m_handover.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(this, event);
}

void CDialog::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Post(new PostedEvent(message, wParam, lParam));
}

void CDialog::PostTask(std::function<void()> task) { Post(new PostedEvent(std::move(task))); }

// Runs task on the dialog's thread and returns after it. A call from another thread needs that
// thread to be processing events, or it waits on.
void CDialog::SendTask(const std::function<void()>& task) {
  // Posting and then waiting on the dialog's own thread would block the very thread that has to
  // run the task. The direct call also overtakes anything already queued.
  if (QThread::currentThread() == thread()) {
    task();
    return;
  }
  SentEvent::Handshake handshake;
  Post(new SentEvent(task, &handshake));
  std::unique_lock lock(handshake.mutex);
  // The wait also ends when the dialog is destroyed with the event still queued; the task has then
  // not run, and SendMessage returns its initial 0.
  handshake.finished.wait(lock, [&handshake] { return handshake.done; });
}

intptr_t CDialog::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  SendTask([&] { result = Dispatch(message, wParam, lParam); });
  return result;
}

// The common path for clicks, keys, timers, menu items and posted messages. The four known
// messages go to their own hooks and give 0; only OnMessage can supply a result. A command id is
// the low 16 bits: 0x10002 arrives as 2.
intptr_t CDialog::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(static_cast<int>(wParam & 0xFFFF)); return 0;
    case WM_TIMER: OnTimer(static_cast<uint32_t>(wParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<uint32_t>(wParam), lParam); return 0;
    default: {
      intptr_t result = 0;
      OnMessage(message, wParam, lParam, &result);
      return result;
    }
  }
}

bool CDialog::SetTimer(uint32_t id, uint32_t milliseconds) {
  // An id already in use keeps its timer, and start() restarts it with the new interval. The timer
  // repeats until KillTimer.
  QTimer*& timer = m_timers[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { Dispatch(WM_TIMER, id, 0); });
  }
  timer->start(static_cast<int>(milliseconds));
  return true;
}

bool CDialog::KillTimer(uint32_t id) {
  const auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  it->second->stop();
  // KillTimer may be called from OnTimer, inside this timer's own signal, where deleting it at
  // once would destroy the sender in use. Erasing the entry lets SetTimer create a new timer under
  // the same id.
  it->second->deleteLater();
  m_timers.erase(it);
  return true;
}

// Created on first request. contextMenuEvent shows the menu only if it already exists, so a dialog
// that never asks for it has no context menu. The text after the tab is only displayed; it binds
// no key.
QMenu* CDialog::SystemMenu() {
  if (!m_systemMenu) {
    m_systemMenu = new QMenu(this);
    QAction* close = m_systemMenu->addAction(tr("&Close\tAlt+F4"));
    connect(close, &QAction::triggered, this, [this] { Dispatch(WM_SYSCOMMAND, SC_CLOSE, 0); });
  }
  return m_systemMenu;
}

void CDialog::AppendSystemMenuItem(uint32_t command, const QString& text) {
  QMenu* menu = SystemMenu();
  menu->addSeparator();
  QAction* item = menu->addAction(text);
  connect(item, &QAction::triggered, this,
          [this, command] { Dispatch(WM_SYSCOMMAND, command, 0); });
}

// DoModal and Create do not look at the return value; to stop a dialog from opening, call
// EndDialog here.
bool CDialog::OnInitDialog() { return true; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

bool CDialog::OnMessage(uint32_t, uintptr_t, intptr_t, intptr_t*) { return false; }

void CDialog::OnTimer(uint32_t) {}

void CDialog::OnClose() { DefaultClose(); }

void CDialog::OnSysCommand(uint32_t id, intptr_t lParam) { DefaultSysCommand(id, lParam); }

// Closing ends up as a cancel: SC_CLOSE leads to WM_CLOSE, OnClose, then IDCANCEL, OnCommand,
// OnCancel and EndDialog. A hook that stops anywhere along this chain keeps the dialog open.
void CDialog::DefaultClose() { Dispatch(WM_COMMAND, IDCANCEL, 0); }

void CDialog::DefaultSysCommand(uint32_t id, intptr_t) {
  // Bits outside SC_MASK play no part in the comparison. Commands added by AppendSystemMenuItem
  // that match neither case do nothing here, so OnSysCommand has to handle them first.
  switch (id & SC_MASK) {
    case SC_CLOSE: Dispatch(WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: showMinimized(); break;
    default: break;
  }
}

// A focused push button takes Enter itself (it is an auto-default button of
// the dialog); what reaches the dialog sends the default command.
void CDialog::OnEnterKey() {
  const int id = m_defId;
  // Only a control that exists and is disabled blocks the command; a default id without a control
  // is still sent.
  if (const QWidget* w = GetDlgItem(id); w && !w->isEnabled()) return;
  Dispatch(WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  // Enter on the numeric pad carries the keypad modifier and should count as a plain Enter.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        event->accept();
        OnEnterKey();
        return;
      case Qt::Key_Escape:
        event->accept();
        Dispatch(WM_COMMAND, IDCANCEL, 0);
        return;
      default: break;
    }
  }
  // Goes past QDialog on purpose: its handler would act on Enter and Escape by itself, for
  // instance with Shift held.
  QWidget::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event) {
  // The window stays unless the close handler ends the dialog.
  event->ignore();
  Dispatch(WM_CLOSE, 0, 0);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
  // An ignored event travels on to the parent widget, so an embedded dialog leaves the menu to its
  // surroundings.
  if (!isWindow() || !m_systemMenu) {
    event->ignore();
    return;
  }
  m_systemMenu->popup(event->globalPos());
  event->accept();
}

void CDialog::customEvent(QEvent* event) {
  m_handover.load(std::memory_order_acquire);
  // The cast below is valid only for this type; SentEvent shares it. Qt deletes the event after
  // this returns, which is what releases a thread waiting in SendTask.
  if (event->type() != PostedEvent::Kind()) {
    QDialog::customEvent(event);
    return;
  }
  auto* posted = static_cast<PostedEvent*>(event);
  if (posted->m_task)
    posted->m_task();
  else
    Dispatch(posted->m_message, posted->m_wParam, posted->m_lParam);
}

void CDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // A frameless pop-up still shows its modal frame.
  if (isWindow() && m_template && !(m_template->style & DsCaption) &&
      (m_template->style & DsModalFrame)) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so a 200x100
    // dialog draws 199x99 to keep its right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// Qt's own accept and reject calls become ordinary commands, so OnOK and OnCancel decide.
// EndDialog calls done() directly, which does not come back through these two.
void CDialog::accept() { Dispatch(WM_COMMAND, IDOK, 0); }

void CDialog::reject() { Dispatch(WM_COMMAND, IDCANCEL, 0); }

}  // namespace platform::ui
