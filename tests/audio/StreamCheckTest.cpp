// SPDX-License-Identifier: MIT
// What is measured beside the encoding must read exactly as a pass of its own would: the
// encoded stream, decoded as it is written, as the finished file does (with the encoder's
// Info frame, its delay and padding taken off, and without one, where a decoder takes every
// sample); the input's own loudness, taken while the encoding reads it, as a meter over the
// file does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/DownMix.h"
#include "audio/EncodePass.h"
#include "audio/Id3Tag.h"
#include "audio/Loudness.h"
#include "audio/Mp3Check.h"
#include "audio/SoundPrepare.h"
#include "audio/SoundReader.h"
#include "tests/audio/SoundFiles.h"

namespace {

using audiotest::TempDir;

std::vector<float> Sound(int rate, int channels, double seconds) {
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.05);
  const int64_t frames = std::llround(seconds * rate);
  std::vector<float> s(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // A beat, so that the loudness gate has loud and quiet blocks, and full-scale clicks.
    const double level = std::fmod(t, 0.5) < 0.25 ? 0.5 : 0.1;
    for (int c = 0; c < channels; ++c)
      s[static_cast<size_t>(i * channels + c)] = static_cast<float>(
          i % 9001 == 4500
              ? 0.95
              : level * std::sin(2 * std::numbers::pi * (330 + 110 * c) * t) + noise(random));
  }
  return s;
}

bool HasInfoFrame(const std::vector<uint8_t>& file) {
  const std::string text(file.begin(),
                         file.begin() + static_cast<ptrdiff_t>(std::min<size_t>(file.size(), 700)));
  return text.find("Info") != std::string::npos;
}

TEST(StreamCheck, ReadsAsTheFinishedFileDoes) {
  const struct {
    int rate, channels, kbps;
    double seconds;
    bool info;  // whether the encoder has room for its Info frame
  } cases[] = {
      {44100, 1, 32, 4.0, false},  {44100, 1, 128, 4.0, true}, {48000, 2, 64, 3.0, true},
      {48000, 2, 48, 3.0, false},  {32000, 1, 40, 3.0, true},  {32000, 2, 40, 3.0, false},
      {44100, 2, 128, 0.3, true},   // under one gating block
      {44100, 1, 128, 0.01, true},  // shorter than the encoder's delay
      {44100, 1, 32, 0.3, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " +
                 std::to_string(c.kbps) + " kbit/s, " + std::to_string(c.seconds) + " s");
    const std::string path = dir / "out.mp3";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    audio::EncodeParams p;
    p.inRate = p.outRate = c.rate;
    p.inChannels = p.outChannels = c.channels;
    p.kbps = c.kbps;
    p.ceilingDb = -1.0;
    p.tag = audio::MakeId3Tag("check");
    const std::vector<float> sound = Sound(c.rate, c.channels, c.seconds);
    const audio::EncodeOutcome e =
        audio::EncodeMixed(sound.data(), static_cast<int64_t>(sound.size()) / c.channels, p, fd);
    ::close(fd);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(HasInfoFrame(audiotest::ReadAll(path)), c.info);
    const audio::DecodedSound& streamed = e.decoded;
    const audio::DecodedSound file = audio::DecodeAndMeasure(path);
    ASSERT_TRUE(streamed.ok) << streamed.error;
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(streamed.rate, file.rate);
    EXPECT_EQ(streamed.channels, file.channels);
    EXPECT_EQ(streamed.frames, file.frames);
    EXPECT_EQ(streamed.kbps, file.kbps);
    EXPECT_EQ(streamed.shortMeasure, file.shortMeasure);
    // To the bit: the same samples in the same order through the same meters.
    EXPECT_EQ(streamed.integratedLufs, file.integratedLufs);
    EXPECT_EQ(streamed.truePeakDb, file.truePeakDb);
    // And a decoder apart from ours takes as many samples.
    EXPECT_EQ(streamed.frames, audiotest::DecodeIndependently(path).frames);
  }
}

double FileLoudnessOf(const std::string& path) {
  audio::SoundReader reader;
  std::string error;
  if (!reader.Open(path, &error)) return 0.0;
  audio::LoudnessMeter meter(reader.channels(), reader.rate(), false);
  meter.SetRoles(audio::LoudnessRoles(reader.layout()));
  std::vector<float> block(static_cast<size_t>(4096 * reader.channels()));
  for (int64_t got = 0; (got = reader.Read(block.data(), 4096)) > 0;) meter.Add(block.data(), got);
  return meter.IntegratedLufs();
}

TEST(StreamCheck, TheInputsOwnLoudnessReadsAsAMeterOverTheFile) {
  TempDir dir;
  using audiotest::Signal;
  ASSERT_TRUE(audiotest::WriteSound(dir / "music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                    Signal::Music, 20.0, 44100, 2));
  ASSERT_TRUE(audiotest::WriteSound(dir / "noise.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                                    Signal::Noise, 70.0, 48000, 1));
  std::vector<float> cancelling = Sound(44100, 1, 6.0), pair;
  for (const float v : cancelling) pair.insert(pair.end(), {v, -v});
  ASSERT_TRUE(audiotest::WriteSamples(dir / "cancels.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100,
                                      2, pair));
  audio::PrepareOptions o;
  o.useCache = false;
  o.keepReady = false;
  // An MP3 input's length is an estimate: a trim may happen, and the first pass measures it.
  ASSERT_TRUE(audio::PrepareSound(dir / "music.wav", dir / "input.mp3", o).ok);
  const struct {
    const char* name;
    bool cancels;
  } cases[] = {
      {"music.wav", false}, {"noise.flac", false}, {"cancels.wav", true}, {"input.mp3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const audio::PrepareResult r = audio::PrepareSound(dir / c.name, dir / "out.mp3", o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.soloChannel >= 0, c.cancels);
    EXPECT_EQ(r.loudnessBefore, FileLoudnessOf(dir / c.name));
    EXPECT_GT(r.loudnessBefore, -40.0);
  }
}

}  // namespace
