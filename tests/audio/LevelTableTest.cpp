// SPDX-License-Identifier: MIT
// Hostile and ordinary sounds through the whole preparation, judged by two meters that are not
// ours: ffmpeg's EBU R128 meter (where ffmpeg is installed) and the tests' own 8x true-peak
// check. Every levelled output must sit within 0.5 LU of its target and at or under -1 dBTP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>

#include "audio/Id3Tag.h"
#include "audio/Mp3Encoder.h"
#include "audio/SoundPrepare.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

constexpr double kPi = std::numbers::pi;

// Interleaved frames of `channels` at `rate`, `seconds` long, from f(t, channel).
std::vector<float> Make(int rate, int channels, double seconds,
                        const std::function<double(double, int)>& f) {
  const int64_t frames = std::llround(seconds * rate);
  std::vector<float> out(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>(i * channels + c)] =
          static_cast<float>(f(static_cast<double>(i) / rate, c));
  return out;
}

double Hash(double t, int salt) {  // repeatable noise in -1..1 from the time alone
  const double x = std::sin(t * 12.9898e4 + salt * 78.233) * 43758.5453;
  return 2.0 * (x - std::floor(x)) - 1.0;
}

// Kick, snare and hi-hat: sharp attacks, short decays, peaks at full scale.
double DrumHits(double t, int) {
  const double beat = std::fmod(t, 0.5), bar = std::fmod(t, 1.0);
  const double kick =
      std::exp(-beat * 18) * std::sin(2 * kPi * (50 + 80 * std::exp(-beat * 30)) * beat);
  const double snare = bar >= 0.5 ? std::exp(-(bar - 0.5) * 25) * Hash(t, 1) : 0.0;
  const double hat = std::exp(-std::fmod(t, 0.125) * 90) * Hash(t, 2);
  return std::clamp(0.8 * kick + 0.6 * snare + 0.35 * hat, -1.0, 1.0);
}
// A jingle: the drums over a bass line and a chord, as a shop's sound would have them.
double Jingle(double t, int c) {
  const double bass = 0.25 * std::sin(2 * kPi * (t < 3 ? 55 : 73.4) * t);
  const double chord = 0.08 * (std::sin(2 * kPi * 440 * t) + std::sin(2 * kPi * (554 + c) * t));
  return std::clamp(0.7 * DrumHits(t, c) + bass + chord, -1.0, 1.0);
}
double ClickTrain(double t, int c) {  // single-sample clicks over a quiet bed
  return std::fmod(t * 44100, 11025) < 1 ? (c ? -1.0 : 1.0) : 0.01 * Hash(t, c);
}
double SquareWave(double t, int) { return std::sin(2 * kPi * 997 * t) >= 0 ? 0.99 : -0.99; }
double FullNoise(double t, int c) { return Hash(t, c); }
double MusicBed(double t, int c) {
  const double beat = std::fmod(t, 0.5) < 0.2 ? 0.8 : 0.1;
  return beat * std::sin(2 * kPi * (220 + 55 * c) * t) + 0.05 * Hash(t, c + 5);
}
double AntiPhase(double t, int c) {
  const double v = 0.5 * std::sin(2 * kPi * 330 * t) + 0.1 * Hash(t, 9);
  return c == 0 ? v : -v;
}
// 5.1 in WAV order: a voice-like centre, quiet fronts, a loud LFE, silent surrounds.
double Surround(double t, int c) {
  switch (c) {
    case 0:
    case 1: return 0.05 * std::sin(2 * kPi * (1000 + 500 * c) * t);
    case 2: return 0.5 * (0.6 + 0.4 * std::sin(2 * kPi * 4 * t)) * std::sin(2 * kPi * 440 * t);
    case 3: return 0.8 * std::sin(2 * kPi * 50 * t);
    default: return 0.0;
  }
}
double Quiet(double, int) { return 0.0; }

// A camera-ready MP3 (tag, then MPEG-1 Layer III at 44.1 kHz) of these samples, overs kept.
bool WriteReadyMp3(const std::string& path, const std::vector<float>& mono) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  audio::Mp3Encoder encoder;
  const bool ok = encoder.Open(fd, 44100, 1, 128, audio::MakeId3Tag("ready")) &&
                  encoder.Encode(mono.data(), static_cast<int64_t>(mono.size())) &&
                  encoder.Finish();
  return ::close(fd) == 0 && ok;
}

enum class Input { FloatWav, ReadyMp3 };
enum class Outcome { Levelled, Silent };

struct LevelCase {
  const char* name;
  double (*signal)(double, int);
  double gain;  // on the signal, before it is written
  int rate, channels;
  double seconds;
  Input input;
  bool stereo;
  double target;
  Outcome outcome;
};

const LevelCase kCases[] = {
    {"drums", DrumHits, 1.0, 44100, 1, 6, Input::FloatWav, false, -16, Outcome::Levelled},
    {"jingle_at_minus_10", Jingle, 1.0, 44100, 2, 6, Input::FloatWav, false, -10,
     Outcome::Levelled},
    {"clicks", ClickTrain, 1.0, 44100, 2, 4, Input::FloatWav, false, -16, Outcome::Levelled},
    {"square_full_scale", SquareWave, 1.0, 48000, 1, 3, Input::FloatWav, false, -16,
     Outcome::Levelled},
    {"noise_full_scale", FullNoise, 1.0, 44100, 2, 3, Input::FloatWav, true, -14,
     Outcome::Levelled},
    {"music_stereo_quiet_target", MusicBed, 1.0, 32000, 2, 6, Input::FloatWav, true, -23,
     Outcome::Levelled},
    {"anti_phase_stereo", AntiPhase, 1.0, 44100, 2, 4, Input::FloatWav, false, -16,
     Outcome::Levelled},
    {"surround_5_1_stereo", Surround, 1.0, 48000, 6, 4, Input::FloatWav, true, -16,
     Outcome::Levelled},
    {"loud_ready_mp3", FullNoise, 1.6, 44100, 1, 4, Input::ReadyMp3, false, -16, Outcome::Levelled},
    {"quiet_ready_mp3", MusicBed, 0.08, 44100, 1, 5, Input::ReadyMp3, false, -16,
     Outcome::Levelled},
    {"silence", Quiet, 1.0, 44100, 2, 2, Input::FloatWav, false, -16, Outcome::Silent},
};

class LevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelTable, MeetsTheTargetUnderTheCeilingAsOtherMetersReadIt) {
  const LevelCase& c = GetParam();
  TempDir dir;
  std::vector<float> samples = Make(c.rate, c.channels, c.seconds,
                                    [&](double t, int ch) { return c.gain * c.signal(t, ch); });
  const std::string in = dir / (c.input == Input::ReadyMp3 ? "in.mp3" : "in.wav");
  ASSERT_TRUE(c.input == Input::ReadyMp3
                  ? WriteReadyMp3(in, samples)
                  : WriteSamples(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.rate, c.channels, samples));
  audio::PrepareOptions o;
  o.useCache = false;
  o.loudnessLufs = c.target;
  o.stereo = c.stereo;
  const audio::PrepareResult r = audio::PrepareSound(in, dir / "out.mp3", o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.usedAsIs);
  EXPECT_FALSE(r.targetMissed) << r.shortfallLu;
  const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
  ASSERT_TRUE(f.decoded) << f.error;
  const JudgeFacts judge = JudgeWithFfmpeg(dir / "out.mp3");
  if (judge.available) {
    ASSERT_TRUE(judge.ok) << judge.output;
  }

  if (c.outcome == Outcome::Silent) {
    EXPECT_TRUE(r.silenceKept);
    EXPECT_EQ(f.truePeakDb, -std::numeric_limits<double>::infinity());
    if (judge.available) {
      EXPECT_LE(judge.lufs, -70.0);
    }
    return;
  }
  EXPECT_FALSE(r.silenceKept);
  EXPECT_NEAR(f.lufs, c.target, 0.5);
  EXPECT_LE(f.truePeakDb, -1.0);
  // Ours must never read a peak lower than the other meters do.
  EXPECT_GE(r.truePeakAfter, f.truePeakDb - 0.02);
  EXPECT_GE(r.truePeakAfter, f.truePeak4xDb - 0.03);  // its short filter ripples above
  if (judge.available) {
    EXPECT_NEAR(judge.lufs, c.target, 0.5);
    EXPECT_LE(judge.truePeakDb, -1.0);
    EXPECT_GE(r.truePeakAfter, judge.truePeakDb - 0.05);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, LevelTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sparse drums at -10 LUFS would need the gaps between hits raised into noise; the shortfall
// is said, with its size, and the peak still holds.
TEST(LevelShortfall, IsReportedWhenTheTargetCannotBeMet) {
  TempDir dir;
  ASSERT_TRUE(WriteSamples(dir / "drums.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
                           Make(44100, 1, 4, DrumHits)));
  audio::PrepareOptions o;
  o.useCache = false;
  o.loudnessLufs = -10;
  const audio::PrepareResult r = audio::PrepareSound(dir / "drums.wav", dir / "out.mp3", o);
  ASSERT_TRUE(r.ok) << r.error;
  const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
  ASSERT_TRUE(f.decoded);
  EXPECT_LE(f.truePeakDb, -1.0);
  if (std::fabs(f.lufs + 10) > 0.5) {
    EXPECT_TRUE(r.targetMissed);
    EXPECT_NEAR(r.shortfallLu, -10 - r.loudnessAfter, 0.01);
    EXPECT_NEAR(r.loudnessAfter, f.lufs, 0.1);
  } else {
    EXPECT_FALSE(r.targetMissed);
  }
}

double RmsDb(const std::vector<float>& samples) {
  double sum = 0.0;
  for (const float v : samples) sum += double{v} * v;
  return 10 * std::log10(sum / static_cast<double>(samples.size()));
}

// Under 0.4 s the gated measure has no block; the fallback must level a beep as it levels the
// same beep a little longer.
TEST(ShortSounds, TwoNearlyEqualBeepsComeOutAlike) {
  TempDir dir;
  std::vector<double> levels;
  for (const double seconds : {0.39, 0.45}) {
    SCOPED_TRACE(seconds);
    const auto beep = [&](double t, int) {
      const double edge = std::min({1.0, t / 0.005, (seconds - t) / 0.005});
      return 0.05 * edge * std::sin(2 * kPi * 1000 * t);
    };
    const std::string in = dir / "beep.wav", out = dir / "beep.mp3";
    ASSERT_TRUE(WriteSamples(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1,
                             Make(44100, 1, seconds, beep)));
    audio::PrepareOptions o;
    o.useCache = false;
    const audio::PrepareResult r = audio::PrepareSound(in, out, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.silenceKept);
    EXPECT_EQ(r.shortSound, seconds < 0.4);
    EXPECT_NEAR(r.loudnessAfter, -16, 0.5);
    const Mp3Facts f = DecodeIndependently(out);
    ASSERT_TRUE(f.decoded) << f.error;
    EXPECT_LE(f.truePeakDb, -1.0);
    levels.push_back(RmsDb(f.samples));
  }
  EXPECT_NEAR(levels[0], levels[1], 1.0);
}

// The power at one frequency (Goertzel), relative to the whole signal's.
double ShareAt(const std::vector<float>& mono, int rate, double hz) {
  const double w = 2 * kPi * hz / rate;
  double s1 = 0, s2 = 0, total = 0;
  for (const float v : mono) {
    const double s = v + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
    total += double{v} * v;
  }
  const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  return 2 * power / static_cast<double>(mono.size()) / total;
}

TEST(DownMix, TheCentreVoiceSurvivesInMonoAndStereoAndTheLfeIsLeftOut) {
  TempDir dir;
  const std::string in = dir / "surround.wav";
  ASSERT_TRUE(
      WriteSamples(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 6, Make(48000, 6, 3, Surround)));
  for (const bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    audio::PrepareOptions o;
    o.useCache = false;
    o.stereo = stereo;
    o.sampleRate = 48000;
    const audio::PrepareResult r = audio::PrepareSound(in, dir / "out.mp3", o);
    ASSERT_TRUE(r.ok) << r.error;
    const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
    ASSERT_TRUE(f.decoded);
    ASSERT_EQ(f.channels, stereo ? 2 : 1);
    for (int ch = 0; ch < f.channels; ++ch) {
      std::vector<float> one;
      for (size_t i = ch; i < f.samples.size(); i += f.channels) one.push_back(f.samples[i]);
      EXPECT_GT(ShareAt(one, 48000, 440), 0.7) << "channel " << ch;  // the voice dominates
      EXPECT_LT(ShareAt(one, 48000, 50), 0.01) << "channel " << ch;  // no LFE
    }
  }
}

TEST(DownMix, AMixThatCancelsTakesOneChannelAndSaysSo) {
  TempDir dir;
  ASSERT_TRUE(WriteSamples(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2,
                           Make(44100, 2, 3, AntiPhase)));
  audio::PrepareOptions o;
  o.useCache = false;
  const audio::PrepareResult r = audio::PrepareSound(dir / "in.wav", dir / "out.mp3", o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GE(r.soloChannel, 0);
  EXPECT_FALSE(r.silenceKept);
  EXPECT_NEAR(DecodeIndependently(dir / "out.mp3").lufs, -16, 0.5);
  // Reported as the file is, not as its (silent) mix would be: a stereo tone at -6 dBFS peak.
  EXPECT_GT(r.loudnessBefore, -12.0);

  // An ordinary stereo file is mixed, not taken apart.
  ASSERT_TRUE(WriteSamples(dir / "music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2,
                           Make(44100, 2, 3, MusicBed)));
  const audio::PrepareResult mixed = audio::PrepareSound(dir / "music.wav", dir / "m.mp3", o);
  ASSERT_TRUE(mixed.ok) << mixed.error;
  EXPECT_EQ(mixed.soloChannel, -1);
}

}  // namespace
