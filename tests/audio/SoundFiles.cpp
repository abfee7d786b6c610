// SPDX-License-Identifier: MIT
#include "tests/audio/SoundFiles.h"

#include <FLAC/stream_encoder.h>
#include <ebur128.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>

namespace audiotest {

// Makes sound files for the tests and measures finished ones by means of outside libraries and
// programs. The two generators compute a signal in blocks of up to 4096 frames, while WriteSamples
// hands over the caller's samples in one call. DecodeIndependently collects the decoded samples
// while it feeds the loudness meter, then passes them whole to ReferenceTruePeakDb. Failures come
// back as values: false, an error text, or flags left at false, so each caller has to look at them
// before it uses the numbers.
bool WriteFlacWithLibFlac(const std::string& path, int bitsPerSample, double seconds, int rate,
                          int channels) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (encoder == nullptr) return false;
  bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
            FLAC__stream_encoder_set_bits_per_sample(encoder, bitsPerSample) &&
            FLAC__stream_encoder_set_sample_rate(encoder, rate) &&
            FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
                FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  // A quiet tone at the full scale of the sample size.
  const double scale = 0.25 * static_cast<double>((int64_t{1} << (bitsPerSample - 1)) - 1);
  const int64_t total = static_cast<int64_t>(seconds * rate);
  std::vector<FLAC__int32> interleaved;
  for (int64_t at = 0; at < total && ok;) {
    const int64_t n = std::min<int64_t>(4096, total - at);
    interleaved.assign(static_cast<size_t>(n * channels), 0);
    // The phase comes from the absolute frame at + i, so the tone runs on without a click from
    // block to block. At 16 bits the scale is 0.25 * 32767 = 8191.75, which the cast cuts to 8191
    // at most.
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        interleaved[i * channels + c] = static_cast<FLAC__int32>(
            scale * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(at + i) / rate));
    // The count is in frames, not single samples: 4096 stereo frames are 8192 values in the
    // buffer.
    ok = FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(),
                                                  static_cast<uint32_t>(n));
    at += n;
  }
  // Finish stands before ok so that it runs after a failed block too; it flushes what the encoder
  // still holds, and its own failure counts.
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  return ok;
}

bool WriteSound(const std::string& path, int format, Signal signal, double seconds, int rate,
                int channels, const char* title) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  if (title) sf_set_string(f, SF_STR_TITLE, title);
  // The fixed seed gives the same noise on each run. Every channel draws its own values, so the
  // channels of a noise file differ.
  std::mt19937 random(42);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  const int64_t total = static_cast<int64_t>(seconds * rate);
  std::vector<float> block;
  bool ok = true;
  for (int64_t at = 0; at < total && ok;) {
    const int64_t n = std::min<int64_t>(4096, total - at);
    block.assign(n * channels, 0.0f);
    for (int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(at + i) / rate;
      for (int c = 0; c < channels; ++c) {
        float v = 0.0f;
        // Tone gives each channel its own pitch, 440 Hz then 550 Hz, whereas Music plays the same
        // 220 Hz in all channels and only the noise differs.
        switch (signal) {
          case Signal::Tone:
            v = 0.05f * std::sin(2 * std::numbers::pi * (440 + 110 * c) * t);
            break;
          case Signal::Noise: v = 0.25f * gauss(random); break;
          case Signal::Silence: v = 0.0f; break;
          case Signal::Whisper: v = 1e-5f * gauss(random); break;
          case Signal::Music: {
            // Beats of a loud tone over quiet noise: peaks far above the average.
            const double beat = std::fmod(t, 0.5) < 0.2 ? 0.9 : 0.05;
            v = static_cast<float>(beat * std::sin(2 * std::numbers::pi * 220 * t) +
                                   0.02 * gauss(random));
            break;
          }
        }
        // Noise has a deviation of 0.25, so a draw beyond four deviations would pass full scale
        // without the clamp.
        block[i * channels + c] = std::clamp(v, -1.0f, 1.0f);
      }
    }
    ok = sf_writef_float(f, block.data(), n) == n;
    at += n;
  }
  // The close comes first so that the file is closed even after a short write, and an error on
  // closing makes the result false.
  return sf_close(f) == 0 && ok;
}

Mp3Facts DecodeIndependently(const std::string& path) {
  Mp3Facts facts;
  mpg123_init();
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  // Float output is asked for before the file is opened; the format check below confirms it, since
  // the read loop counts four bytes a sample.
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  if (mpg123_open(h, path.c_str()) != MPG123_OK) {
    facts.error = mpg123_strerror(h);
    mpg123_delete(h);
    return facts;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK ||
      encoding != MPG123_ENC_FLOAT_32) {
    facts.error = "no float format";
    mpg123_close(h);
    mpg123_delete(h);
    return facts;
  }
  ebur128_state* st = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  std::vector<float> buffer(8192 * channels);
  int rc = MPG123_OK;
  for (;;) {
    size_t done = 0;
    // The last read can bring samples together with its end code, so they are metered and stored
    // before rc is looked at. For stereo the buffer takes 8192 * 2 * 4 = 65536 bytes, which is
    // 8192 frames.
    rc = mpg123_read(h, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size() * 4, &done);
    const size_t frames = done / 4 / channels;
    ebur128_add_frames_float(st, buffer.data(), frames);
    facts.samples.insert(facts.samples.end(), buffer.begin(), buffer.begin() + frames * channels);
    facts.frames += frames;
    if (rc != MPG123_OK) break;
  }
  // Only a clean end of stream counts as decoded. After another code the error is set, but the
  // figures below are still filled from the samples read so far.
  if (rc == MPG123_DONE) {
    facts.decoded = true;
  } else {
    facts.error = mpg123_strerror(h);
  }
  facts.rate = rate;
  facts.channels = channels;
  ebur128_loudness_global(st, &facts.lufs);
  double peak = 0.0;
  for (int c = 0; c < channels; ++c) {
    double p = 0.0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  // The meter gives peaks as linear amplitude: 1.0 becomes 0 dB, 0.5 about -6.02 dB, and silence
  // minus infinity.
  facts.truePeak4xDb = 20 * std::log10(peak);
  facts.truePeakDb = ReferenceTruePeakDb(facts.samples, channels);
  ebur128_destroy(&st);
  mpg123_close(h);
  mpg123_delete(h);
  return facts;
}

bool WriteSamples(const std::string& path, int format, int rate, int channels,
                  const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // Whole frames only: with two channels, 7 values make 3 frames and the last value is not
  // written.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
  return sf_close(f) == 0 && ok;
}

double ReferenceTruePeakDb(const std::vector<float>& interleaved, int channels) {
  constexpr int kFactor = 8, kHalf = 32;
  // taps[phase][n + kHalf]: the weight of x[i - n] for the point phase/8 past x[i].
  std::vector<std::vector<double>> taps(kFactor, std::vector<double>(2 * kHalf));
  // Phase 0 is left out because t would be 0 at n = 0 and the sinc 0/0; the samples themselves are
  // compared directly further down.
  for (int phase = 1; phase < kFactor; ++phase) {
    for (int n = -kHalf; n < kHalf; ++n) {
      const double t = n + static_cast<double>(phase) / kFactor;
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      // The window position runs from 0 to 1 across the taps and is 0.5 at t = 0, where the
      // Blackman weight is 0.42 + 0.5 + 0.08 = 1. For phase 4, n = 0 and n = -1 give t = 0.5 and
      // -0.5, so both neighbours weigh the same.
      const double w = (t + kHalf) / (2.0 * kHalf);
      const double blackman = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) +
                              0.08 * std::cos(4 * std::numbers::pi * w);
      taps[phase][n + kHalf] = sinc * blackman;
    }
  }
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  double peak = 0.0;
  // Zeros on both sides stand for silence around the sound. The buffer serves all channels in
  // turn: each overwrites the same frames and leaves the padding at zero.
  std::vector<double> x(static_cast<size_t>(frames + 2 * kHalf + 1), 0.0);
  for (int c = 0; c < channels; ++c) {
    for (int64_t i = 0; i < frames; ++i) {
      x[i + kHalf] = interleaved[i * channels + c];
      peak = std::max(peak, std::fabs(x[i + kHalf]));  // phase 0 is the sample itself
    }
    // Starting at -1 covers the points between the silence and the first sample, and the last i
    // covers those after the final one. The highest index read is frames - 1 + 2 * kHalf, inside
    // the padding.
    for (int64_t i = -1; i < frames; ++i) {
      const double* at = x.data() + (i + kHalf);  // at[-n] is x[i - n]
      for (int phase = 1; phase < kFactor; ++phase) {
        double sum = 0.0;
        for (int n = -kHalf; n < kHalf && i - n + kHalf >= 0; ++n)
          sum += taps[phase][n + kHalf] * at[-n];
        peak = std::max(peak, std::fabs(sum));
      }
    }
  }
  return 20 * std::log10(peak);
}

JudgeFacts JudgeWithFfmpeg(const std::string& path) {
  JudgeFacts j;
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return j;
  j.available = true;
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -i '" + path +
                              "' -af ebur128=peak=true -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return j;
  char buffer[4096];
  // The output is read to its end before pclose, because ffmpeg would block on a full pipe while
  // pclose waited for it.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) j.output.append(buffer, n);
  const int status = pclose(pipe);
  // The last "Summary:" is taken, and labels are searched from there on, so that readings logged
  // during the run are not mistaken for the final ones.
  const size_t summary = j.output.rfind("Summary:");
  if (status != 0 || summary == std::string::npos) return j;
  const auto after = [&](const char* label, double* value) {
    const size_t at = j.output.find(label, summary);
    if (at == std::string::npos) return false;
    const std::string number = j.output.substr(at + std::strlen(label));
    // A silent file's peak is printed as -inf. It counts only when it stands before the first
    // digit; otherwise it belongs to a later field.
    if (number.find("-inf") < number.find_first_of("0123456789")) {
      *value = -std::numeric_limits<double>::infinity();
      return true;
    }
    return std::sscanf(number.c_str(), "%lf", value) == 1;
  };
  j.ok = after("I:", &j.lufs) && after("Peak:", &j.truePeakDb);
  return j;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "sonvelle-audio-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path is copied out
  // before pattern goes.
  m_path = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace audiotest
