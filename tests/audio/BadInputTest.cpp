// SPDX-License-Identifier: MIT
// Bad input: a clear error naming the file and what was found, and no output file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "audio/SoundPrepare.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

enum class Make { Text, TruncatedFlac, Fifo, EmptyWav, LowRateWav, ZeroBytes, Missing, Folder };

struct BadCase {
  const char* name;
  Make make;
  const char* found;  // a phrase of the error
};

const BadCase kBad[] = {
    {"text_file", Make::Text, "not a sound file"},
    {"truncated_flac", Make::TruncatedFlac, "damaged"},
    {"fifo", Make::Fifo, "named pipe (FIFO)"},
    {"empty_wav", Make::EmptyWav, "holds no audio"},
    {"rate_16_hz", Make::LowRateWav, "unusable format (2 channels at 16 Hz)"},
    {"zero_bytes", Make::ZeroBytes, "is empty"},
    {"missing", Make::Missing, "No such file"},
    {"folder", Make::Folder, "is a folder"},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

std::string MakeInput(const TempDir& dir, Make make) {
  const std::string path = dir / "input";
  switch (make) {
    case Make::Text: std::ofstream(path) << "These are words, not a sound.\n"; break;
    case Make::TruncatedFlac: {
      const std::string whole = dir / "whole.flac";
      WriteSound(whole, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Signal::Noise, 5.0, 44100, 2);
      std::filesystem::copy_file(whole, path);
      std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
      std::filesystem::remove(whole);
      break;
    }
    case Make::Fifo: mkfifo(path.c_str(), 0600); break;
    case Make::EmptyWav:
      WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 0.0, 44100, 1);
      break;
    case Make::LowRateWav:
      WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Noise, 60.0, 16, 2);
      break;
    case Make::ZeroBytes: std::ofstream{path}; break;
    case Make::Missing: break;
    case Make::Folder: std::filesystem::create_directory(path); break;
  }
  return path;
}

TEST_P(BadInput, IsRefusedByNameAndLeavesNoFile) {
  TempDir dir;
  const std::string in = MakeInput(dir, GetParam().make);
  audio::PrepareOptions o;
  o.cacheFolder = dir / "cache";
  const audio::PrepareResult r = audio::PrepareSound(in, dir / "out.mp3", o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(in), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().found), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".out.mp3")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInput, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInputDevice, DevZeroIsRefusedWithoutReading) {
  TempDir dir;
  const audio::PrepareResult r = audio::PrepareSound("/dev/zero", dir / "out.mp3", {});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "/dev/zero is a device, not a sound file");
}

TEST(BadOptions, OutOfRangeOptionsAreRefused) {
  TempDir dir;
  ASSERT_TRUE(
      WriteSound(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 1.0, 44100, 1));
  const struct {
    double lufs;
    int rate;
    const char* phrase;
  } cases[] = {{-31, 44100, "outside"},
               {-9.5, 44100, "outside"},
               {-16, 22050, "22050 Hz"},
               {-16, 96000, "96000"}};
  for (const auto& c : cases) {
    audio::PrepareOptions o;
    o.loudnessLufs = c.lufs;
    o.sampleRate = c.rate;
    const audio::PrepareResult r = audio::PrepareSound(dir / "a.wav", dir / "out.mp3", o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.phrase), std::string::npos) << r.error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));
}

}  // namespace
