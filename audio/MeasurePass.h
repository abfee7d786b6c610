// SPDX-License-Identifier: MIT
#pragma once
// The first pass over the input: how long it is, how loud the file is as a meter reads it, how
// loud its mix is (whole and the part a trim keeps), whether the mix cancels, a few excerpts
// of the mix for a trial encoding, and the first sample that is not a number.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/BlockWorker.h"
#include "audio/DownMix.h"
#include "audio/Loudness.h"

namespace audio {

class SoundReader;

struct MeasureParams {
  MixMatrix mix;
  std::vector<int> inputRoles;  // libebur128 roles of the input's channels
  int64_t keptFrames = 0;       // of the input a trim keeps
  int excerpts = 0;             // 0: no trial
  int64_t excerptFrames = 0;
  // false: the file's own loudness is left to the encoding, which reads all of it again.
  bool fileLoudness = true;
};

// The file's own loudness, measured beside whichever pass reads the input: its meter costs as
// much as all the rest of the first pass, and only the report needs its reading.
class FileLoudness {
 public:
  FileLoudness(int channels, int rate, const std::vector<int>& roles)
      : m_meter(channels, rate, false), m_worker(channels, [this](const float* s, int64_t n) {
          m_meter.Add(s, n);
          return true;
        }) {
    m_meter.SetRoles(roles);
  }
  bool ok() const { return m_meter.ok(); }
  void Add(const float* interleaved, int64_t frames) { m_worker.Add(interleaved, frames); }
  // Waits for the blocks added.
  double Lufs() {
    m_worker.Finish();
    return m_meter.IntegratedLufs();
  }

 private:
  LoudnessMeter m_meter;
  BlockWorker m_worker;  // after the meter: stops before it goes
};

struct Measured {
  bool ok = false;
  bool cancelled = false;
  std::string error;      // the reader's, without the file's name
  int64_t badFrame = -1;  // the first frame with a NaN or infinite sample; -1: none
  int badChannel = 0;
  bool badIsNan = false;
  int64_t frames = 0;
  double inputLufs = 0.0;       // the file's own; -inf: silence
  bool inputMeasured = false;   // inputLufs is known (else left to the encoding)
  double mixLufs = 0.0;         // of what is encoded
  double keptLufs = 0.0;        // of what a trim keeps of it
  bool shortSound = false;      // under one gating block: the fallback measured it
  bool cancels = false;         // the mix keeps little of its channels' power
  int loudestChannel = 0;       // by power, among those the mix uses
  std::vector<float> excerpts;  // mixed, at the input rate
};

Measured MeasurePass(SoundReader& reader, const MeasureParams& p, const std::atomic<bool>* cancel,
                     const std::function<void(double)>& progress);

}  // namespace audio
