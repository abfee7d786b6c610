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

#include "platform/ui/WindowMessages.h"


namespace platform::ui {

enum class MessageIcon { None, Error, Question, Warning, Information };

struct MessageBoxRequest {
  QPointer<QWidget> owner;
  QString text;
  QString caption;
  uint32_t type = MB_OK;
  MessageIcon Icon() const;
};

struct FileOpenRequest {
  QPointer<QWidget> owner;
  QString title;
  QStringList filters;  // "description (pattern)"; the first is selected at first
  QString defaultSuffix;
  QString initialName;
};

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  // Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int RunMessageBox(const MessageBoxRequest& request) = 0;
  // true with the chosen file's full path; false when cancelled.
  virtual bool RunFileOpen(const FileOpenRequest& request, QString* path) = 0;
};

// Owner null means the main window.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type);
// Captioned with the application's title; with no icon given, the warning icon.
int AppMessageBox(const QString& text, uint32_t type = MB_OK);
bool GetOpenFileName(const FileOpenRequest& request, QString* path);

// Answers from a script while it lives (one at a time). A box with no
// answer queued gets its first button; a file dialog with none is cancelled.
class ScriptedDialogs : public DialogSeam {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void QueueAnswer(int button) { m_answers.append(button); }
  void QueueFile(const QString& path) { m_files.append(path); }
  void QueueCancel() { m_files.append(QString()); }

  const QList<MessageBoxRequest>& MessageBoxes() const { return m_boxes; }
  const QList<FileOpenRequest>& FileDialogs() const { return m_fileDialogs; }
  QStringList MessageTexts() const;
  void Clear();

  int RunMessageBox(const MessageBoxRequest& request) override;
  bool RunFileOpen(const FileOpenRequest& request, QString* path) override;

 private:
  DialogSeam* m_previous;
  QList<int> m_answers;
  QStringList m_files;
  QList<MessageBoxRequest> m_boxes;
  QList<FileOpenRequest> m_fileDialogs;
};

}  // namespace platform::ui
