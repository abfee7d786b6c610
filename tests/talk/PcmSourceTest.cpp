// SPDX-License-Identifier: MIT
// Where a talk session's sound comes from: a stream (WAV or raw PCM, as standard input gives
// it), memory, or the microphone (here a GStreamer test source in its place).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "talk/MemoryPcmSource.h"
#include "talk/MicSource.h"
#include "talk/StreamPcmSource.h"

namespace sonvelle::test {
namespace {

// Low byte first: 8000 is 0x1f40 and gives 40 1f. The braces make a string of exactly two
// characters, so a zero byte is kept and does not end it.
std::string Le16(int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
// The low half comes first: 44100 gives 44 ac 00 00.
std::string Le32(uint32_t v) { return Le16(int(v & 0xffff)) + Le16(int(v >> 16)); }

// A rising ramp from -1000 in steps of 37, so that a lost, repeated or swapped sample shows. The
// count is in frames; for 300 stereo frames the last value is 599 * 37 - 1000 = 21163, still
// within 16 bits.
std::string Samples(int count, int channels) {
  std::string bytes;
  for (int i = 0; i < count * channels; ++i) bytes += Le16(i * 37 - 1000);
  return bytes;
}

// The cases fill this by position, so the order of the fields matters; an empty {} means 8 kHz
// mono 16-bit PCM.
struct Fmt {
  int code = 1;
  int channels = 1;
  int rate = 8000;
  int bits = 16;
  bool extensible = false;
};

// The data size is given apart from the data so that a header can disagree with what follows it: 0
// for a recorder that knows no length, or 200 in front of more bytes. The text in before goes
// ahead of the format chunk and must be whole chunks.
std::string Wav(const Fmt& f, const std::string& data, uint32_t dataSize,
                const std::string& before = {}) {
  // The byte rate and the frame size follow from the other fields: 8000 Hz, mono, 16 bits give
  // 16000 bytes a second and 2 bytes a frame.
  std::string fmt = Le16(f.extensible ? 0xfffe : f.code) + Le16(f.channels) + Le32(f.rate) +
                    Le32(uint32_t(f.rate * f.channels * f.bits / 8)) +
                    Le16(f.channels * f.bits / 8) + Le16(f.bits);
  // In the extensible form the first field only marks the form, and the real code moves into the
  // extension. Its 22 bytes are 2 + 4 + 2 + 14, making the whole chunk 40 bytes. The length 14 is
  // spelled out because the literal holds zero bytes, at which a plain C string would end.
  if (f.extensible) {
    fmt += Le16(22) + Le16(f.bits) + Le32(0) + Le16(f.code) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
  }
  const std::string chunks =
      "WAVE" + before + "fmt " + Le32(uint32_t(fmt.size())) + fmt + "data" + Le32(dataSize) + data;
  // The size covers everything after itself, the WAVE tag included.
  return "RIFF" + Le32(uint32_t(chunks.size())) + chunks;
}

// The bytes arrive through a pipe, in pieces, as standard input brings them.
struct Piped {
  // The thread owns the writing end and closes it; the reading end stays with this object until it
  // is destroyed.
  int fds[2] = {-1, -1};
  std::thread writer;
  explicit Piped(std::string bytes) {
    // A source that refuses the stream leaves the rest unread: the writer is told so, not killed.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(pipe(fds), 0);
    writer = std::thread([fd = fds[1], bytes = std::move(bytes)] {
      // Five is odd, so the pieces cut through samples and header fields, and a reader that takes
      // one read for a whole field fails.
      for (size_t at = 0; at < bytes.size(); at += 5) {
        if (write(fd, bytes.data() + at, std::min<size_t>(5, bytes.size() - at)) < 0) break;
      }
      // Gives the reader its end of input; without it, reading to the end would wait forever.
      close(fd);
    });
  }
  ~Piped() {
    // Closed before the join: a writer blocked on a full pipe then gets an error and ends, where
    // joining first could hang.
    close(fds[0]);
    writer.join();
  }
};

std::vector<int16_t> ReadAll(talk::PcmSource& source) {
  std::vector<int16_t> all;
  // Room for 64 frames of two channels, the most the sources here have.
  std::vector<int16_t> block(64 * 2);
  for (;;) {
    const long got = source.Read(block.data(), 64);
    EXPECT_GE(got, 0) << source.Error();
    // Zero is the end and a negative number a failure. The expectation above does not stop the
    // function, so both must leave the loop.
    if (got <= 0) break;
    // Read counts frames, so the samples to keep are that number times the channels.
    all.insert(all.end(), block.begin(), block.begin() + got * source.Channels());
  }
  return all;
}

std::vector<int16_t> AsSamples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The casts stop a byte above 0x7f from being sign-extended: -1000 is stored as 18 fc and must
    // become 0x18 | 0xfc00.
    samples[i] = int16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// For WAV the rate and the channels must come from the header, for raw input from the options,
// which default to 16000 Hz mono. Input that is empty or shorter than a frame still opens and
// simply gives no sound.
TEST(StreamPcmSource, TakesWavAndRawPcmWithTheirRatesAndEveryFrame) {
  const std::string mono = Samples(300, 1), stereo = Samples(300, 2);
  // The size says 5 but 6 bytes follow, as RIFF chunks are padded to an even length. A reader that
  // skips only 5 finds the format chunk one byte off.
  const std::string list = "LIST" + Le32(5) + "INFOx" + std::string(1, '\0');  // odd: padded
  const struct {
    const char* name;
    std::string input;
    talk::StreamPcmOptions options;
    int rate;
    int channels;
    std::string sound;
  } cases[] = {
      {"WAV mono", Wav({}, mono, uint32_t(mono.size())), {}, 8000, 1, mono},
      {"WAV stereo", Wav({1, 2, 44100}, stereo, uint32_t(stereo.size())), {}, 44100, 2, stereo},
      {"WAV extensible",
       Wav({1, 1, 48000, 16, true}, mono, uint32_t(mono.size())),
       {},
       48000,
       1,
       mono},
      {"WAV with a chunk before its format",
       Wav({}, mono, uint32_t(mono.size()), list),
       {},
       8000,
       1,
       mono},
      {"WAV from a recorder that knows no length", Wav({}, mono, 0), {}, 8000, 1, mono},
      {"WAV with more after its sound",
       Wav({}, mono, 200) + "trailing",
       {},
       8000,
       1,
       mono.substr(0, 200)},
      {"raw by default", mono, {}, 16000, 1, mono},
      {"raw stereo at 48 kHz", stereo, {48000, 2}, 48000, 2, stereo},
      {"raw ending inside a frame", stereo + "x", {8000, 2}, 8000, 2, stereo},
      {"nothing at all", "", {}, 16000, 1, ""},
      {"less than one frame", "x", {}, 16000, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the source and so destroyed after it, which keeps the descriptor open for as
    // long as the source exists.
    Piped input(c.input);
    talk::StreamPcmSource source(input.fds[0], c.options);
    ASSERT_TRUE(source.Open()) << source.Error();
    EXPECT_EQ(source.Rate(), c.rate);
    EXPECT_EQ(source.Channels(), c.channels);
    EXPECT_FALSE(source.Live());
    // Half a frame at the end of the input is dropped, and bytes after the stated data size are
    // not sound: with a size of 200 exactly 100 mono frames come out.
    EXPECT_EQ(ReadAll(source), AsSamples(c.sound));
  }
}

// The refusal must come from Open, before any sound is read, and the error is matched by a
// fragment that tells what was found. The float cases appear in both header forms, since the
// extensible one hides the code deeper.
TEST(StreamPcmSource, RefusesWhatItCannotPlayAndSaysWhatItIs) {
  const std::string mono = Samples(100, 1);
  const struct {
    const char* name;
    std::string input;
    talk::StreamPcmOptions options;
    const char* error;
  } cases[] = {
      {"MP3", "ID3\x03" + mono, {}, "standard input holds an MP3 file"},
      {"FLAC", "fLaC" + mono, {}, "holds a FLAC file"},
      {"Ogg", "OggS" + mono, {}, "holds an Ogg file"},
      {"8-bit WAV", Wav({1, 1, 8000, 8}, mono, 200), {}, "WAV file of 8-bit PCM"},
      {"float WAV", Wav({3, 1, 8000, 32}, mono, 200), {}, "WAV file of format 3"},
      {"float WAV, extensible", Wav({3, 1, 8000, 32, true}, mono, 200), {}, "of format 3"},
      {"six channels", Wav({1, 6, 8000}, mono, 200), {}, "6 channels"},
      {"RIFF but no WAVE", "RIFF" + Le32(100) + "AVI " + mono, {}, "no WAVE data"},
      {"cut inside its header", Wav({}, mono, 200).substr(0, 30), {}, "ends before its sound"},
      {"sound before format",
       "RIFF" + Le32(100) + "WAVEdata" + Le32(4) + "abcd",
       {},
       "sound before its format"},
      {"raw with three channels", mono, {16000, 3}, "1 or 2 channels"},
      {"raw at 100 Hz", mono, {100, 1}, "1 or 2 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Piped input(c.input);
    talk::StreamPcmSource source(input.fds[0], c.options);
    EXPECT_FALSE(source.Open());
    EXPECT_NE(source.Error().find(c.error), std::string::npos) << source.Error();
  }
}

// The writing end is held open throughout, so no end of input can finish the waiting Read and only
// Stop can.
TEST(StreamPcmSource, StopEndsAReadThatWaitsForInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Two mono frames, far less than a WAV header, yet enough for Open to return and to treat the
  // stream as raw.
  ASSERT_EQ(write(fds[1], "\x01\x00\x02\x00", 4), 4);
  talk::StreamPcmSource source(fds[0], {8000, 1, true});
  ASSERT_TRUE(source.Open()) << source.Error();
  EXPECT_TRUE(source.Live());
  int16_t frames[16];
  // Sixteen frames are asked for and two are there: a live source hands over what it has without
  // waiting to fill the block.
  EXPECT_EQ(source.Read(frames, 16), 2);
  std::thread stopper([&] {
    // Gives the Read below time to be waiting when Stop comes.
    usleep(100'000);
    source.Stop();
  });
  EXPECT_EQ(source.Read(frames, 16), 0);  // nothing more came, and the writer is still there
  stopper.join();
  close(fds[0]);
  close(fds[1]);
}

// At most 64 frames are taken at a time, so the 101 need more than one call and the position must
// carry over. A Read past the end gives 0 again.
TEST(MemoryPcmSource, GivesItsFramesOnceInOrder) {
  const std::vector<int16_t> samples = AsSamples(Samples(101, 2));
  talk::MemoryPcmSource source(samples, 22050, 2);
  EXPECT_FALSE(source.Live());
  EXPECT_EQ(source.Rate(), 22050);
  EXPECT_EQ(ReadAll(source), samples);
  int16_t frame[2];
  EXPECT_EQ(source.Read(frame, 1), 0);
}

// The microphone's place taken by a variable, for as long as a test runs.
struct MicPipeline {
  explicit MicPipeline(const char* description) {
    setenv(talk::kMicPipelineVariable, description, 1);
  }
  ~MicPipeline() { unsetenv(talk::kMicPipelineVariable); }
};

// Goes from opening through measuring the level to stopping from another thread while the source
// would still go on giving sound.
TEST(MicSource, ALiveSourceInThePlaceOfTheMicrophoneIsReadUntilStopped) {
  MicPipeline variable("audiotestsrc is-live=true wave=square volume=0.5 freq=400");
  talk::MicSource mic(16000, 1);
  ASSERT_TRUE(mic.Open()) << mic.Error();
  EXPECT_TRUE(mic.Live());
  EXPECT_EQ(mic.Rate(), 16000);
  std::vector<int16_t> block(1600);
  long total = 0;
  double sum = 0;
  // A Read may give fewer frames than asked for, so the loop counts them; 4000 frames are a
  // quarter of a second at 16 kHz.
  while (total < 4000) {
    const long got = mic.Read(block.data() + 0, long(block.size()));
    ASSERT_GT(got, 0) << mic.Error();
    for (long i = 0; i < got; ++i) sum += double(block[size_t(i)]) * block[size_t(i)];
    total += got;
  }
  // A square wave at half of full scale, converted to 16 bits: an RMS of about 16384.
  EXPECT_NEAR(std::sqrt(sum / double(total)), 16384, 1000);
  std::thread stopper([&] {
    usleep(100'000);
    mic.Stop();
  });
  // Frames already under way may still come after Stop, so this reads until there are none. The
  // value that ends it must be 0, as a negative one would mean an error.
  long got = 1;
  while (got > 0) got = mic.Read(block.data(), long(block.size()));
  EXPECT_EQ(got, 0) << mic.Error();
  stopper.join();
}

// The first description cannot be built at all, the second can but gives encoded sound. Either way
// the error must name the variable, where the user has to look. Each block unsets it before the
// next begins.
TEST(MicSource, ABadDescriptionOrNoSoundServerIsAClearError) {
  {
    MicPipeline variable("nosuchelement ! fakesink");
    talk::MicSource mic;
    EXPECT_FALSE(mic.Open());
    EXPECT_NE(mic.Error().find(talk::kMicPipelineVariable), std::string::npos) << mic.Error();
  }
  {
    MicPipeline variable("audiotestsrc ! alawenc");  // gives no raw sound
    talk::MicSource mic;
    EXPECT_FALSE(mic.Open());
    EXPECT_NE(mic.Error().find(talk::kMicPipelineVariable), std::string::npos) << mic.Error();
  }
}

}  // namespace
}  // namespace sonvelle::test
