// SPDX-License-Identifier: MIT
// The gain goes in at the mix, before resampling, where it costs nothing extra; the limiter
// works at the output rate, on the very samples the encoder gets.
#include "audio/EncodePass.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "audio/BlockWorker.h"
#include "audio/Loudness.h"
#include "audio/Lowpass.h"
#include "audio/Mp3Encoder.h"
#include "audio/PeakLimiter.h"
#include "audio/Resampler.h"
#include "audio/SoundReader.h"
#include "audio/StreamCheck.h"

namespace audio {

namespace {
constexpr int kBlockFrames = 8192;
constexpr double kFadeSeconds = 1.5;

// The encoder aborts the process on a NaN; nothing that is not a number may reach it.
void ZeroNonFinite(std::vector<float>& samples) {
  for (float& v : samples)
    if (!std::isfinite(v)) v = 0.0f;
}

}  // namespace

void MixDown(const float* in, int64_t frames, int inChannels, int outChannels, double gain,
             std::vector<float>& out) {
  ApplyMix(DownMixMatrix(DefaultLayout(inChannels, false), outChannels), in, frames, gain, out);
}

namespace {

// Resampler, limiter and encoder in the order every block passes them, with their buffers. The
// encoder, the costliest step, runs on a thread of its own a few blocks behind the rest; what
// it writes is decoded and measured on others as it comes.
class OutputChain {
 public:
  explicit OutputChain(const EncodeParams& p)
      : m_channels(p.outChannels),
        m_resampler(p.outChannels, p.inRate, p.outRate),
        m_limiter(p.outChannels, p.outRate, DbToGain(p.ceilingDb)),
        m_check(p.outChannels, p.outRate),
        m_checking(1, [this](const uint8_t* b, int64_t n) { return m_check.Feed(b, n); }),
        m_encoding(p.outChannels,
                   [this](const float* s, int64_t n) { return m_encoder.Encode(s, n); }) {}

  bool Open(const EncodeParams& p, int fd, std::string* error) {
    if (!m_resampler.error().empty()) {
      *error = m_resampler.error();
      return false;
    }
    if (!m_encoder.Open(fd, p.outRate, p.outChannels, p.kbps, p.tag)) {
      *error = m_encoder.error();
      return false;
    }
    m_check.Start(m_encoder.delay());
    // A check that cannot read the stream says so at the end; the file is decoded instead.
    m_encoder.SetListener([this](const uint8_t* bytes, size_t length) {
      m_checking.Add(bytes, static_cast<int64_t>(length));
    });
    m_lowpass = Lowpass(p.outChannels, p.outRate, m_encoder.lowpassHz());
    return true;
  }

  // frames at the input rate, already mixed to the output channels.
  bool Push(const float* frames, int64_t count, std::string* error) {
    m_resampled.clear();
    m_limited.clear();
    if (!m_resampler.Process(frames, count, m_resampled)) {
      *error = m_resampler.error();
      return false;
    }
    ZeroNonFinite(m_resampled);
    m_lowpass.Process(m_resampled.data(), Frames(m_resampled));
    m_limiter.Process(m_resampled.data(), Frames(m_resampled), m_limited);
    if (!m_encoding.Add(m_limited.data(), Frames(m_limited))) {
      *error = m_encoder.error();
      return false;
    }
    return true;
  }

  // The end of a pass: what the resampler and the limiter still hold goes to the encoder.
  EncodeOutcome Drain(EncodeOutcome outcome) {
    m_resampled.clear();
    m_limited.clear();
    if (!m_resampler.Process(nullptr, 0, m_resampled)) {
      outcome.error = m_resampler.error();
      return outcome;
    }
    ZeroNonFinite(m_resampled);
    m_lowpass.Process(m_resampled.data(), Frames(m_resampled));
    m_limiter.Process(m_resampled.data(), Frames(m_resampled), m_limited);
    m_limiter.Flush(m_limited);
    if (!m_encoding.Add(m_limited.data(), Frames(m_limited)) || !m_encoding.Finish() ||
        !m_encoder.Finish()) {
      outcome.error = m_encoder.error();
      return outcome;
    }
    m_checking.Finish();
    outcome.decoded = m_check.Finish(m_encoder.padding(), m_encoder.infoWritten());
    outcome.limited = m_limiter.engaged();
    outcome.ok = true;
    return outcome;
  }

 private:
  int64_t Frames(const std::vector<float>& samples) const {
    return static_cast<int64_t>(samples.size()) / m_channels;
  }

  int m_channels;
  Resampler m_resampler;
  PeakLimiter m_limiter;
  Lowpass m_lowpass{0, 0, 0.0};
  StreamCheck m_check;
  ByteWorker m_checking;  // decodes beside the encoder; after the check: stops before it goes
  Mp3Encoder m_encoder;
  BlockWorker m_encoding;  // after the encoder: stops before it goes
  std::vector<float> m_resampled, m_limited;
};

}  // namespace

bool IsMpegInput(const SoundReader& reader) {
  return reader.formatName().find("MPEG") != std::string::npos;
}

EncodeOutcome EncodeMixed(const float* mixed, int64_t frames, const EncodeParams& p, int fd) {
  EncodeOutcome outcome;
  OutputChain chain(p);
  if (!chain.Open(p, fd, &outcome.error)) return outcome;
  const float gain = static_cast<float>(DbToGain(p.gainDb));
  std::vector<float> block;
  for (int64_t done = 0; done < frames; done += kBlockFrames) {
    const int64_t n = std::min<int64_t>(kBlockFrames, frames - done);
    block.assign(mixed + done * p.outChannels, mixed + (done + n) * p.outChannels);
    for (float& v : block) v = std::isfinite(v) ? v * gain : 0.0f;
    if (!chain.Push(block.data(), n, &outcome.error)) return outcome;
  }
  return chain.Drain(outcome);
}

EncodeOutcome EncodePass(const std::string& in, const EncodeParams& p, int fd,
                         const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress) {
  EncodeOutcome outcome;
  SoundReader reader;
  OutputChain chain(p);
  if (!reader.Open(in, &outcome.error)) return outcome;
  if (!chain.Open(p, fd, &outcome.error)) return outcome;
  const double gain = DbToGain(p.gainDb);
  const int64_t fadeFrames =
      p.fadeOut ? std::min<int64_t>(p.inputLimit, std::llround(kFadeSeconds * p.inRate)) : 0;
  const int64_t fadeFrom = p.inputLimit - fadeFrames;
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * p.inChannels), mixed;
  int64_t done = 0;
  while (done < p.inputLimit) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      outcome.error = "cancelled";
      return outcome;
    }
    const int64_t want = std::min<int64_t>(kBlockFrames, p.inputLimit - done);
    const int64_t got = reader.Read(block.data(), want);
    if (got < 0) {
      outcome.error = reader.error();
      return outcome;
    }
    if (got == 0) break;
    if (p.inputTap) p.inputTap(block.data(), got);
    for (int64_t i = 0; i < got * p.inChannels; ++i)
      if (!std::isfinite(block[static_cast<size_t>(i)])) block[static_cast<size_t>(i)] = 0.0f;
    ApplyMix(p.mix, block.data(), got, gain, mixed);
    for (int64_t i = std::max<int64_t>(0, fadeFrom - done); i < got && fadeFrames > 0; ++i) {
      const double left = static_cast<double>(p.inputLimit - (done + i)) / fadeFrames;
      for (int c = 0; c < p.outChannels; ++c)
        mixed[i * p.outChannels + c] *= static_cast<float>(left);
    }
    done += got;
    if (!chain.Push(mixed.data(), got, &outcome.error)) return outcome;
    if (progress) progress(static_cast<double>(done) / p.inputLimit);
  }
  return chain.Drain(outcome);
}

}  // namespace audio
