// SPDX-License-Identifier: MIT
// Drives the desktop program's page for many cameras offscreen: the cameras of a file (one
// HOST:PORT a line) as the search page hands them over, one file chosen for slot 1, Upload, then
// Play of slot 1, and the time until every camera has ended each. The cameras are those the
// search page found, each logged in by the page as after the login dialog (user admin, no
// password). A 10 ms timer measures how late the event loop runs it: max_late_ms during the
// upload, play_late_ms during the play, open_late_ms while the page opens, logs in and lists
// (login_ms), idle_late_ms with the window idle for 2 s before (the machine's own floor). One
// line of NAME=VALUE.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cstdio>

#include "app/DlgMany.h"
#include "app/SonvelleDlg.h"
#include "discovery/DlgSearch.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WinApp.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  // An event loop of its own, not a spin: the bench must not take the cores the job needs.
  QEventLoop loop;
  QTimer poll;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done() || clock.elapsed() > timeoutMs) loop.quit();
  });
  poll.start(20);
  if (!done()) loop.exec();
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: many_page_bench CAMERAS_FILE MP3\n");
    return 2;
  }
  QFile list(QString::fromLocal8Bit(argv[1]));
  if (!list.open(QIODevice::ReadOnly)) return 2;
  std::vector<discovery::CameraFields> cameras;
  for (const QByteArray& line : list.readAll().split('\n')) {
    const QList<QByteArray> parts = line.trimmed().split(':');
    if (parts.size() != 2) continue;
    discovery::CameraFields c;
    c.cameraName = QStringLiteral("cam%1").arg(cameras.size() + 1);
    c.ipAddress = QString::fromLatin1(parts[0]);
    c.httpPort = static_cast<uint16_t>(parts[1].toUInt());
    c.modelName = QStringLiteral("QVM-445T");
    c.firmwareVersion = QStringLiteral("2.10");
    cameras.push_back(c);
  }
  platform::ui::SetDialogTemplates(res::DialogTemplates());
  platform::ui::ScriptedDialogs script;
  CSonvelleDlg dlg;
  platform::ui::SetMainWindow(&dlg);
  if (!dlg.Create()) return 1;
  dlg.show();

  QElapsedTimer sinceTick;
  qint64 maxLateMs = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) maxLateMs = std::max(maxLateMs, sinceTick.elapsed() - 10);
    sinceTick.restart();
  });
  ticker.start(10);

  // The machine's own lateness, with the window idle: the floor the page is judged against.
  RunUntil([] { return false; }, 2000);
  const qint64 idleLateMs = maxLateMs;
  maxLateMs = 0;

  // The cameras as the search page found them, with the login the dialog would hand over.
  CDlgSearch* search = dlg.m_searchPage;
  const auto found = [&] {
    return search->IsDlgItemEnabled(res::search::kRescanButton) &&
           search->m_cameraList->topLevelItemCount() >= static_cast<int>(cameras.size());
  };
  if (!RunUntil(found, 30000)) {
    std::fprintf(stderr, "many_page_bench: the search found %d of %zu cameras\n",
                 search->m_cameraList->topLevelItemCount(), cameras.size());
    return 1;
  }
  search->m_chosenCameras.clear();
  search->m_chosenIndexes.clear();
  for (int row = 0; row < search->m_cameraList->topLevelItemCount(); ++row) {
    const int32_t index = search->m_cameraList->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    std::array<uint8_t, PELQ_RECORD_SIZE> record{};
    uint32_t size = PELQ_RECORD_SIZE;
    if (PelqGetCameraInfoL(search->m_finder, index, record.data(), &size) != 0) return 1;
    PelqSetLogin(search->m_finder, index, "admin", "");
    search->m_chosenCameras.push_back(
        discovery::ReadCameraRecord(discovery::RecordFrom(record.data())));
    search->m_chosenIndexes.push_back(index);
  }
  maxLateMs = 0;
  QElapsedTimer clock;
  clock.start();
  search->hide();
  dlg.PostMessage(platform::ui::WM_PAGE_DONE, CDlgSearch::kManyChosen, 0);
  if (!RunUntil(
          [&] {
            return dlg.m_manyPage && !dlg.m_manyPage->LoginsPending() &&
                   !dlg.m_manyPage->JobRunning();
          },
          120000))
    return 1;
  const qint64 listMs = clock.elapsed();
  if (dlg.m_manyPage->Grid().RowsIn().size() != cameras.size()) {
    std::fprintf(stderr, "many_page_bench: %zu of %zu cameras took the login\n",
                 dlg.m_manyPage->Grid().RowsIn().size(), cameras.size());
    return 1;
  }

  CDlgMany* page = dlg.m_manyPage;
  script.QueueFile(QString::fromLocal8Bit(argv[2]));
  page->Item<QPushButton>(res::many::kChooseButton1)->click();
  const qint64 openLateMs = maxLateMs;
  maxLateMs = 0;
  clock.restart();
  page->Item<QPushButton>(res::many::kUploadAllButton)->click();
  if (!page->JobRunning()) return 1;
  if (!RunUntil([&] { return !page->JobRunning(); }, 600000)) return 1;
  const qint64 uploadMs = clock.elapsed();
  const qint64 uploadLateMs = maxLateMs;
  int failed = 0;
  for (const ManyRow& row : page->Grid().Rows()) failed += row.failed ? 1 : 0;

  // Play of slot 1 on every camera; a button that already reads "Stop" would time a stop.
  auto* play = page->Item<QPushButton>(res::many::kPlayButton1);
  if (play->text() != QStringLiteral("Play")) {
    std::fprintf(stderr, "many_page_bench: slot 1's button reads '%s' before the play\n",
                 qPrintable(play->text()));
    return 1;
  }
  maxLateMs = 0;
  clock.restart();
  play->click();
  if (!page->JobRunning()) return 1;
  if (!RunUntil([&] { return !page->JobRunning(); }, 600000)) return 1;
  const qint64 playMs = clock.elapsed();
  const qint64 playLateMs = maxLateMs;
  int notPlaying = 0;
  for (const ManyRow& row : page->Grid().Rows()) notPlaying += row.playing == 1 ? 0 : 1;
  std::printf(
      "login_ms=%lld upload_ms=%lld play_ms=%lld max_late_ms=%lld play_late_ms=%lld "
      "open_late_ms=%lld idle_late_ms=%lld failed=%d not_playing=%d\n",
      static_cast<long long>(listMs), static_cast<long long>(uploadMs),
      static_cast<long long>(playMs), static_cast<long long>(uploadLateMs),
      static_cast<long long>(playLateMs), static_cast<long long>(openLateMs),
      static_cast<long long>(idleLateMs), failed, notPlaying);
  platform::ui::SetMainWindow(nullptr);
  return failed == 0 && notPlaying == 0 ? 0 : 1;
}
