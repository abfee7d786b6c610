// SPDX-License-Identifier: MIT
#include "tests/app/many/ManyPageSupport.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

namespace testmany {

// A failed ASSERT returns from this helper only; the calling test runs on unless it checks
// HasFatalFailure().
void ManyPageTest::OpenPage(const std::vector<CamSimCamera>& cameras, const QString& model,
                            const QString& firmware) {
  ASSERT_NE(m_dlg->m_searchPage, nullptr);
  m_dlg->m_searchPage->m_chosenCameras.clear();
  for (const CamSimCamera& c : cameras) {
    discovery::CameraFields fields;
    fields.cameraName = QString::fromStdString(c.name);
    fields.ipAddress = QString::fromStdString(c.host);
    fields.httpPort = c.port;
    fields.macText = QString::fromStdString(c.mac);
    fields.modelName = model;
    fields.firmwareVersion = firmware;
    m_dlg->m_searchPage->m_chosenCameras.push_back(fields);
  }
  m_dlg->m_searchPage->hide();
  // The message is posted, not handled in this call, so the page has to be waited for.
  m_dlg->PostMessage(WM_PAGE_DONE, CDlgSearch::kManyChosen, 0);
  ASSERT_TRUE(testapp::WaitUntil([this] { return Page() != nullptr && Page()->isVisible(); }));
  ASSERT_TRUE(WaitIdle());
}

bool ManyPageTest::WaitIdle(int timeoutMs) const {
  // No page counts as not idle, so without one this times out and returns false.
  return testapp::WaitUntil([this] { return Page() != nullptr && !Page()->JobRunning(); },
                            timeoutMs);
}

QString ManyPageTest::Cell(int row, int column) const {
  QTreeWidgetItem* item = Page()->Table()->topLevelItem(row);
  // A missing row yields text such as "<no row 3>", which a failed comparison then prints.
  return item ? item->text(column) : QStringLiteral("<no row %1>").arg(row);
}

void ManyPageTest::ClickPage(int id) {
  QWidget* w = Page()->GetDlgItem(id);
  ASSERT_NE(w, nullptr) << id;
  ASSERT_TRUE(w->isVisible()) << id;
  ASSERT_TRUE(w->isEnabled()) << id;
  QTest::mouseClick(w, Qt::LeftButton);
}

void ManyPageTest::ChoosePageFile(int slot, const QString& path) {
  // Queued before the click, because the dialog that the click opens takes its answer from the
  // script.
  m_script->QueueFile(path);
  // Slots count from 1: slot 3 clicks kChooseButton1 + 2.
  ClickPage(kChooseButton1 + slot - 1);
}

QString ManyPageTest::MakeMp3(const QString& name, qint64 size) {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  // The explicit length keeps the zero bytes; as a plain C string this would end after four.
  file.write("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
  file.resize(size);
  return path;
}

}  // namespace testmany
