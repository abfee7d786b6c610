// SPDX-License-Identifier: MIT
// Two streamed passes over the input: the first measures (length, loudness) and keeps a few
// excerpts, the second mixes, resamples, applies one gain, limits and encodes. A trial encoding
// of the excerpts first corrects the gain for what the limiter and encoder take off. The
// encoded file is then decoded and measured; when its true peak or loudness still misses, the
// second pass runs again with a lower ceiling or a corrected gain.
#include "audio/SoundPrepare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AtomicFile.h"
#include "audio/Bitrate.h"
#include "audio/CameraReady.h"
#include "audio/ContentHash.h"
#include "audio/EncodePass.h"
#include "audio/Id3Tag.h"
#include "audio/Loudness.h"
#include "audio/Mp3Check.h"
#include "audio/PrepareCache.h"
#include "audio/SoundReader.h"

namespace audio {

namespace {

// Bumped whenever the same input and options would give other bytes.
constexpr const char* kFormatVersion = "sonvelle-prepared-1";
constexpr int kBlockFrames = 8192;
constexpr double kFirstCeilingDb = -2.0;  // sample peak into the encoder; the rest is its overshoot
constexpr double kCeilingMarginDb = 0.2;
constexpr double kLoudnessToleranceLu = 0.3;
constexpr int kMaxEncodings = 4;
// A long sound is first tried on a few short excerpts spread over it, so that the one full
// encoding already lands on the target: the encoder's low-pass and the limiter take some
// loudness off that depends on the sound and the bitrate.
constexpr int kTrialExcerpts = 6;
constexpr double kTrialExcerptSeconds = 3.0;
constexpr double kTrialMinimumSeconds = 60.0;

// Phases of the progress bar, as fractions of the whole.
constexpr double kHashShare = 0.05, kMeasureShare = 0.25, kEncodeShare = 0.6;

class Progress {
 public:
  explicit Progress(const PrepareOptions& o) : m_options(o) {}
  bool Cancelled() const {
    return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed);
  }
  void Report(double fraction) {
    if (!m_options.progress || fraction <= m_last) return;
    m_last = std::min(1.0, fraction);
    m_options.progress(m_last);
  }
  std::function<void(double)> Phase(double from, double share) {
    return [this, from, share](double f) { Report(from + share * std::clamp(f, 0.0, 1.0)); };
  }

 private:
  const PrepareOptions& m_options;
  double m_last = -1.0;
};

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path) {
  const std::string name = NameOf(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

PrepareResult Fail(PrepareResult r, const std::string& message) {
  r.ok = false;
  r.error = message;
  return r;
}

PrepareResult Cancelled(PrepareResult r) {
  r.cancelled = true;
  return Fail(std::move(r), "cancelled");
}

std::string OptionsText(const PrepareOptions& o) {
  char text[160];
  std::snprintf(text, sizeof text, "%s|%.3f|%d|%d|%d|%lld|", kFormatVersion, o.loudnessLufs,
                o.stereo ? 1 : 0, o.sampleRate, o.trim ? 1 : 0,
                static_cast<long long>(o.sizeLimit));
  return text + o.title;
}

// The cache key: the options, then every byte of the input.
bool CacheKey(const std::string& path, const PrepareOptions& o, Progress& progress,
              std::string* key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  ContentHash hash;
  hash.Add(OptionsText(o));
  std::vector<uint8_t> buffer(1 << 20);
  int64_t done = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR)) {
    if (n < 0) continue;
    if (progress.Cancelled()) break;
    hash.Add(std::span(buffer.data(), static_cast<size_t>(n)));
    done += n;
    if (size > 0) progress.Report(kHashShare * done / size);
  }
  ::close(fd);
  if (n != 0) return false;
  *key = hash.Hex() + "-" + std::to_string(done);
  return true;
}

// Fills what the decoded output tells; the caller decides whether it is good enough.
void TakeMeasurement(PrepareResult& r, const DecodedSound& d, int64_t bytes) {
  r.outputRate = d.rate;
  r.outputChannels = d.channels;
  r.outputSeconds = d.rate > 0 ? static_cast<double>(d.frames) / d.rate : 0.0;
  r.kbps = d.kbps;
  r.outputBytes = bytes;
  r.loudnessAfter = d.integratedLufs;
  r.truePeakAfter = d.truePeakDb;
}

int64_t FileSize(int fd) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

PrepareResult UseAsIs(PrepareResult r, const std::string& in, const std::string& out,
                      Progress& progress, const PrepareOptions& o) {
  const DecodedSound d = DecodeAndMeasure(in, o.cancel, progress.Phase(0.0, 0.9));
  if (progress.Cancelled()) return Cancelled(std::move(r));
  if (!d.ok) return Fail(std::move(r), in + ": " + d.error);
  std::string error;
  if (!CopyFileAtomically(in, out, &error)) return Fail(std::move(r), error);
  const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
  TakeMeasurement(r, d, fd >= 0 ? FileSize(fd) : 0);
  if (fd >= 0) ::close(fd);
  r.inputFormat = "MP3 (camera-ready)";
  r.inputRate = d.rate;
  r.inputChannels = d.channels;
  r.inputSeconds = r.outputSeconds;
  r.loudnessBefore = d.integratedLufs;
  r.usedAsIs = true;
  r.ok = true;
  return r;
}

}  // namespace

PrepareResult PrepareSound(const std::string& in, const std::string& out, const PrepareOptions& o) {
  PrepareResult r;
  Progress progress(o);
  if (!(o.loudnessLufs >= kMinLoudnessLufs && o.loudnessLufs <= kMaxLoudnessLufs)) {
    return Fail(r, "loudness target " + std::to_string(o.loudnessLufs) + " LUFS is outside " +
                       std::to_string(static_cast<int>(kMinLoudnessLufs)) + ".." +
                       std::to_string(static_cast<int>(kMaxLoudnessLufs)));
  }
  if (std::find(std::begin(kOutputRates), std::end(kOutputRates), o.sampleRate) ==
      std::end(kOutputRates))
    return Fail(r,
                "sample rate " + std::to_string(o.sampleRate) + " Hz is not 44100, 48000 or 32000");
  const std::string refusal = RefuseNonRegular(in);
  if (!refusal.empty()) return Fail(r, in + " " + refusal);

  if (o.keepReady && CheckCameraReady(in, o.sizeLimit).ready)
    return UseAsIs(r, in, out, progress, o);

  const PrepareCache cache(
      o.useCache ? (o.cacheFolder.empty() ? DefaultCacheFolder() : o.cacheFolder) : std::string());
  std::string key;
  if (o.useCache && CacheKey(in, o, progress, &key)) {
    PrepareResult hit;
    std::string mp3;
    if (cache.Lookup(key, &hit, &mp3)) {
      std::string error;
      if (!CopyFileAtomically(mp3, out, &error)) return Fail(r, error);
      hit.ok = true;
      hit.cached = true;
      progress.Report(1.0);
      return hit;
    }
  }
  if (progress.Cancelled()) return Cancelled(r);

  // Pass 1: how long, how loud.
  SoundReader reader;
  std::string error;
  if (!reader.Open(in, &error)) return Fail(r, in + " " + error);
  r.inputFormat = reader.formatName();
  r.inputRate = reader.rate();
  r.inputChannels = reader.channels();
  r.title = CleanTitle(!o.title.empty()          ? o.title
                       : !reader.title().empty() ? reader.title()
                                                 : Stem(in));
  if (r.title.empty()) r.title = CleanTitle(Stem(in));
  const std::vector<uint8_t> tag = MakeId3Tag(r.title);

  EncodeParams p;
  p.inRate = reader.rate();
  p.inChannels = reader.channels();
  p.outRate = o.sampleRate;
  p.outChannels = o.stereo && reader.channels() >= 2 ? 2 : 1;
  p.tag = tag;
  const BitrateChoice longest = ChooseBitrate(0, p.outRate, o.sizeLimit, tag.size());
  r.longestSeconds = static_cast<double>(longest.longestFrames) / p.outRate;
  const int64_t keptInput = longest.longestFrames * p.inRate / p.outRate;

  LoudnessMeter all(p.outChannels, p.inRate, false), kept(p.outChannels, p.inRate, false);
  if (!all.ok() || !kept.ok()) return Fail(r, "the loudness meter could not start");
  const int64_t header = reader.headerFrames();
  const int64_t excerptFrames = std::llround(kTrialExcerptSeconds * p.inRate);
  const bool trial = header >= std::llround(kTrialMinimumSeconds * p.inRate);
  std::vector<float> excerpts;
  if (trial) excerpts.reserve(static_cast<size_t>(kTrialExcerpts * excerptFrames * p.outChannels));
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * p.inChannels), mixed;
  int64_t frames = 0;
  for (;;) {
    if (progress.Cancelled()) return Cancelled(r);
    const int64_t got = reader.Read(block.data(), kBlockFrames);
    if (got < 0) return Fail(r, in + ": " + reader.error());
    if (got == 0) break;
    MixDown(block.data(), got, p.inChannels, p.outChannels, 1.0, mixed);
    all.Add(mixed.data(), got);
    if (frames < keptInput) kept.Add(mixed.data(), std::min(got, keptInput - frames));
    for (int k = 0; trial && k < kTrialExcerpts; ++k) {
      const int64_t from = header * (2 * k + 1) / (2 * kTrialExcerpts) - excerptFrames / 2;
      const int64_t first = std::max(from, frames),
                    last = std::min(from + excerptFrames, frames + got);
      if (first < last)
        excerpts.insert(excerpts.end(), mixed.begin() + (first - frames) * p.outChannels,
                        mixed.begin() + (last - frames) * p.outChannels);
    }
    frames += got;
    if (header > 0) progress.Report(kHashShare + kMeasureShare * frames / std::max(header, frames));
  }
  r.inputSeconds = static_cast<double>(frames) / p.inRate;
  if (frames == 0) return Fail(r, in + " holds no audio (" + r.inputFormat + ", 0 samples)");
  if (!IsMpegInput(reader) && header > 0 && frames < header) {
    return Fail(r, in + ": damaged stream: it ends after " + FormatDuration(r.inputSeconds) +
                       " of the " + FormatDuration(static_cast<double>(header) / p.inRate) +
                       " its header announces");
  }

  const int64_t outFrames = frames * p.outRate / p.inRate;
  BitrateChoice choice = ChooseBitrate(outFrames, p.outRate, o.sizeLimit, tag.size());
  p.inputLimit = frames;
  if (!choice.fits) {
    if (!o.trim) {
      return Fail(r, in + " lasts " + FormatDuration(r.inputSeconds) + ", longer than the " +
                         FormatDuration(r.longestSeconds) + " that fits into " +
                         std::to_string(o.sizeLimit) +
                         " bytes even at 32 kbit/s; trim cuts it to " +
                         FormatDuration(r.longestSeconds));
    }
    r.trimmed = true;
    p.inputLimit = keptInput;
    p.fadeOut = true;
    choice = ChooseBitrate(longest.longestFrames, p.outRate, o.sizeLimit, tag.size());
    if (!choice.fits || keptInput <= 0)
      return Fail(r, in + ": nothing of it fits into " + std::to_string(o.sizeLimit) + " bytes");
  }
  p.kbps = choice.kbps;
  r.loudnessBefore = r.trimmed ? kept.IntegratedLufs() : all.IntegratedLufs();
  r.silenceKept = !(r.loudnessBefore >= kSilenceLufs);
  r.gainDb = r.silenceKept ? 0.0 : o.loudnessLufs - r.loudnessBefore;
  p.ceilingDb = kFirstCeilingDb;

  // Pass 2, as often as the check asks.
  AtomicFile file;
  if (!file.Create(out, &error)) return Fail(r, error);
  const double encodeFrom = kHashShare + kMeasureShare;
  const int64_t trialFrames = static_cast<int64_t>(excerpts.size()) / p.outChannels;
  if (!r.silenceKept && trialFrames >= excerptFrames) {
    LoudnessMeter before(p.outChannels, p.inRate, false);
    before.Add(excerpts.data(), trialFrames);
    p.gainDb = r.gainDb;
    if (!file.Restart(&error)) return Fail(r, error);
    const EncodeOutcome e = EncodeMixed(excerpts.data(), trialFrames, p, file.fd());
    if (!e.ok) return Fail(r, in + ": " + e.error);
    const DecodedSound d = DecodeAndMeasure(file.temporaryPath(), o.cancel);
    if (progress.Cancelled()) return Cancelled(r);
    const double loss = before.IntegratedLufs() + r.gainDb - d.integratedLufs;
    if (d.ok && std::isfinite(loss)) r.gainDb += loss;
    if (d.ok && d.truePeakDb > kTruePeakCeilingDb - kCeilingMarginDb)
      p.ceilingDb -= d.truePeakDb - kTruePeakCeilingDb + kCeilingMarginDb;
  }
  std::vector<float>().swap(excerpts);
  for (;;) {
    p.gainDb = r.gainDb;
    if (!file.Restart(&error)) return Fail(r, error);
    const EncodeOutcome e =
        EncodePass(in, p, file.fd(), o.cancel, progress.Phase(encodeFrom, kEncodeShare));
    ++r.encodings;
    if (progress.Cancelled()) return Cancelled(r);
    if (!e.ok) return Fail(r, in + ": " + e.error);
    r.limited = e.limited;
    const DecodedSound d = DecodeAndMeasure(file.temporaryPath(), o.cancel,
                                            progress.Phase(encodeFrom + kEncodeShare, 0.1));
    if (progress.Cancelled()) return Cancelled(r);
    if (!d.ok) return Fail(r, out + ": the encoded file does not decode back: " + d.error);
    TakeMeasurement(r, d, FileSize(file.fd()));
    if (r.outputBytes > o.sizeLimit)
      return Fail(r, out + ": the encoded file came out larger than " +
                         std::to_string(o.sizeLimit) + " bytes");
    const bool peakOk = r.truePeakAfter <= kTruePeakCeilingDb;
    const bool loudOk =
        r.silenceKept || std::fabs(r.loudnessAfter - o.loudnessLufs) <= kLoudnessToleranceLu;
    if (peakOk && loudOk) break;
    if (r.encodings >= kMaxEncodings) {
      if (peakOk) break;  // the level is near enough; the peak is what the camera needs
      return Fail(r, in + ": the true peak stays at " + std::to_string(r.truePeakAfter) +
                         " dBTP after " + std::to_string(r.encodings) + " encodings");
    }
    if (!peakOk) p.ceilingDb -= r.truePeakAfter - kTruePeakCeilingDb + kCeilingMarginDb;
    if (!loudOk && std::isfinite(r.loudnessAfter)) {
      r.gainDb += o.loudnessLufs - r.loudnessAfter;
      // Peaky sounds reach the level only when the limiter may use the headroom left.
      if (peakOk && r.limited)
        p.ceilingDb += kTruePeakCeilingDb - r.truePeakAfter - kCeilingMarginDb;
    }
  }
  if (!file.Commit(&error)) return Fail(r, error);
  r.ok = true;
  if (o.useCache && !key.empty()) cache.Store(key, out, r);
  progress.Report(1.0);
  return r;
}

}  // namespace audio
