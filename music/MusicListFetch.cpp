// SPDX-License-Identifier: MIT
#include "music/MusicListFetch.h"

#include <arpa/inet.h>

#include <QStringList>

#include <cstdlib>
#include <mutex>

#include "http/RequestControl.h"
#include "music/CameraMusic.h"
#include "platform/loopback.h"

namespace {

// A cancelled request ends at once; this only bounds a platform that lags.
constexpr uint32_t kAbandonWaitMs = 2000;

}  // namespace

struct MusicListFetch::Shared {
  std::mutex mutex;
  bool abandoned = false;
  Deliver deliver;
  http::RequestControl control;
};

MusicListFetch::MusicListFetch(const ConnectionSettings& settings, int32_t timeLimitMs,
                               Deliver deliver)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->deliver = std::move(deliver);
  ConnectionSettings own = settings;
  own.m_timeoutMs = timeLimitMs;
  // The thread keeps the shared part alive: an abandoned fetch may end after its owner.
  m_thread = platform::threads::CreateThread([shared = m_shared, own]() -> uint32_t {
    CameraMusic music;
    music.m_settings = own;
    music.m_control = &shared->control;
    Answer answer;
    answer.fetched = music.FetchMusicList() != 0;
    if (answer.fetched) answer.list = music.m_musicList;
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->abandoned && shared->deliver) shared->deliver(answer);
    return 0;
  });
}

MusicListFetch::~MusicListFetch() {
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->abandoned = true;
    m_shared->deliver = nullptr;
  }
  m_shared->control.Cancel();
  if (m_thread != nullptr) {
    platform::threads::WaitForSingleObject(m_thread, kAbandonWaitMs);
    platform::threads::CloseHandle(m_thread);
  }
}

bool MayAskHost(const QString& host) {
  const char* confined = std::getenv("SONVELLE_DISCOVERY_ADDRS");
  if (confined == nullptr) return true;
  in_addr address{};
  if (inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1) return false;
  if (platform::loopback::IsLoopback(ntohl(address.s_addr))) return true;
  for (const QString& entry : QString::fromLatin1(confined).split(QLatin1Char(','))) {
    in_addr listed{};
    if (inet_pton(AF_INET, entry.trimmed().toLatin1().constData(), &listed) == 1 &&
        listed.s_addr == address.s_addr)
      return true;
  }
  return false;
}
