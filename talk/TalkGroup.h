// SPDX-License-Identifier: MIT
#pragma once
// One sound on many stream cameras at once: every session opened together, one encoding per
// format shared by every camera that takes it, paced in real time (or as a live source
// delivers), each camera failing alone, TEARDOWN at the end. Run blocks; Cancel from any thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "talk/PcmSource.h"
#include "talk/TalkFormat.h"
#include "talk/TalkOutcome.h"
#include "talk/TalkTarget.h"

namespace talk {

inline constexpr int32_t kDefaultRequestMs = 5000;
// A camera whose connection takes nothing this long has stopped reading: it fails alone.
inline constexpr int32_t kDefaultStallMs = 3000;

struct TalkPlan {
  std::vector<TalkTarget> targets;
  Transport transport = Transport::Tcp;
  int32_t requestMs = kDefaultRequestMs;  // connect and each RTSP request
  int32_t stallMs = kDefaultStallMs;
};

// What Run tells as it goes, from the thread that runs it (or, for OnLevel, the one reading
// the source). Every call is optional.
class TalkObserver {
 public:
  virtual ~TalkObserver() = default;
  virtual void OnOpened(int index, const TalkFormat& format) {
    (void)index;
    (void)format;
  }
  virtual void OnEnded(const TalkOutcome& outcome) { (void)outcome; }
  // The source's level over the last block, in dBFS (-inf: silence): for a meter.
  virtual void OnLevel(double dbfs) { (void)dbfs; }
};

class TalkGroup {
 public:
  explicit TalkGroup(TalkPlan plan);
  TalkGroup(const TalkGroup&) = delete;
  TalkGroup& operator=(const TalkGroup&) = delete;

  // Opens every session, sends the source to those that opened until it ends, closes them.
  // The rows are in the plan's order. Call once.
  std::vector<TalkOutcome> Run(PcmSource& source, TalkObserver& observer);
  // Ends the sending (each session still gets its TEARDOWN); before Run, nothing starts.
  void Cancel();

 private:
  const TalkPlan m_plan;
  std::atomic<bool> m_cancel{false};
};

}  // namespace talk
