// SPDX-License-Identifier: MIT
#include "app/PrepareRun.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "audio/PrepareCache.h"

namespace deskaudio {
namespace {

// The bar counts in thousandths, since it takes whole numbers: a fraction of 0.25 is shown as 250.
constexpr int kBarSteps = 1000;
constexpr int kPollMs = 50;

}  // namespace

// Blocks its caller in a nested event loop, so the window keeps painting while the work runs. A
// cancel only sets a flag that the work has to look at; the result is whatever the work then
// returns.
audio::PrepareResult RunWithProgress(QWidget* owner, const QString& label,
                                     const PrepareWork& work) {
  QProgressDialog box(label, QStringLiteral("Cancel"), 0, kBarSteps, owner);
  box.setWindowTitle(QStringLiteral("Sonvelle"));
  box.setWindowModality(Qt::WindowModal);
  // With the automatic close and reset left on, the box would vanish on reaching its last step,
  // though the work may still be running.
  box.setAutoClose(false);
  box.setAutoReset(false);
  box.setMinimumDuration(0);
  box.setAccessibleName(label);
  box.setValue(0);

  std::atomic<bool> cancel{false};
  QEventLoop loop;
  // Cancel hides the box at once; the loop still waits for the thread to notice.
  QObject::connect(&box, &QProgressDialog::canceled, &box, [&cancel] { cancel = true; });

  // The thread touches nothing of the toolkit: it writes two atomics that a timer here reads.
  std::atomic<int> shown{0};
  std::atomic<bool> done{false};
  audio::PrepareResult result;
  audio::PrepareOptions options;
  options.cancel = &cancel;
  options.progress = [&shown](double fraction) {
    shown.store(static_cast<int>(fraction * kBarSteps), std::memory_order_relaxed);
  };
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &box, [&] {
    box.setValue(shown.load(std::memory_order_relaxed));
    if (done.load(std::memory_order_acquire)) loop.quit();
  });
  std::thread worker;
  try {
    worker = std::thread([&] {
      result = work(options);
      // Stored last, with release, so that a poll that sees it also sees the finished result.
      done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    result.error = "no thread could be started for the preparation";
    return result;
  }
  poll.start();
  box.show();
  loop.exec();
  // The thread holds references to locals of this function, so it must have ended before any
  // return from here on.
  worker.join();
  poll.stop();
  box.hide();
  return result;
}

// Only works out the path and creates nothing. The last suffix is replaced: "bell.low.wav" gives
// "files/bell.low.mp3", while ".wav" has no base name and becomes "files/sound.mp3".
QString PreparedPathFor(const QString& input) {
  const QString cache = QString::fromStdString(audio::DefaultCacheFolder());
  if (cache.isEmpty()) return QString();
  QString base = QFileInfo(input).completeBaseName();
  if (base.isEmpty()) base = QStringLiteral("sound");
  return QDir(cache).filePath(QStringLiteral("files/%1.mp3").arg(base));
}

}  // namespace deskaudio
