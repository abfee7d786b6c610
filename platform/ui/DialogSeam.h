// SPDX-License-Identifier: MIT
#pragma once
// Message boxes and the file-open dialog go through one seam. By default it
// shows the real dialogs; a test installs ScriptedDialogs to answer them and
// to read afterwards what each was given.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/ui/WindowMessages.h"

namespace platform::ui {

enum class MessageIcon { None, Error, Question, Warning, Information };

struct MessageBoxRequest {
  QPointer<QWidget> owner;
  QString text;
  QString caption;
  uint32_t type = MB_OK;
  // A check box under the text ("Don't ask again"); empty for none.
  QString checkText;
  MessageIcon Icon() const;
};

struct FileOpenRequest {
  QPointer<QWidget> owner;
  QString title;
  QStringList filters;  // "description (pattern)"; the first is selected at first
  QString defaultSuffix;
  QString initialName;
  bool save = false;  // a file to write (GetSaveFileName), which need not exist yet
};

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int RunMessageBox(const MessageBoxRequest& request) = 0;
  // The same with request.checkText's box, unticked at first; *checked says how it was left.
  virtual int RunCheckedMessageBox(const MessageBoxRequest& request, bool* checked) = 0;
  // true with the chosen file's full path; false when cancelled.
  virtual bool RunFileOpen(const FileOpenRequest& request, QString* path) = 0;
  // The same for a file to write; request.save is true.
  virtual bool RunFileSave(const FileOpenRequest& request, QString* path) = 0;
};

// Owner null means the main window.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type);
// Captioned with the application's title; with no icon given, the warning icon.
int AppMessageBox(const QString& text, uint32_t type = MB_OK);
// A box with a check box under its text; *checked is whether the user ticked it.
int CheckedMessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type,
                      const QString& checkText, bool* checked);
bool GetOpenFileName(const FileOpenRequest& request, QString* path);
// Asks where to write a file; an existing one is confirmed by the dialog before it is chosen.
bool GetSaveFileName(const FileOpenRequest& request, QString* path);

// Answers from a script while it lives (one at a time).
// Lenient (the default): a box with no answer queued gets its first button; a
// file dialog with no name queued is cancelled.
// Strict: every box and file dialog must have been scripted (a queued answer,
// a queued name or cancel, or an allowed text). Anything else is answered the
// lenient way, kept in Unexpected() and handed to the failure hook, and so is
// an answer or name still queued when the script ends.
class ScriptedDialogs : public DialogSeam {
 public:
  using FailureHook = std::function<void(const QString& problem)>;

  ScriptedDialogs();
  // Strict, reporting each problem to onFailure.
  explicit ScriptedDialogs(FailureHook onFailure);
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // The next box gets button; with a text, the box must show exactly that text.
  void QueueAnswer(int button) { m_answers.append({QString(), button}); }
  void QueueAnswer(const QString& text, int button) { m_answers.append({text, button}); }
  // For a box with a check box: the button, and whether the box is left ticked. A box with a
  // check box that gets an answer queued without one is left unticked, and the other way round
  // the tick is ignored.
  void QueueAnswer(const QString& text, int button, bool checked) {
    m_answers.append({text, button, checked});
  }
  // Strict: a box with this text may come any number of times; it gets its first button.
  void AllowMessage(const QString& text) { m_allowed.append(text); }
  void QueueFile(const QString& path) { m_files.append(path); }
  void QueueCancel() { m_files.append(QString()); }

  bool IsStrict() const { return static_cast<bool>(m_onFailure); }
  const QList<MessageBoxRequest>& MessageBoxes() const { return m_boxes; }
  const QList<FileOpenRequest>& FileDialogs() const { return m_fileDialogs; }
  QStringList MessageTexts() const;
  // Strict: what came unscripted or was left unused, in order.
  const QStringList& Unexpected() const { return m_unexpected; }
  // Forgets what was shown and what is queued; allowed texts stay.
  void Clear();

  int RunMessageBox(const MessageBoxRequest& request) override;
  int RunCheckedMessageBox(const MessageBoxRequest& request, bool* checked) override;
  bool RunFileOpen(const FileOpenRequest& request, QString* path) override;
  // Takes the same queue of names as RunFileOpen.
  bool RunFileSave(const FileOpenRequest& request, QString* path) override;

 private:
  struct Answer {
    QString text;  // empty: any text
    int button;
    bool checked = false;
  };
  void Fail(const QString& problem);
  Answer Take(const MessageBoxRequest& request);

  DialogSeam* m_previous;
  FailureHook m_onFailure;
  QList<Answer> m_answers;
  QStringList m_allowed;
  QStringList m_files;
  QList<MessageBoxRequest> m_boxes;
  QList<FileOpenRequest> m_fileDialogs;
  QStringList m_unexpected;
};

}  // namespace platform::ui
