// SPDX-License-Identifier: MIT
#include "music/MusicListFetch.h"

#include <arpa/inet.h>

#include <QStringList>

#include <cstdlib>

#include "music/CameraMusic.h"
#include "platform/discovery_addresses.h"
#include "platform/loopback.h"

namespace {

// A cancelled request ends at once; this only bounds a platform that lags.
constexpr uint32_t kAbandonWaitMs = 2000;

}  // namespace

// The work lambda copies the settings and builds its own CameraMusic, sharing just the control
// with the cancel lambda. Both hold the shared pointer, so m_control must be initialised before
// m_work.
MusicListFetch::MusicListFetch(const ConnectionSettings& settings, int32_t timeLimitMs,
                               Deliver deliver)
    : m_control(std::make_shared<http::RequestControl>()),
      m_work(
          [control = m_control, settings, timeLimitMs] {
            CameraMusic music;
            music.m_settings = settings;
            music.m_settings.m_timeoutMs = timeLimitMs;
            // A plain pointer suffices: the lambda's captured shared pointer keeps the control
            // alive throughout the fetch.
            music.m_control = control.get();
            Answer answer;
            answer.fetched = music.FetchMusicList() != 0;
            if (answer.fetched) answer.list = music.m_musicList;
            return answer;
          },
          std::move(deliver), kAbandonWaitMs, [control = m_control] { control->Cancel(); }) {}

bool MayAskHost(const QString& host) {
  const auto confined = platform::discovery_addresses::FromEnvironment();
  if (!confined) return true;
  in_addr address{};
  // Accepts dotted IPv4 only, so under confinement a name such as localhost is refused without
  // being resolved.
  if (inet_pton(AF_INET, host.toLatin1().constData(), &address) != 1) return false;
  return platform::loopback::IsLoopback(ntohl(address.s_addr)) ||
         platform::discovery_addresses::Lists(*confined, address);
}
