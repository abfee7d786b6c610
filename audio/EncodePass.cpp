// SPDX-License-Identifier: MIT
// The gain goes in at the mix, before resampling, where it costs nothing extra; the limiter
// works at the output rate, on the very samples the encoder gets.
#include "audio/EncodePass.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "audio/Loudness.h"
#include "audio/Mp3Encoder.h"
#include "audio/PeakLimiter.h"
#include "audio/Resampler.h"
#include "audio/SoundReader.h"

namespace audio {

namespace {
constexpr int kBlockFrames = 8192;
constexpr double kFadeSeconds = 1.5;
}  // namespace

void MixDown(const float* in, int64_t frames, int inChannels, int outChannels, double gain,
             std::vector<float>& out) {
  out.resize(static_cast<size_t>(frames * outChannels));
  if (outChannels == 1) {
    const float scale = static_cast<float>(gain / inChannels);
    for (int64_t i = 0; i < frames; ++i) {
      float sum = 0.0f;
      for (int c = 0; c < inChannels; ++c) sum += in[i * inChannels + c];
      out[i] = sum * scale;
    }
  } else {
    const float scale = static_cast<float>(gain);
    for (int64_t i = 0; i < frames; ++i) {
      out[2 * i] = in[i * inChannels] * scale;
      out[2 * i + 1] = in[i * inChannels + 1] * scale;
    }
  }
}

// The end of a pass: what the resampler and the limiter still hold goes to the encoder.
EncodeOutcome Drain(Resampler& resampler, PeakLimiter& limiter, Mp3Encoder& encoder, int channels,
                    std::vector<float>& resampled, std::vector<float>& limited,
                    EncodeOutcome outcome) {
  resampled.clear();
  limited.clear();
  if (!resampler.Process(nullptr, 0, resampled)) {
    outcome.error = resampler.error();
    return outcome;
  }
  limiter.Process(resampled.data(), static_cast<int64_t>(resampled.size()) / channels, limited);
  limiter.Flush(limited);
  if (!encoder.Encode(limited.data(), static_cast<int64_t>(limited.size()) / channels) ||
      !encoder.Finish()) {
    outcome.error = encoder.error();
    return outcome;
  }
  outcome.limited = limiter.engaged();
  outcome.ok = true;
  return outcome;
}

bool IsMpegInput(const SoundReader& reader) {
  return reader.formatName().find("MPEG") != std::string::npos;
}

EncodeOutcome EncodeMixed(const float* mixed, int64_t frames, const EncodeParams& p, int fd) {
  EncodeOutcome outcome;
  Resampler resampler(p.outChannels, p.inRate, p.outRate);
  PeakLimiter limiter(p.outChannels, p.outRate, DbToGain(p.ceilingDb));
  Mp3Encoder encoder;
  if (!resampler.error().empty()) {
    outcome.error = resampler.error();
    return outcome;
  }
  if (!encoder.Open(fd, p.outRate, p.outChannels, p.kbps, p.tag)) {
    outcome.error = encoder.error();
    return outcome;
  }
  const float gain = static_cast<float>(DbToGain(p.gainDb));
  std::vector<float> block, resampled, limited;
  for (int64_t done = 0; done < frames; done += kBlockFrames) {
    const int64_t n = std::min<int64_t>(kBlockFrames, frames - done);
    block.assign(mixed + done * p.outChannels, mixed + (done + n) * p.outChannels);
    for (float& v : block) v *= gain;
    resampled.clear();
    limited.clear();
    if (!resampler.Process(block.data(), n, resampled)) {
      outcome.error = resampler.error();
      return outcome;
    }
    limiter.Process(resampled.data(), static_cast<int64_t>(resampled.size()) / p.outChannels,
                    limited);
    if (!encoder.Encode(limited.data(), static_cast<int64_t>(limited.size()) / p.outChannels)) {
      outcome.error = encoder.error();
      return outcome;
    }
  }
  return Drain(resampler, limiter, encoder, p.outChannels, resampled, limited, outcome);
}

EncodeOutcome EncodePass(const std::string& in, const EncodeParams& p, int fd,
                         const std::atomic<bool>* cancel,
                         const std::function<void(double)>& progress) {
  EncodeOutcome outcome;
  SoundReader reader;
  Resampler resampler(p.outChannels, p.inRate, p.outRate);
  PeakLimiter limiter(p.outChannels, p.outRate, DbToGain(p.ceilingDb));
  Mp3Encoder encoder;
  if (!reader.Open(in, &outcome.error)) return outcome;
  if (!resampler.error().empty()) {
    outcome.error = resampler.error();
    return outcome;
  }
  if (!encoder.Open(fd, p.outRate, p.outChannels, p.kbps, p.tag)) {
    outcome.error = encoder.error();
    return outcome;
  }
  const double gain = DbToGain(p.gainDb);
  const int64_t fadeFrames =
      p.fadeOut ? std::min<int64_t>(p.inputLimit, std::llround(kFadeSeconds * p.inRate)) : 0;
  const int64_t fadeFrom = p.inputLimit - fadeFrames;
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * p.inChannels), mixed, resampled,
      limited;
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
    MixDown(block.data(), got, p.inChannels, p.outChannels, gain, mixed);
    for (int64_t i = std::max<int64_t>(0, fadeFrom - done); i < got && fadeFrames > 0; ++i) {
      const double left = static_cast<double>(p.inputLimit - (done + i)) / fadeFrames;
      for (int c = 0; c < p.outChannels; ++c)
        mixed[i * p.outChannels + c] *= static_cast<float>(left);
    }
    done += got;
    resampled.clear();
    limited.clear();
    if (!resampler.Process(mixed.data(), got, resampled)) {
      outcome.error = resampler.error();
      return outcome;
    }
    limiter.Process(resampled.data(), static_cast<int64_t>(resampled.size()) / p.outChannels,
                    limited);
    if (!encoder.Encode(limited.data(), static_cast<int64_t>(limited.size()) / p.outChannels)) {
      outcome.error = encoder.error();
      return outcome;
    }
    if (progress) progress(static_cast<double>(done) / p.inputLimit);
  }
  return Drain(resampler, limiter, encoder, p.outChannels, resampled, limited, outcome);
}

}  // namespace audio
