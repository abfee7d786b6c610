// SPDX-License-Identifier: MIT
#include "app/ManyIdentify.h"

#include <QTemporaryDir>
#include <chrono>

#include "app/AnnounceJob.h"

ManyIdentify::ManyIdentify(std::vector<Camera> cameras, ConnectionSettings settings, int gapMs,
                           std::function<void()> onFinished)
    : m_cameras(std::move(cameras)),
      m_settings(std::move(settings)),
      m_gapMs(gapMs),
      m_onFinished(std::move(onFinished)) {}

ManyIdentify::~ManyIdentify() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void ManyIdentify::Start() {
  m_thread = std::thread([this] { Run(); });
}

void ManyIdentify::Cancel() {
  std::lock_guard lock(m_mutex);
  m_cancelled = true;
  if (m_turn) m_turn->Cancel();
  m_wake.notify_all();
}

std::vector<ManyIdentify::Said> ManyIdentify::Take() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_said, {});
}

QString ManyIdentify::TextFor(const QString& name) {
  return QStringLiteral("This is camera %1").arg(name);
}

void ManyIdentify::Run() {
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sonvelle-identify-XXXXXX"));
  size_t done = 0;
  for (size_t i = 0; i < m_cameras.size(); ++i) {
    const Camera& camera = m_cameras[i];
    deskaudio::AnnounceJob job;
    {
      std::unique_lock lock(m_mutex);
      if (i > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(m_gapMs), [this] { return m_cancelled; });
      if (m_cancelled) break;
      m_turn = &job;
    }
    deskaudio::AnnounceRequest request;
    request.text = TextFor(camera.name).toStdString();
    request.cameras = {camera.address};
    request.settings = m_settings;
    request.mp3Path = folder.filePath(QStringLiteral("%1.mp3").arg(i)).toStdString();
    Said said{camera.row, false, {}};
    if (!folder.isValid()) {
      said.text = QStringLiteral("not identified: no private folder for the speech");
    } else {
      const deskaudio::AnnounceResult result = job.Run(request, {});
      if (!result.rows.empty()) {
        said.played = result.rows.front().played;
        said.text = said.played ? QStringLiteral("said its name") : result.rows.front().text;
      } else {
        said.text = result.cancelled ? QStringLiteral("not identified: cancelled")
                                     : QStringLiteral("not identified: %1").arg(result.error);
      }
    }
    std::lock_guard lock(m_mutex);
    m_turn = nullptr;
    m_said.push_back(said);
    done = i + 1;
  }
  {
    // The cameras a Cancel left without their turn say so.
    std::lock_guard lock(m_mutex);
    for (size_t i = done; i < m_cameras.size(); ++i)
      m_said.push_back({m_cameras[i].row, false, QStringLiteral("not identified: cancelled")});
  }
  if (m_onFinished) m_onFinished();
}
