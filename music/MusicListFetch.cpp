// SPDX-License-Identifier: MIT
#include "music/MusicListFetch.h"

#include <arpa/inet.h>

#include <QStringList>

#include <cstdlib>

#include "music/CameraMusic.h"
#include "platform/loopback.h"

namespace {

// A cancelled request ends at once; this only bounds a platform that lags.
constexpr uint32_t kAbandonWaitMs = 2000;

}  // namespace

MusicListFetch::MusicListFetch(const ConnectionSettings& settings, int32_t timeLimitMs,
                               Deliver deliver)
    : m_control(std::make_shared<http::RequestControl>()),
      m_work(
          [control = m_control, settings, timeLimitMs] {
            CameraMusic music;
            music.m_settings = settings;
            music.m_settings.m_timeoutMs = timeLimitMs;
            music.m_control = control.get();
            Answer answer;
            answer.fetched = music.FetchMusicList() != 0;
            if (answer.fetched) answer.list = music.m_musicList;
            return answer;
          },
          std::move(deliver), kAbandonWaitMs, [control = m_control] { control->Cancel(); }) {}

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
