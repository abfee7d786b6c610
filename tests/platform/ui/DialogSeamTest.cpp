// SPDX-License-Identifier: MIT
// Message boxes and the file-open dialog: the scripted seam, and the real
// Qt dialogs the default seam shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "tests/platform/ui/SyntheticTemplates.h"
#include "tests/support/ModalWatcher.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestApplication.h"

using namespace platform::ui;
using namespace testui;
using sonvelle::test::ModalWatcher;
using sonvelle::test::StrictDialogs;

namespace {

// Checks message boxes and the file-open call in two ways. While a script object is alive, it
// answers calls from entries queued beforehand and records the requests for later checks. With no
// script, a real Qt dialog comes up, and a ModalWatcher callback reads it and closes it from
// inside the blocking call. A script is in force only for its C++ scope, so answers must be queued
// before the call and blocks decide which script is asked. The last two tests need no dialog: they
// cover the application title and nested wait cursors.
TEST(DialogSeam, ScriptRecordsTextCaptionIconAndOwner) {
  CDialog main(window::kTemplate);
  ASSERT_TRUE(main.Create());
  // AppMessageBox takes no owner argument; the owner recorded for it below is the window set here.
  SetMainWindow(&main);
  CDialog login(form::kTemplate);
  ASSERT_TRUE(login.Create());
  StrictDialogs script;
  script.QueueAnswer(QStringLiteral("Camera not found!"), IDOK);
  script.QueueAnswer(QStringLiteral("Authentication failed!"), IDOK);
  EXPECT_EQ(AppMessageBox(QStringLiteral("Camera not found!")), IDOK);
  EXPECT_EQ(MessageBox(&login, QStringLiteral("Authentication failed!"), QStringLiteral("Warning"),
                       MB_OK),
            IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 2);
  const MessageBoxRequest& app = script.MessageBoxes()[0];
  EXPECT_EQ(app.caption, AppTitle());
  EXPECT_EQ(app.caption, QStringLiteral("sonvelle-test"));
  // The call passed no style, so the warning icon comes from AppMessageBox itself.
  EXPECT_EQ(app.Icon(), MessageIcon::Warning);
  EXPECT_EQ(app.owner, &main);
  const MessageBoxRequest& own = script.MessageBoxes()[1];
  EXPECT_EQ(own.caption, QStringLiteral("Warning"));
  // MB_OK alone names no icon, and none is added for a box with an explicit owner and caption.
  EXPECT_EQ(own.Icon(), MessageIcon::None);
  EXPECT_EQ(own.owner, &login);
  EXPECT_EQ(script.MessageTexts(), (QStringList{QStringLiteral("Camera not found!"),
                                                QStringLiteral("Authentication failed!")}));
  // The main window is a local of this test, so the global pointer to it is cleared before the
  // dialog is destroyed.
  SetMainWindow(nullptr);
}

// Answers queued without a text fit whatever box comes next and are used up in order. Once the two
// are gone, the box's own style decides: MB_YESNO gives IDYES and MB_OKCANCEL gives IDOK.
TEST(DialogSeam, ScriptAnswersInOrderThenWithTheFirstButton) {
  ScriptedDialogs script;
  script.QueueAnswer(IDCANCEL);
  script.QueueAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("a"), QStringLiteral("c"), MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("b"), QStringLiteral("c"), MB_YESNO), IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("c"), QStringLiteral("c"), MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("d"), QStringLiteral("c"), MB_OKCANCEL), IDOK);
}

// Strict mode: every box and file dialog must be scripted. What is not fails the test
// through the hook, with what it showed, and is still answered the lenient way.
TEST(DialogSeam, StrictScriptReportsWhatWasNotScripted) {
  // Declared outside the block because the script still calls the hook while it is being
  // destroyed, so the list must outlive it.
  QStringList reported;
  {
    // Passing a hook is what makes the script strict; the one built without arguments in the next
    // test is lenient.
    ScriptedDialogs script([&](const QString& problem) { reported.append(problem); });
    EXPECT_TRUE(script.IsStrict());
    // An allowed text is not used up: the box comes twice below, gets its first button both times
    // and leaves the queued answers for later boxes.
    script.AllowMessage(QStringLiteral("Camera not found!"));
    script.QueueAnswer(QStringLiteral("b"), IDNO);
    // Carries no text, so it fits the box "any text" without a report.
    script.QueueAnswer(IDCANCEL);
    // By the time "surprise" is shown this is the head of the queue. It is spent on that box
    // although the texts differ, which is why the report names both.
    script.QueueAnswer(QStringLiteral("never shown"), IDOK);
    script.QueueFile(QStringLiteral("/tmp/never.mp3"));
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Camera not found!"), QString(), MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Camera not found!"), QString(), MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("b"), QString(), MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("any text"), QString(), MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'|').toStdString();
    // The queued answer names another text: answered, and reported.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("surprise"), QString(), MB_OK), IDOK);
    // Nothing queued and not allowed: the first button, and reported.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("File upload is failed!"), QString(), MB_YESNO),
              IDYES);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("\"surprise\""))) << reported[0].toStdString();
    EXPECT_TRUE(reported[0].contains(QStringLiteral("\"never shown\"")))
        << reported[0].toStdString();
    EXPECT_TRUE(reported[1].contains(QStringLiteral("File upload is failed!")))
        << reported[1].toStdString();
    // The script keeps its own list of the same problems, in the same order as the hook received
    // them.
    EXPECT_EQ(script.Unexpected(), reported);
    // The queued name goes to the first file dialog; a second one was not scripted.
    FileOpenRequest request;
    request.title = QStringLiteral("Select the upload music files");
    QString path;
    EXPECT_TRUE(GetOpenFileName(request, &path));
    // The only queued name went to the call before, so this one is treated as cancelled and
    // becomes the third report, identified by the dialog's title.
    EXPECT_FALSE(GetOpenFileName(request, &path));
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[2].contains(request.title)) << reported[2].toStdString();
    // These two entries are left unused on purpose: one box answer and one file dialog result,
    // each worth one report at the end of the block, so 3 reports become 5.
    script.QueueAnswer(QStringLiteral("left over"), IDOK);
    script.QueueCancel();
  }
  // What was scripted but never came is reported when the script ends.
  ASSERT_EQ(reported.size(), 5);
  // Leftover box answers are reported before leftover file dialogs.
  EXPECT_TRUE(reported[3].contains(QStringLiteral("left over"))) << reported[3].toStdString();
  EXPECT_TRUE(reported[4].contains(QStringLiteral("file dialog"))) << reported[4].toStdString();
}

// The same two situations that strict mode reports: a box whose text differs from the queued one,
// then a box with nothing queued. Both are answered with IDOK and neither is noted as unexpected.
TEST(DialogSeam, LenientScriptReportsNothing) {
  ScriptedDialogs script;
  EXPECT_FALSE(script.IsStrict());
  script.QueueAnswer(QStringLiteral("a"), IDOK);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("b"), QString(), MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("c"), QString(), MB_OK), IDOK);
  EXPECT_TRUE(script.Unexpected().isEmpty());
}

TEST(DialogSeam, ScriptedFileDialogGivesQueuedNamesAndCancels) {
  StrictDialogs script;
  script.QueueFile(QStringLiteral("/tmp/a.mp3"));
  script.QueueCancel();
  FileOpenRequest request;
  request.title = QStringLiteral("Select the upload music files");
  // A marker value, so that a name written by the call can be told from one that was there before.
  QString path = QStringLiteral("untouched");
  EXPECT_TRUE(GetOpenFileName(request, &path));
  EXPECT_EQ(path, QStringLiteral("/tmp/a.mp3"));
  // Set again because the first call overwrote it; a cancelled dialog must leave the caller's
  // string alone.
  path = QStringLiteral("untouched");
  EXPECT_FALSE(GetOpenFileName(request, &path));
  EXPECT_EQ(path, QStringLiteral("untouched"));
  // The cancelled dialog is recorded too, not just the one that gave a name.
  ASSERT_EQ(script.FileDialogs().size(), 2);
  EXPECT_EQ(script.FileDialogs()[0].title, request.title);
}

TEST(DialogSeam, NestedScriptsRestoreTheOuterOne) {
  StrictDialogs outer;
  outer.QueueAnswer(QStringLiteral("outer"), IDOK);
  {
    // Takes over from the outer script until the block ends. The outer one is strict and has only
    // "outer" queued, so a box that reached it from in here would be reported.
    StrictDialogs inner;
    inner.QueueAnswer(QStringLiteral("inner"), IDOK);
    MessageBox(nullptr, QStringLiteral("inner"), QString(), MB_OK);
    EXPECT_EQ(inner.MessageBoxes().size(), 1);
  }
  MessageBox(nullptr, QStringLiteral("outer"), QString(), MB_OK);
  // Holds one text only, which shows that the inner box was not recorded here as well.
  EXPECT_EQ(outer.MessageTexts(), QStringList{QStringLiteral("outer")});
}

// The default seam shows a real QMessageBox: read it while it is up, then press OK.
TEST(DialogSeam, RealMessageBoxShowsTextCaptionAndIcon) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool answered = false;
  // The callback has to press the button itself: AppMessageBox returns only after the box is
  // answered, so code placed after the call would come too late.
  ModalWatcher watcher([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // Ignores other widgets, and keeps the first reading if the watcher calls again for a box
    // already answered.
    if (!box || answered) return;
    answered = true;
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    buttons = int(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(AppMessageBox(QStringLiteral("File upload is completed!")), IDOK);
  EXPECT_EQ(text, QStringLiteral("File upload is completed!"));
  EXPECT_EQ(title, AppTitle());
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, 1);
}

// A question with "Don't ask again": the script says which button and whether the box is
// ticked; the box's text is kept with the request, and a plain box never reports a tick.
TEST(DialogSeam, ScriptedCheckBoxGivesTheQueuedTickWithTheButton) {
  const QString dontAsk = QStringLiteral("Don't ask again");
  // One row per way of queuing an answer. In the last row a tick is queued but the box has no
  // check box, so the expected result is false.
  struct Case {
    const char* name;
    bool queueTick;     // QueueAnswer with a tick (true) or the two-argument form
    bool ticked;        // the tick queued
    QString checkText;  // the box's check box, empty for none
    int button;
    bool expected;
  };
  const Case cases[] = {
      {"ticked", true, true, dontAsk, IDYES, true},
      {"left unticked", true, false, dontAsk, IDNO, false},
      {"queued without a tick", false, false, dontAsk, IDYES, false},
      {"a box without a check box", true, true, QString(), IDNO, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new script for each row, so the request count below is 1 every time and no answer carries
    // over.
    StrictDialogs script;
    if (c.queueTick)
      script.QueueAnswer(QStringLiteral("Overwrite?"), c.button, c.ticked);
    else
      script.QueueAnswer(QStringLiteral("Overwrite?"), c.button);
    // Starts as the opposite of the expected value: a call that never wrote the result would fail
    // in every row, including those that expect false.
    bool checked = !c.expected;
    EXPECT_EQ(CheckedMessageBox(nullptr, QStringLiteral("Overwrite?"), QStringLiteral("Announce"),
                                MB_YESNO | MB_ICONQUESTION, c.checkText, &checked),
              c.button);
    EXPECT_EQ(checked, c.expected);
    ASSERT_EQ(script.MessageBoxes().size(), 1);
    EXPECT_EQ(script.MessageBoxes()[0].checkText, c.checkText);
    EXPECT_EQ(script.MessageBoxes()[0].Icon(), MessageIcon::Question);
  }
}

// The real box shows the check box under its text, named for screen readers; what the user
// left ticked comes back with the button, ticked or not.
TEST(DialogSeam, RealMessageBoxReportsItsCheckBox) {
  for (const bool tick : {true, false}) {
    SCOPED_TRACE(tick ? "ticked" : "unticked");
    QString shown, name, tip;
    // Starts true so that the check for an unticked start passes only if the callback really read
    // the check box.
    bool startedTicked = true;
    bool answered = false;
    ModalWatcher watcher([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || answered) return;
      answered = true;
      QCheckBox* check = box->checkBox();
      // A box without its check box is still closed, but with No. The call then returns and the
      // IDYES check fails, where an unanswered box would block the test.
      if (check == nullptr) {
        box->button(QMessageBox::No)->click();
        return;
      }
      shown = check->text();
      name = check->accessibleName();
      tip = check->toolTip();
      // Read before the click below changes it.
      startedTicked = check->isChecked();
      if (tick) check->click();
      box->button(QMessageBox::Yes)->click();
    });
    // The opposite of what is expected, so the call must write the result in both rounds.
    bool checked = !tick;
    EXPECT_EQ(
        CheckedMessageBox(nullptr, QStringLiteral("Overwrite slot 5?"), AppTitle(),
                          MB_YESNO | MB_ICONQUESTION, QStringLiteral("Don't ask again"), &checked),
        IDYES);
    EXPECT_EQ(checked, tick);
    EXPECT_EQ(shown, QStringLiteral("Don't ask again"));
    EXPECT_EQ(name, shown);
    EXPECT_EQ(tip, shown);
    EXPECT_FALSE(startedTicked);
  }
}

TEST(DialogSeam, RealFileDialogOpensExistingFilesWithTheGivenFilters) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("song.mp3"));
  {
    // The inner scope closes the file, so its bytes are on disk before the dialog lists the
    // folder.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID3", 3);
  }
  FileOpenRequest request;
  request.title = QStringLiteral("Select the upload music files");
  request.filters =
      QStringList{QStringLiteral("mp3 file (*.mp3)"), QStringLiteral("All files(*.*)")};
  request.defaultSuffix = QStringLiteral("mp3");
  // The mode and accept defaults differ from the values expected later, so those checks cannot
  // pass on a dialog that was never seen.
  struct Seen {
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
  } seen;
  // One watcher serves both calls; this flag switches it from opening the file to cancelling.
  bool cancelNext = false;
  ModalWatcher watcher([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (!dialog) return;
    seen = {dialog->windowTitle(),   dialog->nameFilters(), dialog->selectedNameFilter(),
            dialog->defaultSuffix(), dialog->fileMode(),    dialog->acceptMode()};
    if (cancelNext) {
      dialog->reject();
      return;
    }
    dialog->setDirectory(dir.path());
    dialog->selectFile(file);
    // Enter in the file name box opens the file, as a user would.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      QTest::keyClick(name, Qt::Key_Return);
  });
  QString path;
  ASSERT_TRUE(GetOpenFileName(request, &path));
  // Compared in canonical form, since the temporary folder may be reached through a symbolic link
  // and the two spellings could differ.
  EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
  EXPECT_EQ(seen.title, request.title);
  EXPECT_EQ(seen.filters, request.filters);
  EXPECT_EQ(seen.selectedFilter, request.filters.first());
  EXPECT_EQ(seen.suffix, QStringLiteral("mp3"));
  EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
  EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);
  cancelNext = true;
  // Emptied so that a name left from the first call is not mistaken for one written by the
  // cancelled call.
  path.clear();
  EXPECT_FALSE(GetOpenFileName(request, &path));
  EXPECT_TRUE(path.isEmpty());
}

struct TitleCase {
  const char* argv0;
  const char* title;
};

// Only the last extension goes, so "./a.b.c" gives "a.b". A leading dot does not start an
// extension, so ".hidden" stays whole.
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
    // The end of the inner cursor must not take away the one the outer object still holds.
    EXPECT_TRUE(IsWaitCursorShown());
  }
  EXPECT_FALSE(IsWaitCursorShown());
}

}  // namespace
