// SPDX-License-Identifier: MIT
#include "app/PrepareRun.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "audio/PrepareCache.h"

namespace deskaudio {
namespace {

constexpr int kBarSteps = 1000;

}  // namespace

audio::PrepareResult RunWithProgress(QWidget* owner, const QString& label,
                                     const PrepareWork& work) {
  QProgressDialog box(label, QStringLiteral("Cancel"), 0, kBarSteps, owner);
  box.setWindowTitle(QStringLiteral("Sonvelle"));
  box.setWindowModality(Qt::WindowModal);
  box.setAutoClose(false);
  box.setAutoReset(false);
  box.setMinimumDuration(0);
  box.setAccessibleName(label);
  box.setValue(0);

  std::atomic<bool> cancel{false};
  QEventLoop loop;
  // Cancel hides the box at once; the loop still waits for the thread to notice.
  QObject::connect(&box, &QProgressDialog::canceled, &box, [&cancel] { cancel = true; });

  audio::PrepareResult result;
  audio::PrepareOptions options;
  options.cancel = &cancel;
  // The box outlives the thread (it is joined below), so posting to it is safe.
  options.progress = [&box](double fraction) {
    const int value = static_cast<int>(fraction * kBarSteps);
    QMetaObject::invokeMethod(
        &box, [&box, value] { box.setValue(value); }, Qt::QueuedConnection);
  };
  std::thread worker;
  try {
    worker = std::thread([&] {
      result = work(options);
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    result.error = "no thread could be started for the preparation";
    return result;
  }
  box.show();
  loop.exec();
  worker.join();
  box.hide();
  return result;
}

QString PreparedPathFor(const QString& input) {
  const QString cache = QString::fromStdString(audio::DefaultCacheFolder());
  if (cache.isEmpty()) return QString();
  QString base = QFileInfo(input).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("sound");
  return QDir(cache).filePath(QStringLiteral("files/%1.mp3").arg(base));
}

}  // namespace deskaudio
