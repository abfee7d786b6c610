// SPDX-License-Identifier: MIT
// One thread: the machines this runs on are small and the encoder costs more anyway.
#include "audio/Resampler.h"

#include <soxr.h>

#include <cmath>

namespace audio {

Resampler::Resampler(int channels, int inRate, int outRate)
    : m_channels(channels), m_ratio(static_cast<double>(outRate) / inRate) {
  // Equal rates leave m_soxr null, which Process takes as the sign to copy frames unchanged.
  if (inRate == outRate) return;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t err = nullptr;
  m_soxr =
      soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io, &quality, &runtime);
  // A constructor returns no status, so the failure is kept here and makes each later Process call
  // return false.
  if (err) m_error = std::string("resampler: ") + err;
}

Resampler::~Resampler() {
  if (m_soxr) soxr_delete(m_soxr);
}

bool Resampler::Process(const float* in, int64_t frames, std::vector<float>& out) {
  if (!m_error.empty()) return false;
  if (!m_soxr) {
    if (in) out.insert(out.end(), in, in + frames * m_channels);
    return true;
  }
  // Counted in frames, not samples: 480 frames from 44100 to 48000 Hz get 523 + 1024 = 1547. A
  // flush with frames 0 still has 1024 per round.
  const size_t room = static_cast<size_t>(std::ceil(frames * m_ratio)) + 1024;
  size_t consumed = 0;
  do {
    const size_t at = out.size();
    out.resize(at + room * m_channels);
    size_t inDone = 0, outDone = 0;
    // Null input tells soxr that the sound has ended, so it gives out the frames its filter still
    // holds.
    const soxr_error_t err = soxr_process(m_soxr, in ? in + consumed * m_channels : nullptr,
                                          in ? static_cast<size_t>(frames) - consumed : 0, &inDone,
                                          out.data() + at, room, &outDone);
    // Cuts off the unused room, so the next round appends right after the last converted sample.
    out.resize(at + outDone * m_channels);
    if (err) {
      m_error = std::string("resampler: ") + err;
      return false;
    }
    consumed += inDone;
    // Flushing ends when a call yields nothing more; feeding ends when all input is taken.
    if (!in && outDone == 0) break;
  } while (in ? consumed < static_cast<size_t>(frames) : true);
  return true;
}

}  // namespace audio
