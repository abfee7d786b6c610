// SPDX-License-Identifier: MIT
// The parts with rules of their own: bitrate by length, the tag, the camera-ready check, the
// content hash, the limiter, the true-peak meter and the worker threads the meters run on.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <thread>

#include "audio/Bitrate.h"
#include "audio/BlockWorker.h"
#include "audio/CameraReady.h"
#include "audio/ContentHash.h"
#include "audio/Id3Tag.h"
#include "audio/PeakLimiter.h"
#include "audio/TruePeak.h"
#include "tests/audio/SoundFiles.h"

namespace {

TEST(Bitrate, ChosenFromTheLengthAgainstTheLimit) {
  const struct {
    double seconds;
    int rate;
    int kbps;  // 0: refused
  } cases[] = {
      {0, 44100, 128},   {1, 44100, 128},   {655, 44100, 128}, {656, 44100, 112}, {746, 44100, 112},
      {800, 44100, 96},  {1000, 44100, 80}, {1300, 44100, 64}, {1400, 44100, 56}, {1700, 44100, 48},
      {2000, 44100, 40}, {2600, 44100, 32}, {2610, 44100, 0},  {2590, 48000, 32}, {2600, 48000, 0},
      {2600, 32000, 32}, {2605, 32000, 0},
  };
  const int64_t tag = 30;
  for (const auto& c : cases) {
    const int64_t frames = static_cast<int64_t>(c.seconds * c.rate);
    const audio::BitrateChoice choice = audio::ChooseBitrate(frames, c.rate, kMusicSizeLimit, tag);
    EXPECT_EQ(choice.kbps, c.kbps) << c.seconds << " s at " << c.rate;
    EXPECT_EQ(choice.fits, c.kbps != 0);
    if (choice.fits) {
      EXPECT_LE(audio::Mp3SizeBound(frames, c.rate, choice.kbps, tag), kMusicSizeLimit);
      // The next higher rate would not have fit.
      for (const int higher : audio::CandidateBitrates()) {
        if (higher > choice.kbps) {
          EXPECT_GT(audio::Mp3SizeBound(frames, c.rate, higher, tag), kMusicSizeLimit);
        }
      }
    }
    // The longest that fits is just that: it fits, one frame more does not.
    EXPECT_TRUE(audio::ChooseBitrate(choice.longestFrames, c.rate, kMusicSizeLimit, tag).fits);
    EXPECT_FALSE(
        audio::ChooseBitrate(choice.longestFrames + 1152, c.rate, kMusicSizeLimit, tag).fits);
    EXPECT_NEAR(static_cast<double>(choice.longestFrames) / c.rate, 2600, 10);
  }
}

std::vector<uint8_t> Frame(uint8_t b1, uint8_t b2, uint8_t b3, size_t length) {
  std::vector<uint8_t> f(length, 0);
  f[0] = 0xFF, f[1] = b1, f[2] = b2, f[3] = b3;
  return f;
}

TEST(CameraReady, WantsATagThenTwoMpeg1Layer3Frames) {
  const std::vector<uint8_t> tag = audio::MakeId3Tag("x");
  const std::vector<uint8_t> good = Frame(0xFB, 0x90, 0xC4, 417);  // 128k 44.1k mono, no padding
  const struct {
    const char* name;
    std::vector<uint8_t> start;
    std::vector<uint8_t> frame;
    int64_t extraSize;
    int64_t limit;
    bool ready;
    const char* why;
  } cases[] = {
      {"tagged mpeg1 layer3", tag, good, 0, kMusicSizeLimit, true, ""},
      {"no tag", {}, good, 0, kMusicSizeLimit, false, "no ID3v2 tag"},
      {"mpeg2", tag, Frame(0xF3, 0x90, 0xC4, 417), 0, kMusicSizeLimit, false, "MPEG-2"},
      {"layer2", tag, Frame(0xFD, 0x90, 0xC4, 417), 0, kMusicSizeLimit, false, "not Layer III"},
      {"free bitrate", tag, Frame(0xFB, 0x00, 0xC4, 417), 0, kMusicSizeLimit, false,
       "free or invalid"},
      {"bad rate", tag, Frame(0xFB, 0x9C, 0xC4, 417), 0, kMusicSizeLimit, false, "free or invalid"},
      {"no sync", tag, std::vector<uint8_t>(800, 0x41), 0, kMusicSizeLimit, false, "no MPEG frame"},
      {"too large", tag, good, 20000, 10000, false, "larger than 10000"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = c.start;
    file.insert(file.end(), c.frame.begin(), c.frame.end());
    file.insert(file.end(), c.frame.begin(), c.frame.end());
    const int64_t tagLength = audio::Id3TagLength(file);
    EXPECT_EQ(tagLength, static_cast<int64_t>(c.start.size())) << c.name;
    const audio::ReadyVerdict v =
        audio::CheckReadyBytes(file, std::span(file).subspan(tagLength),
                               static_cast<int64_t>(file.size()) + c.extraSize, c.limit);
    EXPECT_EQ(v.ready, c.ready) << c.name << ": " << v.why;
    EXPECT_NE(v.why.find(c.why), std::string::npos) << c.name << ": " << v.why;
  }
}

TEST(Id3Tag, TitleInLatin1OrUtf16WithSyncSafeSize) {
  const std::vector<uint8_t> latin = audio::MakeId3Tag("Caf\xC3\xA9");
  const std::vector<uint8_t> expected = {'I', 'D', '3', 3, 0, 0, 0, 0, 0,   15,  'T', 'I', 'T',
                                         '2', 0,   0,   0, 5, 0, 0, 0, 'C', 'a', 'f', 0xE9};
  EXPECT_EQ(latin, expected);
  const std::vector<uint8_t> wide = audio::MakeId3Tag("\xE2\x82\xAC");  // the euro sign
  const std::vector<uint8_t> tail = {1, 0xFF, 0xFE, 0xAC, 0x20};
  EXPECT_EQ(std::vector<uint8_t>(wide.end() - 5, wide.end()), tail);
  EXPECT_EQ(audio::Id3TagLength(std::vector<uint8_t>(200 * 1000, 'a')), 0);
  const std::string longTitle(300, 'a');
  const std::vector<uint8_t> big = audio::MakeId3Tag(longTitle);
  EXPECT_EQ(audio::Id3TagLength(big),
            static_cast<int64_t>(big.size()));  // size past 127: sync-safe
  EXPECT_EQ(audio::CleanTitle("a\tb\x01\xE9  "), "ab\xC3\xA9");
}

TEST(ContentHash, KnownValuesAndPiecesDoNotMatter) {
  EXPECT_EQ(audio::ContentHash().Hex(), "ef46db3751d8e999");
  audio::ContentHash abc;
  abc.Add(std::string("abc"));
  EXPECT_EQ(abc.Hex(), "44bc2cf5ad770999");
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7);
  audio::ContentHash whole;
  whole.Add(text);
  for (const size_t piece : {1u, 5u, 31u, 32u, 33u, 400u}) {
    audio::ContentHash pieces;
    for (size_t at = 0; at < text.size(); at += piece) pieces.Add(text.substr(at, piece));
    EXPECT_EQ(pieces.Value(), whole.Value()) << piece;
  }
  audio::ContentHash changed;
  text[500] ^= 1;
  changed.Add(text);
  EXPECT_NE(changed.Value(), whole.Value());
}

TEST(PeakLimiter, HoldsTheCeilingWithoutTouchingQuietParts) {
  const int rate = 44100;
  const double ceiling = 0.5;
  audio::PeakLimiter limiter(2, rate, ceiling);
  std::vector<float> in, out;
  for (int i = 0; i < rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double level = i > rate / 4 && i < rate / 4 + 300 ? 1.8 : 0.2;  // a sudden burst
    in.push_back(static_cast<float>(level * std::sin(2 * std::numbers::pi * 1000 * t)));
    in.push_back(static_cast<float>(-level * std::sin(2 * std::numbers::pi * 700 * t)));
  }
  for (size_t at = 0; at < in.size(); at += 2 * 1000)
    limiter.Process(in.data() + at, std::min<size_t>(1000, (in.size() - at) / 2), out);
  limiter.Flush(out);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_TRUE(limiter.engaged());
  double highest = 0.0;
  for (const float v : out) highest = std::max(highest, std::fabs(static_cast<double>(v)));
  EXPECT_LE(highest, ceiling + 1e-6);
  EXPECT_GT(highest, ceiling * 0.95);
  // Before the burst the sound passes unchanged (the delay is in time, not in the output).
  for (size_t i = 0; i < static_cast<size_t>(rate / 5) * 2; ++i) ASSERT_EQ(out[i], in[i]) << i;
  // Long after it the gain is all but back to one.
  EXPECT_NEAR(out[out.size() - 10], in[in.size() - 10], 2e-3);
}

TEST(BlockWorker, EveryBlockArrivesWholeAndInOrder) {
  // A consumer slower than the caller, far more blocks than the queue holds, and a buffer the
  // caller overwrites as soon as a block is handed over.
  std::vector<float> seen;
  int calls = 0;
  audio::BlockWorker worker(2, [&](const float* s, int64_t n) {
    if (++calls % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen.insert(seen.end(), s, s + n * 2);
    return true;
  });
  std::vector<float> expected, buffer;
  for (int round = 0; round < 2; ++round) {  // a worker goes on after Finish
    for (int b = 0; b < 300; ++b) {
      const int64_t frames = 1 + b % 37;
      buffer.resize(static_cast<size_t>(frames * 2));
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(b * 1000 + i);
      expected.insert(expected.end(), buffer.begin(), buffer.end());
      ASSERT_TRUE(worker.Add(buffer.data(), frames));
      std::fill(buffer.begin(), buffer.end(), -1.0f);
    }
    EXPECT_TRUE(worker.Add(buffer.data(), 0));  // an empty block is no block
    ASSERT_TRUE(worker.Finish());
    EXPECT_EQ(seen, expected) << "round " << round;
  }
  EXPECT_EQ(calls, 600);
}

TEST(BlockWorker, ARefusedBlockStopsTheRestAndIsReported) {
  std::vector<int64_t> worked;
  audio::BlockWorker worker(1, [&worked](const float*, int64_t n) {
    worked.push_back(n);
    return worked.size() < 3;  // the third block cannot be taken
  });
  const float samples[8] = {};
  int refusedAt = 0;
  for (int b = 1; b <= 50 && refusedAt == 0; ++b)
    if (!worker.Add(samples, b % 8 + 1)) refusedAt = b;
  // The queue holds a few blocks: the caller learns of the refusal within a few more.
  EXPECT_GT(refusedAt, 3);
  EXPECT_LT(refusedAt, 12);
  EXPECT_FALSE(worker.Finish());
  EXPECT_FALSE(worker.Add(samples, 1));
  EXPECT_EQ(worked, (std::vector<int64_t>{2, 3, 4}));
}

// Ours must read what an independent 8x reference reads, and never less than libebur128's 4x
// meter, on sounds whose peaks fall between samples, fed in uneven blocks.
struct PeakCase {
  const char* name;
  int channels;
  int rate;
  double (*sample)(int64_t i, int c, int rate);
};

double QuarterRateSine(int64_t i, int c, int) {  // samples at +-0.707: the peak lies between
  return 0.9 * std::sin(std::numbers::pi / 2 * static_cast<double>(i) + std::numbers::pi / 4 + c);
}
double ClippedSquare(int64_t i, int, int rate) {
  return std::clamp(3.0 * std::sin(2 * std::numbers::pi * 997.0 * i / rate), -0.8, 0.8);
}
double Noise(int64_t i, int c, int) {
  static std::mt19937 random(7);
  static std::normal_distribution<double> normal(0.0, 0.25);
  return i == 0 && c == 0 ? 0.0 : std::clamp(normal(random), -1.2, 1.2);
}
double Silence(int64_t, int, int) { return 0.0; }

double Click(int64_t i, int c, int) {  // single-sample clicks: all of the peak is between
  return i % 1000 == 500 ? (c == 0 ? 0.9 : -0.9) : 0.0;
}
double Drums(int64_t i, int, int rate) {  // decaying hits with a sharp attack
  const double t = static_cast<double>(i % (rate / 4)) / rate;
  return 0.95 * std::exp(-t * 40) * std::sin(2 * std::numbers::pi * 3000 * t + 1.0);
}

TEST(TruePeakMeter, ReadsLikeAn8xReferenceAndNeverBelowLibebur128) {
  const PeakCase cases[] = {
      {"quarter-rate sine 44.1 kHz mono", 1, 44100, QuarterRateSine},
      {"quarter-rate sine 48 kHz stereo", 2, 48000, QuarterRateSine},
      {"clipped square 32 kHz stereo", 2, 32000, ClippedSquare},
      {"noise with overs 44.1 kHz mono", 1, 44100, Noise},
      {"noise 96 kHz stereo", 2, 96000, Noise},
      {"noise 192 kHz mono (4x)", 1, 192000, Noise},
      {"clicks 44.1 kHz stereo", 2, 44100, Click},
      {"drums 48 kHz mono", 1, 48000, Drums},
      {"silence", 1, 44100, Silence},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t frames = c.rate / 2;
    std::vector<float> sound(static_cast<size_t>(frames * c.channels));
    // Faded in and out over 10 ms: a hard edge rings by as much as each interpolator's length.
    const int64_t fade = c.rate / 100;
    for (int64_t i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        sound[static_cast<size_t>(i * c.channels + ch)] = static_cast<float>(
            c.sample(i, ch, c.rate) *
            std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - i) / fade}));
    ebur128_state* reference = ebur128_init(c.channels, c.rate, EBUR128_MODE_TRUE_PEAK);
    ASSERT_NE(reference, nullptr);
    audio::TruePeakMeter ours(c.channels, c.rate);
    // Meters that share the phases between threads: in two parts and in three.
    std::vector<audio::TruePeakMeter> parts;
    for (int k = 0; k < 2; ++k) parts.emplace_back(c.channels, c.rate, k, 2);
    for (int k = 0; k < 3; ++k) parts.emplace_back(c.channels, c.rate, k, 3);
    double sampleHigh = 0.0;
    for (const float v : sound) sampleHigh = std::max(sampleHigh, std::fabs(double{v}));
    for (int64_t at = 0, step = 1; at < frames; at += step, step = step * 3 % 4001 + 1) {
      const int64_t n = std::min(step, frames - at);
      ebur128_add_frames_float(reference, sound.data() + at * c.channels, n);
      ours.Add(sound.data() + at * c.channels, n);
      for (audio::TruePeakMeter& part : parts) part.Add(sound.data() + at * c.channels, n);
    }
    // The parts' highest reading is the whole meter's, to the bit, and no part reads above it.
    double inTwo = -std::numeric_limits<double>::infinity(), inThree = inTwo;
    for (size_t k = 0; k < parts.size(); ++k) {
      (k < 2 ? inTwo : inThree) = std::max(k < 2 ? inTwo : inThree, parts[k].TruePeakDb());
      EXPECT_LE(parts[k].TruePeakDb(), ours.TruePeakDb()) << "part " << k;
    }
    EXPECT_EQ(inTwo, ours.TruePeakDb());
    EXPECT_EQ(inThree, ours.TruePeakDb());
    double expected = 0.0;
    for (int ch = 0; ch < c.channels; ++ch) {
      double peak = 0.0;
      ebur128_true_peak(reference, ch, &peak);
      expected = std::max(expected, peak);
    }
    ebur128_destroy(&reference);
    if (expected == 0.0) {
      EXPECT_EQ(ours.TruePeakDb(), -std::numeric_limits<double>::infinity());
      continue;
    }
    // libebur128's short filter ripples: it may read a few hundredths above the crest.
    EXPECT_GE(ours.TruePeakDb(), 20 * std::log10(expected) - 0.03);
    if (c.rate < 192000) {
      EXPECT_NEAR(ours.TruePeakDb(), audiotest::ReferenceTruePeakDb(sound, c.channels), 0.05);
    }
    EXPECT_GE(ours.TruePeakDb(), 20 * std::log10(sampleHigh) - 1e-4);
  }
  // The quarter-rate sine's samples sit 3 dB under its crest; a sample-peak reading would miss.
  audio::TruePeakMeter sine(1, 44100);
  std::vector<float> wave(4410);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(QuarterRateSine(i, 0, 0));
  sine.Add(wave.data(), static_cast<int64_t>(wave.size()));
  const double samplePeakDb = 20 * std::log10(0.9 * std::sqrt(0.5));
  EXPECT_GT(sine.TruePeakDb(), samplePeakDb + 2.5);
  EXPECT_LT(sine.TruePeakDb(), 20 * std::log10(0.9) + 0.25);
}

}  // namespace
