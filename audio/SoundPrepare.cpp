// SPDX-License-Identifier: MIT
// Two streamed passes over the input: the first measures (length, loudness) and keeps a few
// excerpts, the second mixes, resamples, applies one gain, limits and encodes. A trial encoding
// of the excerpts first corrects the gain for what the limiter and encoder take off. The
// encoded file is decoded and measured as it is written; when its true peak or loudness
// misses, the second pass runs again with a lower ceiling or a gain corrected by the slope
// seen so far (a limiter working hard gives less loudness for each decibel of gain).
#include "audio/SoundPrepare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/AtomicFile.h"
#include "audio/Bitrate.h"
#include "audio/CameraReady.h"
#include "audio/ContentHash.h"
#include "audio/EncodePass.h"
#include "audio/GainSteps.h"
#include "audio/Id3Tag.h"
#include "audio/Loudness.h"
#include "audio/MeasurePass.h"
#include "audio/Mp3Check.h"
#include "audio/PrepareCache.h"
#include "audio/SoundReader.h"

namespace audio {

namespace {

// Bumped whenever the same input and options would give other bytes.
constexpr const char* kFormatVersion = "sonvelle-prepared-2";
constexpr double kFirstCeilingDb = -2.0;  // sample peak into the encoder; the rest is its overshoot
constexpr double kCeilingMarginDb = 0.2;
constexpr double kRaiseMarginDb = 0.05;  // when the ceiling may rise into headroom left
// Our meter oversamples 8x; other meters' interpolators read a little differently, so ours
// holds the peak this much under the ceiling.
constexpr double kPeakMarginDb = 0.1;
// Aimed at, so that a meter reading a tenth differently still finds kTargetToleranceLu.
constexpr double kLoudnessToleranceLu = 0.3;
constexpr int kMaxEncodings = 6;
// Past this much gain over what the loudness alone asks, the limiter only flattens the sound
// into noise: the shortfall is reported instead.
constexpr double kMaxExtraGainDb = 18.0;
// An MP3's header length is an estimate: refused from it only when clearly too long.
constexpr double kMpegEstimateSlack = 1.05;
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

// The cache key: the options, the name a title may come from, then every byte of the input.
bool CacheKey(const std::string& path, const PrepareOptions& o, Progress& progress,
              std::string* key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  ContentHash hash;
  hash.Add(OptionsText(o));
  if (o.title.empty()) hash.Add("|name:" + Stem(path));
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

// A camera-ready MP3 goes as it is when it already measures at the target (or asIs says so);
// false, with nothing written, when it must be levelled like any other input.
bool UseAsIs(PrepareResult& r, const std::string& in, const std::string& out, Progress& progress,
             const PrepareOptions& o) {
  const DecodedSound d = DecodeAndMeasure(in, o.cancel, progress.Phase(0.0, kHashShare));
  if (progress.Cancelled()) {
    r = Cancelled(std::move(r));
    return true;
  }
  if (!d.ok) {
    r = Fail(std::move(r), in + ": " + d.error);
    return true;
  }
  const bool atTarget = std::fabs(d.integratedLufs - o.loudnessLufs) <= kReadyToleranceLu &&
                        d.truePeakDb <= kTruePeakCeilingDb;
  if (!atTarget && !o.asIs) {
    r.readyLevelled = true;
    return false;
  }
  std::string error;
  if (!CopyFileAtomically(in, out, &error)) {
    r = Fail(std::move(r), error);
    return true;
  }
  const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
  TakeMeasurement(r, d, fd >= 0 ? FileSize(fd) : 0);
  if (fd >= 0) ::close(fd);
  r.inputFormat = "MP3 (camera-ready)";
  r.inputRate = d.rate;
  r.inputChannels = d.channels;
  r.inputSeconds = r.outputSeconds;
  r.loudnessBefore = d.integratedLufs;
  r.shortSound = d.shortMeasure;
  r.usedAsIs = true;
  r.asIsAsked = !atTarget;
  r.ok = true;
  progress.Report(1.0);
  return true;
}

std::string TooLong(const std::string& in, double seconds, double longest, int64_t limit) {
  return in + " lasts " + FormatDuration(seconds) + ", longer than the " + FormatDuration(longest) +
         " that fits into " + std::to_string(limit) + " bytes even at 32 kbit/s; trim cuts it to " +
         FormatDuration(longest);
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

  if ((o.keepReady || o.asIs) && CheckCameraReady(in, o.sizeLimit).ready &&
      UseAsIs(r, in, out, progress, o))
    return r;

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
  const std::vector<Speaker> layout = reader.layout();

  EncodeParams p;
  p.inRate = reader.rate();
  p.inChannels = reader.channels();
  p.outRate = o.sampleRate;
  p.outChannels = o.stereo && reader.channels() >= 2 ? 2 : 1;
  p.mix = DownMixMatrix(layout, p.outChannels);
  p.tag = tag;
  const BitrateChoice longest = ChooseBitrate(0, p.outRate, o.sizeLimit, tag.size());
  r.longestSeconds = static_cast<double>(longest.longestFrames) / p.outRate;
  const int64_t keptInput = longest.longestFrames * p.inRate / p.outRate;
  const int64_t header = reader.headerFrames();
  // Refused before it is read through: hours of sound take many seconds to read.
  const double announced = IsMpegInput(reader) ? header / kMpegEstimateSlack : header;
  if (!o.trim && announced > 0 &&
      !ChooseBitrate(static_cast<int64_t>(announced) * p.outRate / p.inRate, p.outRate, o.sizeLimit,
                     tag.size())
           .fits)
    return Fail(r,
                TooLong(in, static_cast<double>(header) / p.inRate, r.longestSeconds, o.sizeLimit));

  // Pass 1: how long, how loud; again with one channel when the mix cancels.
  MeasureParams mp;
  mp.mix = p.mix;
  mp.inputRoles = LoudnessRoles(layout);
  // What a trim keeps is measured only where a trim may happen: the header's length is exact
  // but for MP3.
  mp.keptFrames = IsMpegInput(reader) || header <= 0 || header > keptInput ? keptInput : 0;
  mp.excerptFrames = std::llround(kTrialExcerptSeconds * p.inRate);
  mp.excerpts = header >= std::llround(kTrialMinimumSeconds * p.inRate) ? kTrialExcerpts : 0;
  // Where no trim can happen the encoding reads all of the input again, and measures it.
  mp.fileLoudness = mp.keptFrames > 0;
  Measured m = MeasurePass(reader, mp, o.cancel, progress.Phase(kHashShare, kMeasureShare));
  if (m.ok && m.cancels) {
    r.soloChannel = m.loudestChannel;
    p.outChannels = 1;
    p.mix = mp.mix = SoloMatrix(p.inChannels, m.loudestChannel);
    const double inputLufs = m.inputLufs;
    const bool inputMeasured = m.inputMeasured;
    mp.fileLoudness = false;
    SoundReader again;
    if (!again.Open(in, &error)) return Fail(r, in + " " + error);
    m = MeasurePass(again, mp, o.cancel, {});
    m.inputLufs = inputLufs;
    m.inputMeasured = inputMeasured;
  }
  if (m.cancelled || progress.Cancelled()) return Cancelled(r);
  if (m.badFrame >= 0) {
    return Fail(r, in + " holds a sample that is " +
                       (m.badIsNan ? "not a number (NaN)" : "infinite") + " at " +
                       FormatTimestamp(static_cast<double>(m.badFrame) / p.inRate) +
                       " in channel " + std::to_string(m.badChannel + 1) +
                       "; such a file is refused: export it again as 16- or 24-bit PCM");
  }
  if (!m.ok) return Fail(r, in + ": " + m.error);
  const int64_t frames = m.frames;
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
    if (!o.trim) return Fail(r, TooLong(in, r.inputSeconds, r.longestSeconds, o.sizeLimit));
    r.trimmed = true;
    p.inputLimit = keptInput;
    p.fadeOut = true;
    choice = ChooseBitrate(longest.longestFrames, p.outRate, o.sizeLimit, tag.size());
    if (!choice.fits || keptInput <= 0)
      return Fail(r, in + ": nothing of it fits into " + std::to_string(o.sizeLimit) + " bytes");
  }
  p.kbps = choice.kbps;
  r.loudnessBefore = m.inputLufs;
  r.shortSound = m.shortSound;
  const double encodedLufs = r.trimmed ? m.keptLufs : m.mixLufs;
  r.silenceKept = !(encodedLufs >= kSilenceLufs);
  r.gainDb = r.silenceKept ? 0.0 : o.loudnessLufs - encodedLufs;
  p.ceilingDb = kFirstCeilingDb;

  // Pass 2, as often as the check asks.
  AtomicFile file;
  if (!file.Create(out, &error)) return Fail(r, error);
  const double encodeFrom = kHashShare + kMeasureShare;
  const int64_t trialFrames = static_cast<int64_t>(m.excerpts.size()) / p.outChannels;
  if (!r.silenceKept && trialFrames >= mp.excerptFrames) {
    LoudnessMeter before(p.outChannels, p.inRate, false);
    before.Add(m.excerpts.data(), trialFrames);
    p.gainDb = r.gainDb;
    if (!file.Restart(&error)) return Fail(r, error);
    const EncodeOutcome e = EncodeMixed(m.excerpts.data(), trialFrames, p, file.fd());
    if (!e.ok) return Fail(r, in + ": " + e.error);
    const DecodedSound d =
        e.decoded.ok ? e.decoded : DecodeAndMeasure(file.temporaryPath(), o.cancel);
    if (progress.Cancelled()) return Cancelled(r);
    const double loss = before.IntegratedLufs() + r.gainDb - d.integratedLufs;
    if (d.ok && std::isfinite(loss)) r.gainDb += loss;
    if (d.ok && d.truePeakDb > kTruePeakCeilingDb - kPeakMarginDb - kCeilingMarginDb)
      p.ceilingDb -= d.truePeakDb - kTruePeakCeilingDb + kPeakMarginDb + kCeilingMarginDb;
  }
  std::vector<float>().swap(m.excerpts);
  const double peakCeiling = kTruePeakCeilingDb - kPeakMarginDb;
  std::unique_ptr<FileLoudness> fileLoudness;
  if (!m.inputMeasured) {
    fileLoudness = std::make_unique<FileLoudness>(p.inChannels, p.inRate, mp.inputRoles);
    p.inputTap = [meter = fileLoudness.get()](const float* s, int64_t n) { meter->Add(s, n); };
  }
  GainSteps steps;
  for (;;) {
    p.gainDb = r.gainDb;
    if (!file.Restart(&error)) return Fail(r, error);
    const EncodeOutcome e =
        EncodePass(in, p, file.fd(), o.cancel, progress.Phase(encodeFrom, kEncodeShare));
    ++r.encodings;
    if (progress.Cancelled()) return Cancelled(r);
    if (!e.ok) return Fail(r, in + ": " + e.error);
    if (fileLoudness) {
      r.loudnessBefore = m.inputLufs = fileLoudness->Lufs();
      fileLoudness.reset();
      p.inputTap = {};
    }
    r.limited = e.limited;
    const DecodedSound d = e.decoded.ok
                               ? e.decoded
                               : DecodeAndMeasure(file.temporaryPath(), o.cancel,
                                                  progress.Phase(encodeFrom + kEncodeShare, 0.1));
    if (progress.Cancelled()) return Cancelled(r);
    if (!d.ok) return Fail(r, out + ": the encoded file does not decode back: " + d.error);
    TakeMeasurement(r, d, FileSize(file.fd()));
    if (r.outputBytes > o.sizeLimit)
      return Fail(r, out + ": the encoded file came out larger than " +
                         std::to_string(o.sizeLimit) + " bytes");
    const bool peakOk = r.truePeakAfter <= peakCeiling;
    const bool loudOk =
        r.silenceKept || std::fabs(r.loudnessAfter - o.loudnessLufs) <= kLoudnessToleranceLu;
    if (peakOk && loudOk) break;
    const double gainCap = o.loudnessLufs - encodedLufs + kMaxExtraGainDb;
    if (r.encodings >= kMaxEncodings || (peakOk && r.gainDb >= gainCap - 0.01)) {
      if (!peakOk)
        return Fail(r, in + ": the true peak stays at " + std::to_string(r.truePeakAfter) +
                           " dBTP after " + std::to_string(r.encodings) + " encodings");
      // Near enough needs no word; anything further is said, with the number.
      r.shortfallLu = o.loudnessLufs - r.loudnessAfter;
      r.targetMissed = std::fabs(r.shortfallLu) > kTargetToleranceLu - 0.1;
      if (!r.targetMissed) r.shortfallLu = 0.0;
      break;
    }
    if (!peakOk) p.ceilingDb -= r.truePeakAfter - peakCeiling + kCeilingMarginDb;
    if (!loudOk && std::isfinite(r.loudnessAfter)) {
      r.gainDb = std::min(gainCap, steps.Next(r.gainDb, r.loudnessAfter, o.loudnessLufs));
      // Peaky sounds reach the level only when the limiter may use the headroom left.
      if (peakOk && r.limited)
        p.ceilingDb += std::max(0.0, peakCeiling - r.truePeakAfter - kRaiseMarginDb);
    }
  }
  if (!file.Commit(&error)) return Fail(r, error);
  r.ok = true;
  if (o.useCache && !key.empty()) cache.Store(key, out, r);
  progress.Report(1.0);
  return r;
}

}  // namespace audio
