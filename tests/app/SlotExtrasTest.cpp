// SPDX-License-Identifier: MIT
// Clearing a chosen file (Delete, "Clear file" in the path field's menu) and the
// tooltips: the panel's buttons, and camera names cut short by their column.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include "app/SlotTable.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;

// Drives the path fields and tooltips of the main window with synthetic Qt events, then reads back
// texts, enabled states and messages. Clear empties a slot's field by either route; for the menu
// route OpenFieldMenu raises the popup and ClearItem finds the entry in it. The tooltip is shared
// by the whole application, so a check hides the previous tip and waits for it to go before it
// asks for the next, or a stale tip would pass as the answer.
enum class ClearBy { DeleteKey, Menu };

// Sends the event a right click would cause and then polls for the popup. The field has to open
// its menu without blocking, because the polling starts after sendEvent returns. The result is
// null when no menu turns up, so callers assert on it.
QMenu* OpenFieldMenu(QLineEdit* field) {
  const QPoint at(4, 4);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
  QApplication::sendEvent(field, &event);
  QMenu* menu = nullptr;
  WaitUntil([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible();
  });
  return menu;
}

// The item is found by its object name, the resource id in decimal, so a changed caption still
// finds it and fails the text check in Clear instead. A null menu gives a null item.
QAction* ClearItem(QMenu* menu) {
  return menu ? menu->findChild<QAction*>(QString::number(res::kClearFileMenuItem)) : nullptr;
}

class SlotExtrasTest : public MainWindowTest {
 protected:
  // A failed ASSERT here leaves this helper but not the calling test, which goes on to its own
  // checks. The slot must be one SlotRow knows, as the row is used without a null check.
  void Clear(ClearBy by, int slot) {
    auto* field = m_dlg->Item<QLineEdit>(SlotRow(slot)->pathEdit);
    ASSERT_NE(field, nullptr);
    if (by == ClearBy::DeleteKey) {
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Delete);
      return;
    }
    QMenu* menu = OpenFieldMenu(field);
    ASSERT_NE(menu, nullptr);
    QAction* clear = ClearItem(menu);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear file"));
    EXPECT_TRUE(clear->isEnabled());
    // The field's own items stay in front of ours.
    EXPECT_GT(menu->actions().size(), 2);
    EXPECT_NE(menu->actions().first(), clear);
    // trigger() runs the action without a click on the popup, so the menu is closed by hand; left
    // open, it could be taken for the next menu OpenFieldMenu waits for.
    clear->trigger();
    menu->close();
  }
};

TEST_F(SlotExtrasTest, DeleteOrClearFileForgetsTheFileAndDisablesUpload) {
  // The address is from a block reserved for documentation, so it stands for no real camera.
  ChooseCamera(QStringLiteral("192.0.2.7"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  const QString song = MakeFile(QStringLiteral("s.mp3"), QByteArray("ID3abc"));
  // The two routes use different slots, so the second starts on a row the first has not touched.
  const struct {
    const char* name;
    ClearBy by;
    int slot;
  } cases[] = {{"Delete", ClearBy::DeleteKey, 2}, {"Clear file", ClearBy::Menu, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SlotControls& row = *SlotRow(c.slot);
    ChooseSlotFile(1, song);
    ChooseSlotFile(c.slot, song);
    // A Play button that shows "Stop" keeps its state and caption.
    m_dlg->EnableDlgItem(row.playButton, true);
    // Both values are set by hand and differ from a fresh row's disabled "Play", so a reset by the
    // clearing would show.
    m_dlg->SetDlgItemText(row.playButton, QStringLiteral("Stop"));
    // Without this the check for a disabled Upload after Clear could pass though clearing did
    // nothing.
    ASSERT_TRUE(m_dlg->IsDlgItemEnabled(row.uploadButton));

    Clear(c.by, c.slot);

    EXPECT_EQ(m_dlg->GetDlgItemText(row.pathEdit), QString());
    EXPECT_FALSE(m_dlg->IsDlgItemEnabled(row.uploadButton));
    EXPECT_TRUE(m_dlg->IsDlgItemEnabled(row.playButton));
    EXPECT_EQ(m_dlg->GetDlgItemText(row.playButton), QStringLiteral("Stop"));
    // Slot 1 holds the same file and is the control: clearing by path instead of by slot would
    // empty it too.
    EXPECT_EQ(m_dlg->GetDlgItemText(kPathEdit1), song);
    EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kUploadButton1));
    EXPECT_FALSE(m_dlg->IsEnded());
    EXPECT_TRUE(Messages().isEmpty());
    // Chosen again, the slot works as before.
    ChooseSlotFile(c.slot, song);
    EXPECT_EQ(m_dlg->GetDlgItemText(row.pathEdit), song);
    EXPECT_TRUE(m_dlg->IsDlgItemEnabled(row.uploadButton));
  }
}

TEST_F(SlotExtrasTest, AnEmptyFieldOffersNothingToClearAndEnterStillEnds) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  auto* field = m_dlg->Item<QLineEdit>(kPathEdit4);
  ASSERT_NE(field, nullptr);
  QMenu* menu = OpenFieldMenu(field);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(ClearItem(menu), nullptr);
  // With no file the item is still in the menu, but greyed out.
  EXPECT_FALSE(ClearItem(menu)->isEnabled());
  menu->close();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kUploadButton4));
  EXPECT_FALSE(m_dlg->IsEnded());
  // Enter in a path field still ends the program, as it always did.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(m_dlg->IsEnded());
}

TEST_F(SlotExtrasTest, ThePanelButtonsSayWhatTheyDo) {
  ChooseCamera(QStringLiteral("192.0.2.7"), 80, QStringLiteral("QVM-445T"), QStringLiteral("2.10"));
  const struct {
    int id;
    const char* tip;
  } tips[] = {
      {kChooseButton1, "Choose an MP3 file for slot 01"},
      {kChooseButton3, "Choose an MP3 file for slot 03"},
      {kChooseButton5, "Choose an MP3 file for slot 05"},
      {kUploadButton2, "Upload the file of slot 02 to the camera"},
      {kUploadButton4, "Upload the file of slot 04 to the camera"},
      {kUploadAllButton, "Upload the files of all slots that have one, in slot order"},
  };
  // This loop reads the stored tooltip property; the next one sends the event that makes a tip
  // appear.
  for (const auto& t : tips) {
    QWidget* button = m_dlg->GetDlgItem(t.id);
    ASSERT_NE(button, nullptr) << t.id;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(t.tip)) << t.id;
  }
  // A resting pointer: the toolkit asks the control under it, enabled or not.
  const struct {
    int id;
    bool enabled;
    const char* tip;
  } rests[] = {
      {kChooseButton2, true, "Choose an MP3 file for slot 02"},
      {kUploadButton4, false, "Upload the file of slot 04 to the camera"},
  };
  for (const auto& r : rests) {
    QWidget* button = m_dlg->GetDlgItem(r.id);
    // No file was chosen for slot 4, so its Upload is off; the assert makes sure the disabled case
    // is really tested.
    ASSERT_EQ(button->isEnabled(), r.enabled) << r.id;
    const QPoint at = button->rect().center();
    QToolTip::hideText();
    // QToolTip hides after a short delay, so hideText alone does not guarantee that the old tip is
    // gone.
    ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); })) << r.id;
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(r.tip)) << r.id;
  }
  // Over the window's own background there is nothing to say.
  QToolTip::hideText();
  ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
  // A point near the bottom left corner: a height of 400 gives (2, 398). The assert below fails if
  // a control ever moves there, as the check would then no longer concern the background.
  const QPoint empty(2, m_dlg->height() - 2);
  ASSERT_EQ(m_dlg->childAt(empty), nullptr);
  QHelpEvent help(QEvent::ToolTip, empty, m_dlg->mapToGlobal(empty));
  QApplication::sendEvent(m_dlg.get(), &help);
  // A tip that must not come cannot be waited for, so a late one gets 100 ms to show up.
  sonvelle::test::SpinFor(100);
  EXPECT_FALSE(QToolTip::isVisible());
}

// The tooltip a resting pointer gets over a cell of the camera list; empty for none.
QString TipOver(QTreeWidget* list, int row, int column) {
  QToolTip::hideText();
  WaitUntil([] { return !QToolTip::isVisible(); });
  // visualRect answers in viewport coordinates, so the event goes to the viewport and not to the
  // list itself.
  const QRect cell = list->visualRect(list->model()->index(row, column));
  QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(list->viewport(), &help);
  // Read with no wait, so a tip counts only if it is up by the time sendEvent returns.
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(SlotExtrasTest, ACameraNameCutShortShowsWholeAsATip) {
  const QString longName = QStringLiteral("Garden camera over the back door, second floor");
  // The simulator is given the discovery port from this process's own environment, since a search
  // on one port would miss a camera listening on another.
  CamSimProcess sim(
      {"--name", longName.toStdString()},
      {"SONVELLE_DISCOVERY_PORT=" + qgetenv("SONVELLE_DISCOVERY_PORT").toStdString()});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  CDlgSearch* page = m_dlg->m_searchPage;
  // An enabled Rescan button serves as the sign that no search is running. The first wait lets an
  // earlier search end; the second relies on the click having disabled the button before
  // mouseClick returns.
  const auto rescanOn = [page] { return page->IsDlgItemEnabled(res::search::kRescanButton); };
  ASSERT_TRUE(WaitUntil(rescanOn));
  QTest::mouseClick(page->GetDlgItem(res::search::kRescanButton), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil(rescanOn));
  QTreeWidget* list = page->m_cameraList;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  ASSERT_EQ(list->topLevelItem(0)->text(0), longName);

  EXPECT_EQ(TipOver(list, 0, 0), longName);
  EXPECT_EQ(TipOver(list, 0, 2), QString());  // "127.0.0.1" fits its column
  // The 40 extra pixels leave room for the cell's margins: a name 300 pixels wide gets a column of
  // 340.
  list->setColumnWidth(0, list->fontMetrics().horizontalAdvance(longName) + 40);
  EXPECT_EQ(TipOver(list, 0, 0), QString());  // widened, the name fits
  // The name has 46 characters, so 120 pixels leave under 3 for each and it is cut again. The tip
  // must follow the current width, not an earlier answer.
  list->setColumnWidth(0, 120);
  EXPECT_EQ(TipOver(list, 0, 0), longName);
  QToolTip::hideText();
}

}  // namespace
}  // namespace testapp
