// SPDX-License-Identifier: MIT
#pragma once
// CDialog: a dialog built from a numbered template of the program, with controls
// found by identifier, numbered messages, timers and modal runs.
//
// How to use it:
//   class CDlgFoo : public platform::ui::CDialog {
//    public:
//     CDlgFoo() : CDialog(131) {}                 // template number; owner = main window
//    protected:
//     bool OnInitDialog() override;               // controls exist here; base first
//     bool OnCommand(int id) override;            // button ids (and IDOK/IDCANCEL from
//                                                 // Enter/Escape); return CDialog::OnCommand
//                                                 // for ids you do not handle
//     bool OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
//                    intptr_t* result) override;  // WM_USER+ messages; false = not handled
//     void OnTimer(uint32_t id) override;         // SetTimer(id, ms) / KillTimer(id)
//     void OnClose() override;                    // close box / Alt+F4; default = IDCANCEL
//   };
//   CDlgFoo dlg; int r = dlg.DoModal();          // IDOK / IDCANCEL, owner disabled meanwhile
//   page.Create(parentDialog);                    // child window from a DsChild template
//
// Controls: GetDlgItem(id) / Item<QLineEdit>(id) (objectName is the decimal
// id), Set/GetDlgItemText, Set/GetDlgItemInt, ShowDlgItem, EnableDlgItem.
// A ListView control is a QTreeWidget in report form (columns are added by
// the dialog; row data goes in Qt::UserRole of column 0); a ProgressBar is a
// QProgressBar; Static is a QLabel; Edit a QLineEdit; buttons QPushButton.
// Messages: PostMessage (any thread, delivered in order on the dialog's
// thread), PostTask (runs a function in the same queue), SendTask and
// SendMessage (the same queue, and the caller waits until it has run or the
// dialog has gone). Dispatch routes
// WM_COMMAND, WM_TIMER, WM_CLOSE and WM_SYSCOMMAND to their handlers and the
// rest to OnMessage.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/WindowMessages.h"

class QMenu;
class QTimer;

namespace platform::ui {

class CDialog : public QDialog {
  Q_OBJECT

 public:
  // owner: the window that a modal run disables; null means the main window.
  explicit CDialog(int templateId, QWidget* owner = nullptr);
  ~CDialog() override;

  // Builds the window, runs OnInitDialog, disables the owner and runs a
  // modal loop until EndDialog; returns its result (-1 without a template).
  int DoModal();
  // Builds the window without a modal loop: a child of parent for a DsChild
  // template, otherwise a top-level window owned by parent. Shown only when
  // the template says visible. false without a template or when built before.
  bool Create(QWidget* parent = nullptr);
  // Ends a modal run with result; a modeless dialog is hidden and remembers it.
  void EndDialog(int result);
  bool IsEnded() const { return m_ended; }
  int EndResult() const { return m_endResult; }
  bool IsBuilt() const { return m_built; }
  int TemplateId() const { return m_templateId; }
  const BaseUnits& DialogBaseUnits() const { return m_base; }

  // Controls by identifier.
  QWidget* GetDlgItem(int id) const;
  template <class T>
  T* Item(int id) const {
    return qobject_cast<T*>(GetDlgItem(id));
  }
  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, int32_t value, bool isSigned = true);
  // A ProgressBar control at value of 0..maximum; false when id is no progress bar.
  bool SetDlgItemProgress(int id, int maximum, int value);
  // Whole text as a decimal number (surrounding blanks allowed); 0 and
  // *translated false when it is not one or does not fit.
  int32_t GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
  void ShowDlgItem(int id, bool show);
  void EnableDlgItem(int id, bool enable);
  bool IsDlgItemEnabled(int id) const;
  // The command Enter sends when no push button has the focus.
  void SetDefID(int id) { m_defId = id; }
  int GetDefID() const { return m_defId; }

  // Any thread: delivered in posting order on the dialog's thread.
  void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void PostTask(std::function<void()> task);
  // Any thread: runs the task on the dialog's thread and waits for it (at once on that thread).
  // The caller must not hold anything the dialog's thread waits for.
  void SendTask(const std::function<void()>& task);
  // Any thread: runs Dispatch on the dialog's thread and waits for its result.
  intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Routes one message to its handler, on the calling (dialog) thread.
  intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Each timer delivers WM_TIMER with its id; setting an id again restarts it.
  bool SetTimer(uint32_t id, uint32_t milliseconds);
  bool KillTimer(uint32_t id);
  bool HasTimer(uint32_t id) const { return m_timers.count(id) != 0; }

  // The window menu: Close, then a separator and the items appended here.
  // Opened by a right click on the dialog or by Alt+Space; an item sends its
  // command through WM_SYSCOMMAND.
  void AppendSystemMenuItem(uint32_t command, const QString& text);
  QMenu* SystemMenu();

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Button clicks, Enter (default id or IDOK) and Escape (IDCANCEL).
  virtual bool OnCommand(int id);
  virtual bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  virtual void OnTimer(uint32_t id);
  virtual void OnClose();
  virtual void OnSysCommand(uint32_t id, intptr_t lParam);
  // What the platform does with a close or system command nobody took.
  void DefaultClose();
  void DefaultSysCommand(uint32_t id, intptr_t lParam);

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void customEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 public slots:
  void accept() override;
  void reject() override;

 private:
  bool Build(QWidget* parent, bool child);
  void BuildControls(const DialogTemplate& t);
  void OnEnterKey();
  void Post(QEvent* event);

  int m_templateId;
  QPointer<QWidget> m_owner;
  const DialogTemplate* m_template = nullptr;
  BaseUnits m_base;
  bool m_built = false;
  bool m_modal = false;
  bool m_ended = false;
  int m_endResult = 0;
  int m_defId = IDOK;
  std::map<int, QWidget*> m_items;
  std::map<uint32_t, QTimer*> m_timers;
  QMenu* m_systemMenu = nullptr;
  // Posted events cross threads under the toolkit's own lock, which race checkers cannot
  // see; this counter repeats that hand-over where they can.
  std::atomic<uint32_t> m_handover{0};
};

}  // namespace platform::ui
