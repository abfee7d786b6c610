// SPDX-License-Identifier: MIT
// Sound prepared as PCM for sending live, through the library's entry point: libebur128 and the
// tests' own 8x true-peak reference judge the 16-bit samples that come back, as they judge the
// decoded MP3s.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "audio/SoundLibrary.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

// The entry point reads its arguments through pointers, so both must outlive the call; here they
// are the caller's own and do. A failure comes back inside the result, so a test checks ok before
// it looks at the samples.
audio::PcmResult Prepared(const std::string& in, const audio::PcmOptions& options) {
  audio::PcmResult result;
  sonvelle_prepare_pcm(&in, &options, &result);
  return result;
}

// Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0. The divisor is a power of
// two, so each 16-bit value converts exactly and the meters judge the very samples returned.
std::vector<float> AsFloat(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = float(samples[i]) / 32768.0f;
  return out;
}

// Gated loudness over the whole sound, from a fresh state on each call. The state has one channel,
// so the vector's size is its frame count; interleaved stereo passed here would be measured as one
// mono sound of twice the length.
double IndependentLufs(const std::vector<float>& mono, int rate) {
  ebur128_state* st = ebur128_init(1, unsigned(rate), EBUR128_MODE_I);
  ebur128_add_frames_float(st, mono.data(), mono.size());
  double lufs = 0.0;
  ebur128_loudness_global(st, &lufs);
  ebur128_destroy(&st);
  return lufs;
}

struct PcmCase {
  const char* name;
  int format;
  Signal signal;
  int rate, channels;
  int outRate;  // asked; 0: the input's
  double target;
};

// Between them the rows cover an unchanged rate, a rise from 32000 or 22050 to 48000, and a 0 that
// keeps 44100 or 8000. The -10 target sits on the loud edge of the accepted range.
const PcmCase kCases[] = {
    {"wav16_48k_stereo_tone", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 48000, 2, 48000, -16},
    {"flac_32k_stereo_music_loud", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Signal::Music, 32000, 2,
     48000, -10},
    {"aiff24_44k_mono_noise_input_rate", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, Signal::Noise, 44100, 1,
     0, -23},
    {"vorbis_22k_stereo_music", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Signal::Music, 22050, 2, 48000,
     -16},
    {"wav8k_mono_music_input_rate", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Music, 8000, 1, 0,
     -12},
};

class PcmContainer : public ::testing::TestWithParam<PcmCase> {};

TEST_P(PcmContainer, MeetsTheLoudnessTargetAndTheTruePeakCeilingAsMono) {
  const PcmCase& c = GetParam();
  TempDir dir;
  // Every container gets the same neutral name, so the extension gives no hint of the format.
  const std::string in = dir / "input.snd";
  ASSERT_TRUE(WriteSound(in, c.format, c.signal, 5.0, c.rate, c.channels)) << c.name;
  audio::PcmOptions o;
  o.loudnessLufs = c.target;
  o.sampleRate = c.outRate;
  const audio::PcmResult r = Prepared(in, o);
  ASSERT_TRUE(r.ok) << r.error;
  const int rate = c.outRate == 0 ? c.rate : c.outRate;
  EXPECT_EQ(r.rate, rate);
  // The input's channels, while the samples are mono: the length check below divides by the rate
  // alone, and interleaved stereo would read as 10 s instead of 5.
  EXPECT_EQ(r.inputChannels, c.channels);
  // The same length, give or take the resampler's edges.
  EXPECT_NEAR(double(r.samples.size()) / rate, 5.0, 0.01);
  const std::vector<float> back = AsFloat(r.samples);
  EXPECT_NEAR(IndependentLufs(back, rate), c.target, audio::kTargetToleranceLu);
  EXPECT_LE(ReferenceTruePeakDb(back, 1), audio::kTruePeakCeilingDb);
  // What the result says is what the samples are.
  EXPECT_NEAR(r.loudnessAfter, IndependentLufs(back, rate), 0.05);
  EXPECT_FALSE(r.targetMissed);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PcmContainer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The right channel is -0.9 times the left, so averaging the two leaves 0.05 of the left, about 26
// dB down. Channel 0 must win, with its peak of 0.3 against 0.27.
TEST(PcmPrepareTest, AMixThatCancelsTakesItsLoudestChannel) {
  TempDir dir;
  std::vector<float> frames;
  for (int i = 0; i < 48000 * 3; ++i) {
    const float v = 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 48000.0f);
    frames.push_back(v);
    frames.push_back(-v * 0.9f);  // anti-phase: the plain down-mix keeps almost nothing
  }
  ASSERT_TRUE(WriteSamples(dir / "anti.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, frames));
  const audio::PcmResult r = Prepared(dir / "anti.wav", audio::PcmOptions());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.soloChannel, 0);
  EXPECT_NEAR(IndependentLufs(AsFloat(r.samples), r.rate), audio::kDefaultLoudnessLufs, 0.5);
}

TEST(PcmPrepareTest, SilenceIsKeptAndBadInputNamesTheFile) {
  TempDir dir;
  ASSERT_TRUE(WriteSound(dir / "hush.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Whisper, 2.0,
                         48000, 1));
  const audio::PcmResult hush = Prepared(dir / "hush.wav", audio::PcmOptions());
  ASSERT_TRUE(hush.ok) << hush.error;
  EXPECT_TRUE(hush.silenceKept);
  // Exactly zero, not merely small: a sound judged silent gets no gain at all, however far below
  // the target it lies.
  EXPECT_EQ(hush.gainDb, 0.0);
  // Two steps of 32768 are about -84 dBFS, so this fails if the whisper was raised towards the
  // target.
  for (int16_t s : hush.samples) ASSERT_LE(std::abs(int(s)), 2);

  const std::string text = dir / "notes.txt";
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a sound\n", f);
  std::fclose(f);
  // Each row pairs an input with a fragment its error must contain. The last two use the good
  // hush.wav, so only the loudness or the rate can be what is refused.
  const struct {
    std::string in;
    audio::PcmOptions options;
    const char* cause;
  } bad[] = {
      {text, {}, "notes.txt"},
      {dir / "missing.wav", {}, "missing.wav"},
      {dir.path(), {}, "is a folder"},
      {dir / "hush.wav", {-40.0, 48000, nullptr}, "outside -30..-10"},
      {dir / "hush.wav", {-16.0, 1000, nullptr}, "1000 Hz"},
  };
  for (const auto& c : bad) {
    const audio::PcmResult r = Prepared(c.in, c.options);
    EXPECT_FALSE(r.ok) << c.in;
    EXPECT_TRUE(r.samples.empty());
    EXPECT_NE(r.error.find(c.cause), std::string::npos) << c.in << " -> " << r.error;
  }
}

TEST(PcmPrepareTest, ACancelEndsItWithNothing) {
  TempDir dir;
  ASSERT_TRUE(WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Noise, 10.0,
                         48000, 2));
  // The flag is up before the call starts, so the outcome does not depend on how fast the machine
  // works. It is declared before the options that point to it and stays alive through the call.
  const std::atomic<bool> cancel{true};
  audio::PcmOptions o;
  o.cancel = &cancel;
  const audio::PcmResult r = Prepared(dir / "long.wav", o);
  EXPECT_FALSE(r.ok);
  // A cancel also leaves ok false; this flag is what tells it from a failure.
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.samples.empty());
}

}  // namespace
