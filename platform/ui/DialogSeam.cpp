// SPDX-License-Identifier: MIT
#include "platform/ui/DialogSeam.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/ui/WinApp.h"

namespace platform::ui {
namespace {

// Open and save differ only in the dialog's mode; both give the one file chosen.
bool RunFileDialog(const FileOpenRequest& r, QFileDialog::AcceptMode accept,
                   QFileDialog::FileMode files, QString* path) {
  QFileDialog dialog(r.owner, r.title);
  dialog.setAcceptMode(accept);
  dialog.setFileMode(files);
  dialog.setNameFilters(r.filters);
  // QList's first() needs a non-empty list, so a request without filters skips this step.
  if (!r.filters.isEmpty()) dialog.selectNameFilter(r.filters.first());
  dialog.setDefaultSuffix(r.defaultSuffix);
  if (!r.initialName.isEmpty()) dialog.selectFile(r.initialName);
  // A cancelled dialog returns before *path is written, so the caller's string keeps its old
  // value.
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  *path = chosen.first();
  return true;
}

// The real dialogs.
class QtDialogs : public DialogSeam {
 public:
  int RunMessageBox(const MessageBoxRequest& r) override { return Run(r, nullptr); }

  int RunCheckedMessageBox(const MessageBoxRequest& r, bool* checked) override {
    return Run(r, checked);
  }

  bool RunFileOpen(const FileOpenRequest& r, QString* path) override {
    return RunFileDialog(r, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, path);
  }

  bool RunFileSave(const FileOpenRequest& r, QString* path) override {
    return RunFileDialog(r, QFileDialog::AcceptSave, QFileDialog::AnyFile, path);
  }

 private:
  // Both message-box entry points end here; a null checked means no check box, even if checkText
  // is set. *checked is written only when a check box was made, so the caller must give it a
  // starting value, as CheckedMessageBox does.
  static int Run(const MessageBoxRequest& r, bool* checked) {
    QMessageBox box(r.owner);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    box.setIcon(ToQtIcon(r.Icon()));
    // The mask drops the icon bits: MB_YESNO | MB_ICONWARNING is 0x34, and 0x34 & 0x0F is 0x4, the
    // Yes/No pair. A button type not listed gets a lone OK.
    switch (r.type & MB_TYPEMASK) {
      case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
      case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    QCheckBox* check = nullptr;
    if (checked != nullptr && !r.checkText.isEmpty()) {
      // The box is the parent and deletes the check box with itself, so check is valid only until
      // Run returns.
      check = new QCheckBox(r.checkText, &box);
      check->setAccessibleName(r.checkText);
      check->setToolTip(r.checkText);
      box.setCheckBox(check);
    }
    const int pressed = box.exec();
    if (check != nullptr) *checked = check->isChecked();
    switch (pressed) {
      case QMessageBox::Cancel: return IDCANCEL;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      default: return IDOK;
    }
  }

  static QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
      case MessageIcon::Error: return QMessageBox::Critical;
      case MessageIcon::Question: return QMessageBox::Question;
      case MessageIcon::Warning: return QMessageBox::Warning;
      case MessageIcon::Information: return QMessageBox::Information;
      case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
  }
};

// Built on first use, so CurrentSeam can take its address without depending on the order of static
// initialisation.
QtDialogs& RealDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

// Returns a reference to the pointer itself, so that ScriptedDialogs can swap the seam by
// assigning to the result.
DialogSeam*& CurrentSeam() {
  static DialogSeam* seam = &RealDialogs();
  return seam;
}

// The button a script gives when it has no answer: 0x24 masks to 0x4, so IDYES; OK and OK/Cancel
// boxes both give IDOK.
int FirstButton(uint32_t type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; }

}  // namespace

MessageIcon MessageBoxRequest::Icon() const {
  // Only the icon nibble counts: 0x31 & 0xF0 is 0x30, the warning icon. Values without a case
  // here, zero among them, mean no icon.
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return MessageIcon::Error;
    case MB_ICONQUESTION: return MessageIcon::Question;
    case MB_ICONWARNING: return MessageIcon::Warning;
    case MB_ICONINFORMATION: return MessageIcon::Information;
    default: return MessageIcon::None;
  }
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type) {
  MessageBoxRequest request;
  // The owner is settled before the seam is called, so a script records the same owner the real
  // dialog would get. It can still be null while no main window is set.
  request.owner = owner ? owner : MainWindow();
  request.text = text;
  request.caption = caption;
  request.type = type;
  return CurrentSeam()->RunMessageBox(request);
}

int CheckedMessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type,
                      const QString& checkText, bool* checked) {
  MessageBoxRequest request;
  request.owner = owner ? owner : MainWindow();
  request.text = text;
  request.caption = caption;
  request.type = type;
  request.checkText = checkText;
  // The seam gets a valid pointer even when the caller passes null, so implementations write
  // through it unchecked. Starting at false covers the real dialog leaving it alone when checkText
  // is empty.
  bool ticked = false;
  const int button = CurrentSeam()->RunCheckedMessageBox(request, &ticked);
  if (checked != nullptr) *checked = ticked;
  return button;
}

int AppMessageBox(const QString& text, uint32_t type) {
  // A bare MB_YESNO (0x4) becomes 0x34; a type that already has icon bits is left as it is.
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONWARNING;
  return MessageBox(nullptr, text, AppTitle(), type);
}

bool GetOpenFileName(const FileOpenRequest& request, QString* path) {
  FileOpenRequest r = request;
  if (!r.owner) r.owner = MainWindow();
  return CurrentSeam()->RunFileOpen(r, path);
}

bool GetSaveFileName(const FileOpenRequest& request, QString* path) {
  FileOpenRequest r = request;
  // Set on the copy, whatever the caller passed; a script keeps open and save requests in one
  // list, where this flag tells them apart.
  r.save = true;
  if (!r.owner) r.owner = MainWindow();
  return CurrentSeam()->RunFileSave(r, path);
}

// The current seam is saved before it is replaced, since the destructor puts it back. Scripts that
// overlap must therefore end in the reverse order of their creation.
ScriptedDialogs::ScriptedDialogs() : m_previous(CurrentSeam()) { CurrentSeam() = this; }

// The hook's presence is what makes a script strict, so passing an empty function leaves it
// lenient.
ScriptedDialogs::ScriptedDialogs(FailureHook onFailure) : ScriptedDialogs() {
  m_onFailure = std::move(onFailure);
}

ScriptedDialogs::~ScriptedDialogs() {
  // Restored before the leftovers are reported, so a dialog raised by the failure hook goes to the
  // previous seam and not to this dying script.
  CurrentSeam() = m_previous;
  for (const Answer& answer : m_answers)
    Fail(QStringLiteral("a scripted message box never came: \"%1\"").arg(answer.text));
  for (const QString& file : m_files)
    Fail(QStringLiteral("a scripted file dialog never came: \"%1\"").arg(file));
}

QStringList ScriptedDialogs::MessageTexts() const {
  QStringList texts;
  for (const MessageBoxRequest& r : m_boxes) texts.append(r.text);
  return texts;
}

void ScriptedDialogs::Clear() {
  m_answers.clear();
  m_files.clear();
  m_boxes.clear();
  m_fileDialogs.clear();
  m_unexpected.clear();
}

// A lenient script returns before recording anything, so Unexpected() stays empty and the empty
// hook is never called.
void ScriptedDialogs::Fail(const QString& problem) {
  if (!IsStrict()) return;
  m_unexpected.append(problem);
  m_onFailure(problem);
}

// Picks the answer for either kind of message box. The request is recorded first, so
// MessageBoxes() lists it however it is answered.
ScriptedDialogs::Answer ScriptedDialogs::Take(const MessageBoxRequest& request) {
  m_boxes.append(request);
  const bool allowed = m_allowed.contains(request.text);
  // An allowed box leaves the queue alone unless the next answer names it.
  if (!m_answers.isEmpty() && (!allowed || m_answers.first().text == request.text)) {
    // Answers are used strictly from the front. One whose text does not match is still used up and
    // its button returned, after the mismatch is reported; the queue is not searched for a better
    // match.
    const Answer answer = m_answers.takeFirst();
    if (!answer.text.isEmpty() && answer.text != request.text)
      Fail(QStringLiteral("message box \"%1\" came where \"%2\" was scripted")
               .arg(request.text, answer.text));
    return answer;
  }
  if (!allowed) Fail(QStringLiteral("unexpected message box: \"%1\"").arg(request.text));
  return {request.text, FirstButton(request.type), false};
}

int ScriptedDialogs::RunMessageBox(const MessageBoxRequest& request) {
  return Take(request).button;
}

int ScriptedDialogs::RunCheckedMessageBox(const MessageBoxRequest& request, bool* checked) {
  // A queued tick counts only if the request has check text, as the real dialog makes no check box
  // without it.
  const Answer answer = Take(request);
  *checked = answer.checked && !request.checkText.isEmpty();
  return answer.button;
}

bool ScriptedDialogs::RunFileOpen(const FileOpenRequest& request, QString* path) {
  m_fileDialogs.append(request);
  if (m_files.isEmpty()) {
    Fail(QStringLiteral("unexpected file dialog: \"%1\"").arg(request.title));
    return false;
  }
  // An empty name is the mark QueueCancel leaves: a scripted cancel, which returns false without
  // being reported, unlike an empty queue.
  const QString next = m_files.takeFirst();
  if (next.isEmpty()) return false;
  *path = next;
  return true;
}

bool ScriptedDialogs::RunFileSave(const FileOpenRequest& request, QString* path) {
  return RunFileOpen(request, path);
}

}  // namespace platform::ui
