// SPDX-License-Identifier: MIT
#pragma once
// One music list request on a thread of its own, within a time limit, for a
// caller that must not wait for it. The answer goes to a callback on that
// thread, unless the fetch has been abandoned first; abandoning never waits
// for the camera.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "http/RequestControl.h"
#include "music/ConnectionSettings.h"
#include "platform/abandonable_work.h"

class MusicListFetch {
 public:
  struct Answer {
    bool fetched = false;  // the camera answered 200
    QString list;          // its list text when fetched
  };
  using Deliver = std::function<void(const Answer& answer)>;

  // Starts at once; settings.m_timeoutMs is replaced by timeLimitMs.
  MusicListFetch(const ConnectionSettings& settings, int32_t timeLimitMs, Deliver deliver);
  // Abandons the fetch: once this returns, deliver is never called.
  ~MusicListFetch() = default;
  MusicListFetch(const MusicListFetch&) = delete;
  MusicListFetch& operator=(const MusicListFetch&) = delete;

  // False when no thread could be started; nothing is delivered then.
  bool Started() const { return m_work.Started(); }

 private:
  // Before the work, which cancels through it when abandoned.
  std::shared_ptr<http::RequestControl> m_control;
  platform::threads::AbandonableWork<Answer> m_work;
};

// Whether the program may ask this host on its own: while SONVELLE_DISCOVERY_ADDRS
// confines the search, only hosts in 127.0.0.0/8 or named in that list.
bool MayAskHost(const QString& host);
