// SPDX-License-Identifier: MIT
// One read of the input into a mono mix at the output rate, held as floats; then gain, limiter
// and rounding to 16 bits, measured and done again with a lower ceiling or a corrected gain
// until the kept samples meet the target. Without an encoder in between every pass is cheap.
#include "audio/PcmPrepare.h"

#include <algorithm>
#include <cmath>

#include "audio/DownMix.h"
#include "audio/GainSteps.h"
#include "audio/Loudness.h"
#include "audio/PeakLimiter.h"
#include "audio/Resampler.h"
#include "audio/SoundReader.h"
#include "audio/TruePeak.h"

namespace audio {

namespace {

// Turns a sound file into 16-bit mono samples at a target loudness and under a true-peak limit.
// PreparePcm first opens the file for its format and layout, then ReadPcmMixed reads it into a
// mono mix, and reads it again with a single channel if that mix cancels. The mix is resampled
// where the rates differ. LevelPcm and MeasureKeptPcm then run in a loop that adjusts gain and
// ceiling; each pass starts from the same unchanged mix, so the losses of one pass do not carry
// into the next.
constexpr int64_t kPcmBlockFrames = 1 << 15;
constexpr double kPcmFirstCeilingDb = -1.5;  // sample peak; rounding and interpolation add a little
// Taken off kTruePeakCeilingDb to give the limit that a pass has to meet.
constexpr double kPcmPeakMarginDb = 0.1;
// Added to the overshoot when the ceiling is lowered, so that the next pass aims under the limit
// and not right at it.
constexpr double kPcmCeilingMarginDb = 0.1;
constexpr double kPcmLoudnessToleranceLu = 0.3;
// Counted from the first gain: a sound that starts at +6 dB may be raised to +24 dB at most.
constexpr double kPcmMaxExtraGainDb = 18.0;
constexpr int kPcmMaxPasses = 8;

// Takes the result by value and keeps what was learnt so far, such as the input's format, but
// drops the samples so that a failure carries no audio.
PcmResult PcmFail(PcmResult r, const std::string& message) {
  r.ok = false;
  r.error = message;
  r.samples.clear();
  return r;
}

bool PcmCancelled(const PcmOptions& o) {
  return o.cancel != nullptr && o.cancel->load(std::memory_order_relaxed);
}

// ReadPcmMixed appends to mono and adds to frames without resetting them, so each read needs a
// fresh object.
struct PcmMixed {
  std::vector<float> mono;  // at the input rate
  std::vector<double> inputEnergy, outputEnergy;
  int64_t frames = 0;
  std::string error;
};

// Reads the whole input through the matrix; false with why, the file's name left to the caller.
bool ReadPcmMixed(const std::string& in, const MixMatrix& matrix, int64_t maxFrames,
                  const PcmOptions& o, PcmMixed* out) {
  SoundReader reader;
  if (!reader.Open(in, &out->error)) return false;
  const int channels = reader.channels();
  out->inputEnergy.assign(size_t(channels), 0.0);
  out->outputEnergy.assign(1, 0.0);
  std::vector<float> block(size_t(kPcmBlockFrames * channels));
  std::vector<float> mixed;
  for (;;) {
    // error stays empty on this return; the flag itself tells a cancel from a fault.
    if (PcmCancelled(o)) return false;
    const int64_t n = reader.Read(block.data(), kPcmBlockFrames);
    if (n < 0) {
      out->error = reader.error();
      return false;
    }
    if (n == 0) break;
    for (int64_t i = 0; i < n * channels; ++i) {
      const float s = block[size_t(i)];
      if (!std::isfinite(s)) {
        out->error = "holds a sample that is not a finite number";
        return false;
      }
      out->inputEnergy[size_t(i % channels)] += double(s) * s;
    }
    ApplyMix(matrix, block.data(), n, 1.0, mixed);
    for (int64_t i = 0; i < n; ++i)
      out->outputEnergy[0] += double(mixed[size_t(i)]) * mixed[size_t(i)];
    out->mono.insert(out->mono.end(), mixed.begin(), mixed.begin() + n);
    out->frames += n;
    // Tested after each block, so an overlong input is given up at most 32768 frames past the
    // limit, whatever length its header states.
    if (out->frames > maxFrames) {
      out->error =
          "is longer than the " + FormatDuration(kMaxPcmSeconds) + " a sound sent live may last";
      return false;
    }
  }
  return true;
}

// At 48000 Hz, 19199 samples go to ShortSoundLufs and 19200 to the gated meter. The mix and the
// finished samples are both measured this way, so their readings can be compared.
double MonoLufs(const std::vector<float>& mono, int rate) {
  if (double(mono.size()) < kGateBlockSeconds * rate)
    return ShortSoundLufs(mono.data(), int64_t(mono.size()), 1, rate);
  LoudnessMeter meter(1, rate, false);
  meter.Add(mono.data(), int64_t(mono.size()));
  return meter.IntegratedLufs();
}

// Gain, limit and round to 16 bits; what leaves the limiter after its flush is the sound
// whole, delayed by nothing.
bool LevelPcm(const std::vector<float>& mono, int rate, double gainDb, double ceilingDb,
              std::vector<int16_t>* out, bool* limited) {
  const float gain = float(DbToGain(gainDb));
  PeakLimiter limiter(1, rate, DbToGain(ceilingDb));
  std::vector<float> gained, limitedOut;
  limitedOut.reserve(mono.size());
  for (size_t at = 0; at < mono.size(); at += size_t(kPcmBlockFrames)) {
    const size_t n = std::min(mono.size() - at, size_t(kPcmBlockFrames));
    // Works on a copy, because the next pass needs the mix without this pass's gain.
    gained.assign(mono.begin() + long(at), mono.begin() + long(at + n));
    for (float& s : gained) s *= gain;
    limiter.Process(gained.data(), int64_t(n), limitedOut);
  }
  // Must follow the last block: the limiter may still hold samples, and without them the count
  // below would not match.
  limiter.Flush(limitedOut);
  *limited = limiter.engaged();
  if (limitedOut.size() != mono.size()) return false;
  out->resize(mono.size());
  // 0.5 becomes 16383.5 and rounds to 16384. Values beyond full scale are clamped before the cast
  // to 16 bits, which could not hold them.
  for (size_t i = 0; i < mono.size(); ++i)
    (*out)[i] = int16_t(std::clamp(std::lround(double(limitedOut[i]) * 32767.0), -32768L, 32767L));
  return true;
}

// Measures the rounded integers and not the limiter's floats, so the effect of rounding is part of
// what the loop judges.
void MeasureKeptPcm(const std::vector<int16_t>& samples, int rate, double* lufs, double* peakDb) {
  std::vector<float> back(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) back[i] = float(samples[i]) / 32768.0f;
  *lufs = MonoLufs(back, rate);
  TruePeakMeter peak(1, rate);
  peak.Add(back.data(), int64_t(back.size()));
  *peakDb = peak.TruePeakDb();
}

}  // namespace

PcmResult PreparePcm(const std::string& in, const PcmOptions& o) {
  PcmResult r;
  // Written as a negated range so that a NaN target, which fails both comparisons, is refused as
  // well.
  if (!(o.loudnessLufs >= kMinLoudnessLufs && o.loudnessLufs <= kMaxLoudnessLufs))
    return PcmFail(r, "loudness target " + std::to_string(o.loudnessLufs) + " LUFS is outside " +
                          std::to_string(int(kMinLoudnessLufs)) + ".." +
                          std::to_string(int(kMaxLoudnessLufs)));
  if (o.sampleRate != 0 && (o.sampleRate < 8000 || o.sampleRate > 192000))
    return PcmFail(r, "sample rate " + std::to_string(o.sampleRate) + " Hz is not 8000..192000");
  if (const std::string refusal = RefuseNonRegular(in); !refusal.empty())
    return PcmFail(r, in + " " + refusal);
  std::vector<Speaker> layout;
  {
    // This reader lives only in the inner block, as ReadPcmMixed opens the file for itself. The
    // layout is needed first, to build the matrix.
    SoundReader reader;
    std::string error;
    if (!reader.Open(in, &error)) return PcmFail(r, in + " " + error);
    r.inputFormat = reader.formatName();
    r.inputRate = reader.rate();
    r.inputChannels = reader.channels();
    layout = reader.layout();
  }
  // Counted at the input's rate, because the limit is applied before resampling.
  const int64_t maxFrames = int64_t(kMaxPcmSeconds * r.inputRate);
  MixMatrix matrix = DownMixMatrix(layout, 1);
  PcmMixed mixed;
  if (!ReadPcmMixed(in, matrix, maxFrames, o, &mixed)) {
    if (PcmCancelled(o)) {
      r.cancelled = true;
      return PcmFail(r, "cancelled");
    }
    return PcmFail(r, in + " " + mixed.error);
  }
  if (mixed.frames == 0)
    return PcmFail(r, in + " holds no audio (" + r.inputFormat + ", 0 samples)");
  // A single channel has nothing to cancel against and skips the test.
  if (r.inputChannels > 1 && MixCancels(matrix, mixed.inputEnergy, mixed.outputEnergy)) {
    // Anti-phase channels mix to nothing: the loudest one alone, as the MP3 preparation does.
    const auto loudest = std::max_element(mixed.inputEnergy.begin(), mixed.inputEnergy.end());
    r.soloChannel = int(loudest - mixed.inputEnergy.begin());
    matrix = SoloMatrix(r.inputChannels, r.soloChannel);
    mixed = PcmMixed();
    if (!ReadPcmMixed(in, matrix, maxFrames, o, &mixed)) return PcmFail(r, in + " " + mixed.error);
  }
  r.inputSeconds = double(mixed.frames) / r.inputRate;
  r.rate = o.sampleRate == 0 ? r.inputRate : o.sampleRate;
  std::vector<float> mono;
  if (r.rate == r.inputRate) {
    mono = std::move(mixed.mono);
  } else {
    Resampler resampler(1, r.inputRate, r.rate);
    // Ten seconds from 44100 to 48000 Hz turn 441000 frames into 480000, with 64 to spare. A low
    // estimate would only cost a reallocation.
    mono.reserve(size_t(double(mixed.frames) * r.rate / r.inputRate) + 64);
    if (!resampler.Process(mixed.mono.data(), mixed.frames, mono) ||
        !resampler.Process(nullptr, 0, mono))
      return PcmFail(r, in + ": " + resampler.error());
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity;
    // the input-rate mix is not needed again.
    std::vector<float>().swap(mixed.mono);
  }
  if (PcmCancelled(o)) {
    r.cancelled = true;
    return PcmFail(r, "cancelled");
  }

  const double mixLufs = MonoLufs(mono, r.rate);
  r.loudnessBefore = mixLufs;
  // Negated so that NaN counts as silence along with -inf. Silence keeps a gain of 0 dB, since the
  // difference to the target would be huge or infinite.
  r.silenceKept = !(mixLufs >= kSilenceLufs);
  // A mix at -23 LUFS with a target of -16 starts at +7 dB, which puts gainCap at +25 dB.
  r.gainDb = r.silenceKept ? 0.0 : o.loudnessLufs - mixLufs;
  const double gainCap = r.gainDb + kPcmMaxExtraGainDb;
  const double peakCeiling = kTruePeakCeilingDb - kPcmPeakMarginDb;
  double ceilingDb = kPcmFirstCeilingDb;
  GainSteps steps;
  for (int pass = 1;; ++pass) {
    if (PcmCancelled(o)) {
      r.cancelled = true;
      return PcmFail(r, "cancelled");
    }
    if (!LevelPcm(mono, r.rate, r.gainDb, ceilingDb, &r.samples, &r.limited))
      return PcmFail(r, in + ": the limiter lost samples");
    MeasureKeptPcm(r.samples, r.rate, &r.loudnessAfter, &r.truePeakAfter);
    const bool peakOk = r.truePeakAfter <= peakCeiling;
    // Silence is exempt from the loudness test but still has to meet the peak limit.
    const bool loudOk =
        r.silenceKept || std::fabs(r.loudnessAfter - o.loudnessLufs) <= kPcmLoudnessToleranceLu;
    if (peakOk && loudOk) break;
    // Gives up after the eighth pass, or earlier when the peak is fine and the gain has reached
    // its cap. A peak still too high at the end is an error; a missed loudness is only reported.
    if (pass >= kPcmMaxPasses || (peakOk && r.gainDb >= gainCap - 0.01)) {
      if (!peakOk)
        return PcmFail(r, in + ": the true peak stays at " + std::to_string(r.truePeakAfter) +
                              " dBTP after " + std::to_string(pass) + " passes");
      // Positive when the result is too quiet. A miss within the bound on the next line is cleared
      // to 0.
      r.shortfallLu = o.loudnessLufs - r.loudnessAfter;
      r.targetMissed = std::fabs(r.shortfallLu) > kTargetToleranceLu - 0.1;
      if (!r.targetMissed) r.shortfallLu = 0.0;
      break;
    }
    // A peak 0.4 dB over the limit lowers the ceiling by 0.5 dB, from -1.5 to -2.0 on the first
    // pass.
    if (!peakOk) ceilingDb -= r.truePeakAfter - peakCeiling + kPcmCeilingMarginDb;
    // An infinite reading gives no step to work from, so the gain then stays. Both corrections can
    // apply in one pass.
    if (!loudOk && std::isfinite(r.loudnessAfter))
      r.gainDb = std::min(gainCap, steps.Next(r.gainDb, r.loudnessAfter, o.loudnessLufs));
  }
  r.ok = true;
  return r;
}

}  // namespace audio
