// Message boxes and the file-open dialog: the scripted seam, and the real
// Qt dialogs the default seam shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "tests/ui/QtAppEnvironment.h"
#include "tests/ui/SyntheticTemplates.h"

using namespace platform::ui;
using namespace testui;
using testui::WaitUntil;

namespace {

// Checks the replaceable layer behind message boxes and the file-open dialog, then title
// derivation and wait cursors. While a ScriptedDialogs object lives, requests go to it: it records
// them and answers from its queues. With none in place, real Qt dialogs run modally and block the
// caller, so those tests operate them from a timer that fires inside the dialog's event loop.
TEST(DialogSeam, ScriptRecordsTextCaptionIconAndOwner) {
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  // AppMessageBox takes no owner argument; the window registered here becomes the owner of its
  // boxes, as checked below.
  SetMainWindow(&main);
  CDialog login(form::kTemplate);
  ASSERT_TRUE(login.Create());
  ScriptedDialogs script;
  EXPECT_EQ(AppMessageBox(QStringLiteral("Camera not found!")), IDOK);
  EXPECT_EQ(MessageBox(&login, QStringLiteral("Authentication failed!"), QStringLiteral("Warning"),
                       MB_OK),
            IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 2);
  const MessageBoxRequest& app = script.MessageBoxes()[0];
  EXPECT_EQ(app.caption, AppTitle());
  EXPECT_EQ(app.caption, QStringLiteral("sonvelle-test"));
  // Called with text alone, AppMessageBox carries the warning icon, whereas plain MB_OK flags
  // given to MessageBox mean no icon.
  EXPECT_EQ(app.Icon(), MessageIcon::Warning);
  EXPECT_EQ(app.owner, &main);
  const MessageBoxRequest& own = script.MessageBoxes()[1];
  EXPECT_EQ(own.caption, QStringLiteral("Warning"));
  EXPECT_EQ(own.Icon(), MessageIcon::None);
  EXPECT_EQ(own.owner, &login);
  EXPECT_EQ(script.MessageTexts(),
            (QStringList{QStringLiteral("Camera not found!"), QStringLiteral("Authentication failed!")}));
  // The registration would otherwise outlast main, which is destroyed when this test returns.
  SetMainWindow(nullptr);
}

// Two queued answers serve the first two boxes. After that the first button of each set is used:
// Yes for MB_YESNO, OK for MB_OKCANCEL.
TEST(DialogSeam, ScriptAnswersInOrderThenWithTheFirstButton) {
  ScriptedDialogs script;
  script.QueueAnswer(IDCANCEL);
  script.QueueAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("a"), QStringLiteral("c"), MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("b"), QStringLiteral("c"), MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("c"), QStringLiteral("c"), MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("d"), QStringLiteral("c"), MB_OKCANCEL), IDOK);
}

TEST(DialogSeam, ScriptedFileDialogGivesQueuedNamesAndCancels) {
  ScriptedDialogs script;
  script.QueueFile(QStringLiteral("/tmp/a.mp3"));
  script.QueueCancel();
  FileOpenRequest request;
  request.title = QStringLiteral("Select the upload music files");
  // A marker value that shows whether a call wrote the path: a cancelled dialog must leave it as
  // it was.
  QString path = QStringLiteral("untouched");
  EXPECT_TRUE(GetOpenFileName(request, &path));
  EXPECT_EQ(path, QStringLiteral("/tmp/a.mp3"));
  path = QStringLiteral("untouched");
  EXPECT_FALSE(GetOpenFileName(request, &path));
  EXPECT_FALSE(GetOpenFileName(request, &path));  // nothing queued: cancelled
  EXPECT_EQ(path, QStringLiteral("untouched"));
  // Cancelled requests are recorded too, including the one that found the queue empty.
  ASSERT_EQ(script.FileDialogs().size(), 3);
  EXPECT_EQ(script.FileDialogs()[0].title, request.title);
}

TEST(DialogSeam, NestedScriptsRestoreTheOuterOne) {
  ScriptedDialogs outer;
  {
    // Takes over from outer on construction and hands back on destruction, so scripts must end in
    // the reverse order of their creation; the block ensures that.
    ScriptedDialogs inner;
    MessageBox(nullptr, QStringLiteral("inner"), QString(), MB_OK);
    EXPECT_EQ(inner.MessageBoxes().size(), 1);
  }
  MessageBox(nullptr, QStringLiteral("outer"), QString(), MB_OK);
  EXPECT_EQ(outer.MessageTexts(), QStringList{QStringLiteral("outer")});
}

// The default seam shows a real QMessageBox: read it while it is up, then press OK.
TEST(DialogSeam, RealMessageBoxShowsTextCaptionAndIcon) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  // AppMessageBox returns only after its box is closed, so the timer has to be running before the
  // call.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The first ticks may come before the box is up; the next one tries again.
    if (!box) return;
    // Stopped before the click, so that no later tick handles a box that is already closing.
    poll.stop();
    // The values are copied out here because the box is out of reach once AppMessageBox has
    // returned.
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    buttons = int(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  EXPECT_EQ(AppMessageBox(QStringLiteral("File upload is completed!")), IDOK);
  EXPECT_EQ(text, QStringLiteral("File upload is completed!"));
  EXPECT_EQ(title, AppTitle());
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, 1);
}

TEST(DialogSeam, RealFileDialogOpensExistingFilesWithTheGivenFilters) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("song.mp3"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The dialog is expected in ExistingFile mode, so the file must be on disk before it can be
    // accepted.
    f.write("ID3", 3);
  }
  FileOpenRequest request;
  request.title = QStringLiteral("Select the upload music files");
  request.filters = QStringList{QStringLiteral("mp3 file (*.mp3)"), QStringLiteral("All files(*.*)")};
  request.defaultSuffix = QStringLiteral("mp3");
  struct Seen {
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    // This default and the next differ from the expected modes, so a dialog that was never seen
    // cannot pass the checks.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
  } seen;
  // Switches the one timer callback from accepting to rejecting, so both dialogs below share it.
  // Unlike the message box timer it keeps running, since the second dialog needs it.
  bool cancelNext = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = {dialog->windowTitle(), dialog->nameFilters(), dialog->selectedNameFilter(),
            dialog->defaultSuffix(), dialog->fileMode(), dialog->acceptMode()};
    if (cancelNext) {
      dialog->reject();
      return;
    }
    dialog->setDirectory(dir.path());
    // The edit is looked up by the object name Qt gives it inside its own widget-based dialog, so
    // accepting this way does not work with a native dialog.
    dialog->selectFile(file);
    // Enter in the file name box opens the file, as a user would.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      QTest::keyClick(name, Qt::Key_Return);
  });
  poll.start();
  QString path;
  ASSERT_TRUE(GetOpenFileName(request, &path));
  // Canonical paths are compared because the temporary directory may be reached through a symbolic
  // link.
  EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
  EXPECT_EQ(seen.title, request.title);
  EXPECT_EQ(seen.filters, request.filters);
  EXPECT_EQ(seen.selectedFilter, request.filters.first());
  EXPECT_EQ(seen.suffix, QStringLiteral("mp3"));
  EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);
  cancelNext = true;
  // Emptied so that the first result cannot be mistaken for one written by the cancelled call.
  path.clear();
  EXPECT_FALSE(GetOpenFileName(request, &path));
  EXPECT_TRUE(path.isEmpty());
}

struct TitleCase {
  const char* argv0;
  const char* title;
};

// Only the part after the last dot is dropped, so a.b.c gives a.b. A leading dot starts no
// extension: QFileInfo::completeBaseName would give an empty string for .hidden, where the title
// must keep the whole name.
TEST(DialogSeam, ApplicationTitleIsTheExecutableNameWithoutExtension) {
  const TitleCase cases[] = {
      {"/usr/bin/sonvelle", "sonvelle"},
      {"build/bin/sonvelle.exe", "sonvelle"},
      {"./a.b.c", "a.b"},
      {"/opt/.hidden", ".hidden"},
      {"sonvelle", "sonvelle"},
  };
  for (const TitleCase& c : cases)
    EXPECT_EQ(AppTitleFromPath(QString::fromUtf8(c.argv0)), QString::fromUtf8(c.title)) << c.argv0;
}

TEST(DialogSeam, WaitCursorsNestAndRestore) {
  EXPECT_FALSE(IsWaitCursorShown());
  {
    CWaitCursor outer;
    EXPECT_TRUE(IsWaitCursorShown());
    {
      CWaitCursor inner;
      EXPECT_TRUE(IsWaitCursorShown());
    }
    // The end of the inner cursor must not end the outer one; only the last to go restores the
    // normal cursor.
    EXPECT_TRUE(IsWaitCursorShown());
  }
  EXPECT_FALSE(IsWaitCursorShown());
}

}  // namespace
