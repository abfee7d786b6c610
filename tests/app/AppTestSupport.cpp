// SPDX-License-Identifier: MIT
#include "tests/app/AppTestSupport.h"

#include <QFile>
#include <QTest>

#include "app/SlotTable.h"
#include "res/DialogTemplates.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

// The program's own templates, handed over as the program does at start-up.
class ProgramTemplates : public ::testing::Environment {
 public:
  void SetUp() override { SetDialogTemplates(res::DialogTemplates()); }
};

// GoogleTest takes ownership of the object and runs its SetUp once before the first test, so the
// templates are in place before a fixture creates its window.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramTemplates);

}  // namespace

void MainWindowTest::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  // Uploads replace the receive time-out: keep that away from the user's own store.
  qputenv("SONVELLE_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry")).toLocal8Bit());
  // A search that no other test's camera answers, unless a test says otherwise.
  if (qEnvironmentVariableIsEmpty("SONVELLE_DISCOVERY_PORT"))
    qputenv("SONVELLE_DISCOVERY_PORT", QByteArray::number(sonvelle::test::FreeUdpPort()));
  // The script exists before the window, so a message box raised while the window starts up
  // already meets it.
  m_script = std::make_unique<StrictDialogs>();
  m_script->AllowMessage(kCameraNotFound);
  m_dlg = std::make_unique<CSonvelleDlg>();
  SetMainWindow(m_dlg.get());
  ASSERT_TRUE(m_dlg->Create());
  m_dlg->show();
}

// The window goes first, while the script is still there for any dialog it raises on its way out.
// A test may have destroyed the window itself, and resetting an empty unique_ptr does nothing.
void MainWindowTest::TearDown() {
  m_dlg.reset();
  SetMainWindow(nullptr);
  m_script.reset();
}

void MainWindowTest::ChooseCamera(const QString& ip, int port, const QString& model,
                                  const QString& firmware) {
  ShowPanelFor(ip, port, model, firmware);
  // A failed ASSERT in ShowPanelFor returns only from that helper, so this check stops the wait
  // for a panel that never came.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitUntil([this] { return !m_dlg->LoginListPending(); }, 20000));
}

void MainWindowTest::ShowPanelFor(const QString& ip, int port, const QString& model,
                                  const QString& firmware) {
  ASSERT_NE(m_dlg->m_searchPage, nullptr);
  if (PanelShown()) Click(kBackButton);  // back to the page first, as a user choosing again would
  ASSERT_FALSE(PanelShown());
  m_dlg->m_searchPage->m_ipAddress = ip;
  m_dlg->m_searchPage->m_httpPort = port;
  m_dlg->m_searchPage->m_modelName = model;
  m_dlg->m_searchPage->m_firmwareVersion = firmware;
  m_dlg->m_searchPage->hide();
  // The message is posted, so the window handles it once WaitUntil runs the event loop, with the
  // four page fields already filled in.
  m_dlg->PostMessage(WM_PAGE_DONE, 0, 0);
  ASSERT_TRUE(WaitUntil([this] { return PanelShown(); }));
}

QString MainWindowTest::MakeFile(const QString& name, const QByteArray& bytes) {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(bytes);
  return path;
}

void MainWindowTest::ChooseSlotFile(int slot, const QString& path) {
  // The path is queued before the click, because the click runs the button's handler, file dialog
  // included, before it returns.
  m_script->QueueFile(path);
  Click(SlotRow(slot)->chooseButton);
}

void MainWindowTest::Click(int id) {
  QWidget* w = m_dlg->GetDlgItem(id);
  ASSERT_NE(w, nullptr) << id;
  ASSERT_FALSE(w->isHidden()) << id;
  QTest::mouseClick(w, Qt::LeftButton);
}

QStringList MainWindowTest::Messages() const {
  QStringList texts = m_script->MessageTexts();
  texts.removeAll(kCameraNotFound);
  return texts;
}

// One path field stands for the whole panel, whose controls are shown and hidden together.
bool MainWindowTest::PanelShown() const { return !m_dlg->GetDlgItem(kPathEdit1)->isHidden(); }

}  // namespace testapp
