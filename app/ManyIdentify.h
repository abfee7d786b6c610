// SPDX-License-Identifier: MIT
#pragma once
// "Identify" on the page for many cameras: each camera in turn says "This is camera NAME" (the
// desktop's announcement, on that camera alone), with a gap between them, on a thread of its
// own, so that a technician walking the floor knows which speaker is which. No widgets.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fleet/CameraAddress.h"
#include "music/ConnectionSettings.h"

namespace deskaudio {
class AnnounceJob;
}

inline constexpr int kManyIdentifyGapMs = 2000;

class ManyIdentify {
 public:
  struct Camera {
    int row = 0;
    QString name;
    CameraAddress address;
  };
  // What came of one camera, for its row.
  struct Said {
    int row = 0;
    bool played = false;
    QString text;
  };

  // onFinished runs on the identify thread once the last camera has had its turn.
  ManyIdentify(std::vector<Camera> cameras, ConnectionSettings settings, int gapMs,
               std::function<void()> onFinished);
  ~ManyIdentify();  // cancels and waits
  ManyIdentify(const ManyIdentify&) = delete;
  ManyIdentify& operator=(const ManyIdentify&) = delete;

  void Start();
  // The turn in flight ends, and no other starts.
  void Cancel();
  // The cameras that had their turn since the last call.
  std::vector<Said> Take();

  static QString TextFor(const QString& name);

 private:
  void Run();

  const std::vector<Camera> m_cameras;
  const ConnectionSettings m_settings;
  const int m_gapMs;
  const std::function<void()> m_onFinished;
  std::mutex m_mutex;  // everything below
  std::condition_variable m_wake;
  bool m_cancelled = false;
  deskaudio::AnnounceJob* m_turn = nullptr;
  std::vector<Said> m_said;
  std::thread m_thread;
};
