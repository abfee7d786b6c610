// SPDX-License-Identifier: MIT
// Bad input: a clear error naming the file and what was found, and no output file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "audio/SoundPrepare.h"
#include "audio/SoundReader.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

// Each value selects a branch of MakeInput. A new one needs a case there, or it yields a path with
// no file behind it, just as Missing does, and a row in kBad to be run at all.
enum class Make {
  Text,
  TruncatedFlac,
  Flac32,
  TaggedFlac32,
  Fifo,
  EmptyWav,
  LowRateWav,
  ZeroBytes,
  Missing,
  Folder,
  M4a,
  Wma,
  NanSample,
  InfSample
};

struct BadCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Make make;
  const char* found;  // a phrase of the error
};

const BadCase kBad[] = {
    {"text_file", Make::Text, "not a sound file"},
    {"truncated_flac", Make::TruncatedFlac, "damaged"},
    {"flac_32_bit", Make::Flac32,
     "is FLAC with 32-bit samples, which libsndfile does not decode; FLAC of 8, 16 or 24 bits is "
     "read, and so is 32-bit sound as WAV or AIFF"},
    {"tagged_flac_32_bit", Make::TaggedFlac32, "is FLAC with 32-bit samples"},
    {"fifo", Make::Fifo, "named pipe (FIFO)"},
    {"empty_wav", Make::EmptyWav, "holds no audio"},
    {"rate_16_hz", Make::LowRateWav, "unusable format (2 channels at 16 Hz)"},
    {"zero_bytes", Make::ZeroBytes, "is empty"},
    {"missing", Make::Missing, "No such file"},
    {"folder", Make::Folder, "is a folder"},
    {"m4a", Make::M4a,
     "is an MPEG-4 audio file (M4A: AAC or ALAC), which is not read here; convert it to WAV, "
     "FLAC or MP3 first"},
    {"wma", Make::Wma, "is a WMA file (an ASF container), which is not read here; convert it"},
    // 1.25 s into a 48 kHz float WAV, in its second channel.
    {"nan_sample", Make::NanSample,
     "holds a sample that is not a number (NaN) at 0:01.250 in channel 2; such a file is refused"},
    {"infinite_sample", Make::InfSample,
     "holds a sample that is infinite at 0:01.250 in channel 2"},
};

// A float WAV whose one sample at 1.25 s in the second channel is not finite.
void WriteWithBadSample(const std::string& path, float bad) {
  // Two seconds of two channels at 48 kHz, 192000 interleaved samples.
  std::vector<float> samples(static_cast<size_t>(48000 * 2 * 2));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.05f * i);
  // Frame 60000 is 1.25 s in, and + 1 picks the second channel: index 120001. The error counts
  // channels from one and so says channel 2.
  samples[(48000 + 12000) * 2 + 1] = bad;
  WriteSamples(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, samples);
}

// Pads the given opening bytes with zeros to 4096, so that the file does not end right after them.
// The vector is taken by value because it is resized; more than 4096 bytes would be cut.
void WriteBytes(const std::string& path, std::vector<uint8_t> bytes) {
  bytes.resize(4096, 0);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The file has no extension, so the name gives no hint of the format and the refusal has to come
// from what is found at the path.
std::string MakeInput(const TempDir& dir, Make make) {
  const std::string path = dir / "input";
  switch (make) {
    case Make::Text: std::ofstream(path) << "These are words, not a sound.\n"; break;
    // Halving the bytes leaves a good beginning, so the damage only shows further in. The whole
    // file is removed afterwards to leave just the input in the folder.
    case Make::TruncatedFlac: {
      const std::string whole = dir / "whole.flac";
      WriteSound(whole, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Signal::Noise, 5.0, 44100, 2);
      std::filesystem::copy_file(whole, path);
      std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
      std::filesystem::remove(whole);
      break;
    }
    case Make::Flac32: WriteFlacWithLibFlac(path, 32, 1.0, 44100, 2); break;
    case Make::TaggedFlac32: {
      // An ID3v2 tag of 300 bytes (size in 7-bit bytes) before the stream, as some taggers write.
      const std::string flac = dir / "plain.flac";
      WriteFlacWithLibFlac(flac, 32, 1.0, 44100, 1);
      // 300 does not fit in seven bits: 300 >> 7 is 2 and 300 & 0x7F is 44, and 2 * 128 + 44 =
      // 300. The size leaves out the ten header bytes, so the FLAC stream starts at byte 310.
      std::vector<uint8_t> bytes = {'I', 'D', '3', 4, 0, 0, 0, 0, 300 >> 7, 300 & 0x7F};
      bytes.resize(bytes.size() + 300, 0);
      const std::vector<uint8_t> stream = ReadAll(flac);
      bytes.insert(bytes.end(), stream.begin(), stream.end());
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      break;
    }
    // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a
    // preparation that simply opened its input would hang the test.
    case Make::Fifo: mkfifo(path.c_str(), 0600); break;
    case Make::EmptyWav:
      WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 0.0, 44100, 1);
      break;
    case Make::LowRateWav:
      // Sixty seconds at 16 Hz still make 960 frames, so the file is not empty and the rate is
      // what gets it refused.
      WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Noise, 60.0, 16, 2);
      break;
    // The temporary stream creates the file and closes it at once. Unlike EmptyWav, there is not
    // even a header.
    case Make::ZeroBytes: std::ofstream{path}; break;
    case Make::Missing: break;
    case Make::Folder: std::filesystem::create_directory(path); break;
    case Make::M4a:
      WriteBytes(path, {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' ', 0, 0, 2, 0});
      break;
    case Make::Wma:
      WriteBytes(path, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA});
      break;
    case Make::NanSample: WriteWithBadSample(path, std::numeric_limits<float>::quiet_NaN()); break;
    // Negative infinity, so a check for large positive values alone would not pass.
    case Make::InfSample: WriteWithBadSample(path, -std::numeric_limits<float>::infinity()); break;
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
  // Leftovers beside the output count too: no name in the top folder may begin with .out.mp3. The
  // scan does not go into subfolders such as the cache.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".out.mp3")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInput, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Two hours of WAV by its header, all of it a hole in a sparse file: refused from the header's
// length, so the refusal says 2:00:00 rather than what reading it through would find.
TEST(BadInputLength, TooLongIsRefusedFromTheHeader) {
  TempDir dir;
  const std::string path = dir / "long.wav";
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 1.0, 44100, 1));
  // 7200 s of 16-bit mono at 44.1 kHz are 635040000 bytes, which still fits the header's 32-bit
  // size fields.
  const int64_t data = int64_t{2} * 3600 * 44100 * 2;
  std::vector<uint8_t> bytes = ReadAll(path);
  // The patches below rely on the plain 44-byte header: chunk name at 36, its size at 40, samples
  // from 44. Any other layout would have the wrong bytes overwritten.
  ASSERT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  // Writes the lowest byte first, as WAV stores its numbers, whatever the machine's own byte
  // order.
  const auto put32 = [&](size_t at, int64_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  // The RIFF size counts what follows its own first 8 bytes: the other 36 of the header plus the
  // data.
  put32(4, 36 + data);
  put32(40, data);
  bytes.resize(44);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), 44);
  // Comes after the header has been written and its stream closed, because that write truncates
  // the file. Extending it here adds zeros without writing them out.
  std::filesystem::resize_file(path, 44 + data);
  audio::PrepareOptions o;
  o.useCache = false;
  const audio::PrepareResult r = audio::PrepareSound(path, dir / "out.mp3", o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(path + " lasts 2:00:00, longer than the "), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));
}

// The device never reaches an end, so reading it through would not finish. The exact message is
// compared, not just a phrase.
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
  // Each row has one bad value beside a usable one, so the phrase shows which option was refused.
  // The loudness rows lie on either side of the accepted range.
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
  // All four runs share one output path, so a single look after the loop covers them.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));
}

// The directory iterator's own descriptor is counted as well, but equally in every call, so two
// counts can be compared with each other though neither is exact.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// The same encoder's 16- and 24-bit files read, so the refusal is about the sample size alone,
// from a file and from memory alike.
TEST(FlacSampleSizes, UpTo24BitsReadAnd32IsNamed) {
  TempDir dir;
  for (const int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    const std::string path = dir / ("tone" + std::to_string(bits) + ".flac");
    ASSERT_TRUE(WriteFlacWithLibFlac(path, bits, 0.5, 48000, 2));
    const std::vector<uint8_t> bytes = ReadAll(path);
    // Taken after ReadAll and before either reader exists, as the baseline for the count at the
    // end of the pass.
    const size_t descriptors = OpenDescriptors();
    // Held in an optional so that reset can destroy this reader before the pass ends; fromFile
    // must not be used after that. The memory reader is still alive at the final count, so it may
    // hold no descriptor either.
    std::optional<audio::SoundReader> kept(std::in_place);
    audio::SoundReader& fromFile = *kept;
    audio::SoundReader fromMemory;
    std::string fileError, memoryError;
    const bool fileOk = fromFile.Open(path, &fileError);
    const bool memoryOk = fromMemory.OpenMemory(bytes, &memoryError);
    EXPECT_EQ(fileOk, bits <= 24) << fileError;
    EXPECT_EQ(memoryOk, bits <= 24) << memoryError;
    if (bits <= 24) {
      EXPECT_EQ(fromFile.rate(), 48000);
      EXPECT_EQ(fromFile.channels(), 2);
    } else {
      // rfind from position 0 tests for a prefix: the reader's own message begins with the
      // finding, without the path that PrepareSound's errors carry.
      EXPECT_EQ(fileError.rfind("is FLAC with 32-bit samples", 0), 0u) << fileError;
      EXPECT_EQ(memoryError, fileError);
    }
    // Accepted or refused, the reader leaves behind no descriptor of the file.
    kept.reset();
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

}  // namespace
