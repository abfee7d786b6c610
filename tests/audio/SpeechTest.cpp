// SPDX-License-Identifier: MIT
// Real speech programs, real files: each engine's sound decodes, is not silent and lasts as
// long as its words; markup is read as markup or refused; the text never rides on argv.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/SoundReader.h"
#include "audio/Speech.h"
#include "tests/audio/SoundFiles.h"
#include "tests/audio/VoicePath.h"

using namespace audiotest;

namespace {

// Runs the speech calls against the installed engines and judges the sound they leave, by Listen
// for WAV files and by DecodeIndependently for finished MP3s. The fixture turns the cache off and
// points TMPDIR at m_tmp, while results go to m_out, so whatever lies in m_tmp at teardown is a
// leftover and fails the test. Both folders are made before SetUp changes TMPDIR, and therefore
// lie under the original one. Tests must keep their own files out of m_tmp.
class SpeechFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied because setenv may invalidate the pointer from getenv. An empty
    // string stands for "not set", and teardown then removes the variable.
    m_oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", m_tmp.path().c_str(), 1);
    m_prepare.useCache = false;
  }
  void TearDown() override {
    // No temporary WAV is left behind, whatever happened.
    for (const auto& e : std::filesystem::directory_iterator(m_tmp.path()))
      ADD_FAILURE() << e.path();
    if (m_oldTmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", m_oldTmp.c_str(), 1);
  }
  double Seconds(const std::string& path) {
    const Mp3Facts f = DecodeIndependently(path);
    EXPECT_TRUE(f.decoded) << f.error;
    // A file that did not open leaves the rate at 0; the test has already failed by then, and 0.0
    // avoids the division.
    return f.rate ? static_cast<double>(f.frames) / f.rate : 0.0;
  }
  TempDir m_tmp, m_out;
  std::string m_oldTmp;
  audio::PrepareOptions m_prepare;
};

TEST_F(SpeechFixture, SpokenTextLastsPlausiblyAndChimeAndRepeatsAddUp) {
  const std::string text = "the north gate closes in ten minutes";  // seven words
  audio::SpeechOptions s;
  const audio::PrepareResult once = audio::PrepareSpeech(text, m_out / "once.mp3", s, m_prepare);
  ASSERT_TRUE(once.ok) << once.error;
  EXPECT_EQ(once.title, text);
  const double one = Seconds(m_out / "once.mp3");
  // Between 0.2 s and 1 s a word, so 1.4 s to 7 s for the seven words: wide enough for different
  // voices, yet it catches a cut or a repeated text.
  EXPECT_GE(one, 7 * 0.2);
  EXPECT_LE(one, 7 * 1.0);
  EXPECT_NEAR(DecodeIndependently(m_out / "once.mp3").lufs, -16, 0.5);

  s.chime = true;
  s.repeat = 3;
  const audio::PrepareResult thrice =
      audio::PrepareSpeech(text, m_out / "thrice.mp3", s, m_prepare);
  ASSERT_TRUE(thrice.ok) << thrice.error;
  // The extras come to 4.41 + 1.6 = 6.01 s, so a saying of 2.5 s should give about 13.51 s. The
  // single saying was made without a chime and serves as the unit.
  const double three = Seconds(m_out / "thrice.mp3");
  // Three sayings, three chimes (1.22 s each, then 0.25 s) and two pauses of 0.8 s.
  EXPECT_NEAR(three, 3 * one + 3 * 1.47 + 2 * 0.8, 0.1);
}

TEST_F(SpeechFixture, TextStartingWithADashIsSpokenNotAnOption) {
  const audio::PrepareResult r =
      audio::PrepareSpeech("--help -v xx", m_out / "dash.mp3", {}, m_prepare);
  ASSERT_TRUE(r.ok) << r.error;
  // Success alone would not show that the words were spoken; the length tells speech from a nearly
  // empty file.
  EXPECT_GT(Seconds(m_out / "dash.mp3"), 0.5);
}

TEST_F(SpeechFixture, BadRequestsAreClearErrors) {
  // Each phrase is only a part of the message, so the wording around it can change without
  // breaking the test. The zz-nonexistent case also shows that a voice without an engine prefix
  // goes to espeak-ng.
  const struct {
    const char* text;
    audio::SpeechOptions options;
    const char* phrase;
  } cases[] = {
      {"hello", {.voice = "-w/etc/passwd"}, "not a voice name"},
      {"hello", {.voice = "zz-nonexistent"}, "for voice \"espeak-ng:zz-nonexistent\""},
      {"hello", {.voice = "flite:zz"}, "flite has no voice \"zz\""},
      // Katakana to English voices: nothing audible comes out, and nothing is made.
      {"\u30a2\u30a4\u30a6\u30a8\u30aa",
       {.voice = "flite:rms"},
       "flite:rms said nothing audible for this text"},
      {"\u30a2\u30a4\u30a6\u30a8\u30aa",
       {.voice = "festival:us-slt-hts"},
       "festival:us-slt-hts said nothing audible"},
      {"   \n", {}, "no text"},
      {"hello", {.repeat = 0}, "repeat must be"},
  };
  // All cases share one output name, so a file made by any of them would fail the check in its own
  // round.
  for (const auto& c : cases) {
    const audio::PrepareResult r =
        audio::PrepareSpeech(c.text, m_out / "x.mp3", c.options, m_prepare);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.phrase), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(m_out / "x.mp3"));
  }
}

struct Heard {
  double seconds = 0;
  double rms = 0;
};

Heard Listen(const std::string& wav) {
  audio::SoundReader reader;
  std::string error;
  EXPECT_TRUE(reader.Open(wav, &error)) << error;
  // EXPECT_TRUE does not stop the function, so a failed open returns zeros here, before the
  // reader's channels and rate are used.
  if (!error.empty()) return {};
  std::vector<float> block(4096 * reader.channels());
  double sum = 0;
  int64_t frames = 0;
  // Read returns frames, hence the inner loop over got * channels values. The sum is kept in
  // double so that long sounds do not lose the small squares.
  for (int64_t got; (got = reader.Read(block.data(), 4096)) > 0; frames += got)
    for (int64_t i = 0; i < got * reader.channels(); ++i) sum += double(block[i]) * block[i];
  // The mean is over all samples of all channels; a steady sine of amplitude 0.5 would read about
  // 0.354. A file without frames gives 0 instead of 0/0.
  return {double(frames) / reader.rate(),
          frames ? std::sqrt(sum / double(frames * reader.channels())) : 0.0};
}

TEST_F(SpeechFixture, EveryEngineSpeaksASentenceIntoSound) {
  for (const char* voice : {"flite:rms", "flite:slt", "flite:awb", "flite:kal16",
                            "festival:us-slt-hts", "espeak-ng:en", "en", "de"}) {
    SCOPED_TRACE(voice);
    const std::string wav = m_out / "said.wav";
    std::string error;
    ASSERT_TRUE(audio::SpeakToWav("The shop closes in ten minutes", {.voice = voice}, wav, &error))
        << error << " (scripts/setup installs the voices)";
    const Heard heard = Listen(wav);
    // Six words, so 1.2 s to 6 s are accepted.
    EXPECT_GE(heard.seconds, 6 * 0.2);
    EXPECT_LE(heard.seconds, 6 * 1.0);
    // 0.01 of full scale is -40 dB, which tells speech from a file that holds only faint noise.
    EXPECT_GT(heard.rms, 0.01) << "silent";
    // Removed so that the next voice cannot pass on the sound of the one before.
    std::filesystem::remove(wav);
  }
}

// Read as markup, the tags are not spoken: the sound lasts about as long as the words alone
// (flite reads no break time; espeak-ng adds it), where the tags read aloud would add seconds.
TEST_F(SpeechFixture, MarkupIsTakenWhereTheEngineReadsItAndRefusedWhereNot) {
  const std::string words = "Please come to the front desk";
  const std::string marked =
      "<speak>Please come to the <emphasis>front desk</emphasis><break time=\"300ms\"/></speak>";
  for (const char* voice : {"flite:rms", "espeak-ng:en"}) {
    SCOPED_TRACE(voice);
    std::string error;
    ASSERT_TRUE(audio::SpeakToWav(words, {.voice = voice}, m_out / "plain.wav", &error)) << error;
    ASSERT_TRUE(audio::SpeakToWav(marked, {.voice = voice}, m_out / "marked.wav", &error)) << error;
    const double plain = Listen(m_out / "plain.wav").seconds;
    const double withTags = Listen(m_out / "marked.wav").seconds;
    // With 2.0 s of plain speech, 1.7 s to 2.8 s pass: room for the 0.3 s break and for a changed
    // emphasis, but not for tags read aloud.
    EXPECT_GT(withTags, plain - 0.3);
    EXPECT_LT(withTags, plain + 0.8);
  }
  const audio::PrepareResult titled =
      audio::PrepareSpeech(marked, m_out / "titled.mp3", {.voice = "flite:rms"}, m_prepare);
  ASSERT_TRUE(titled.ok) << titled.error;
  // The title comes from the text with its tags taken out.
  EXPECT_EQ(titled.title, "Please come to the front desk");

  std::string error;
  EXPECT_FALSE(
      audio::SpeakToWav(marked, {.voice = "festival:us-slt-hts"}, m_out / "f.wav", &error));
  EXPECT_EQ(error,
            "festival:us-slt-hts takes no markup such as <speak>: remove it, or choose a flite or "
            "espeak-ng voice, which read it as markup");
  // This has to stand before the next call, which writes to the same name.
  EXPECT_FALSE(std::filesystem::exists(m_out / "f.wav"));
  // A '<' that opens no tag is text, for festival too.
  EXPECT_TRUE(audio::SpeakToWav("5 < 6", {.voice = "festival:us-slt-hts"}, m_out / "f.wav", &error))
      << error;
}

// The real flite behind a script that notes its arguments and its text file's mode first.
TEST_F(SpeechFixture, TheTextGoesInAPrivateFileNeverOnTheCommandLine) {
  audiotest::ProgramsOnly path({});
  // The notes go to m_out, since teardown would report them as a leftover in m_tmp.
  const std::string notes = m_out / "notes.txt";
  {
    // The first loop starts the notes afresh, one line for each argument, and the second appends
    // the mode of the file that follows -f. The full path in the last line keeps the script from
    // calling itself. The block closes the stream, so the script is complete on disk before it is
    // run.
    std::ofstream script(path.dir() / "flite");
    script << "#!/bin/sh\n"
              "for a in \"$@\"; do echo \"arg $a\"; done > '"
           << notes
           << "'\n"
              "prev=\n"
              "for a in \"$@\"; do\n"
              "  [ \"$prev\" = -f ] && /usr/bin/stat -c 'mode %a' \"$a\" >> '"
           << notes
           << "'\n"
              "  prev=$a\n"
              "done\n"
              "exec /usr/bin/flite \"$@\"\n";
  }
  // A file made by ofstream has no execute permission, and the script could not be started without
  // it.
  std::filesystem::permissions(path.dir() / "flite", std::filesystem::perms::owner_all);
  const std::string secret = "The safe code is four two seven";
  std::string error;
  ASSERT_TRUE(audio::SpeakToWav(secret, {.voice = "flite:rms"}, m_out / "s.wav", &error)) << error;
  std::ifstream in(notes);
  std::stringstream said;
  said << in.rdbuf();
  EXPECT_EQ(said.str().find("safe code"), std::string::npos) << said.str();
  // Finding these lines proves that the script ran and took notes; without that, the check above
  // would also pass on an empty file.
  EXPECT_NE(said.str().find("arg -voice\narg rms\n"), std::string::npos) << said.str();
  // Mode 600 lets only the owner read and write the text file.
  EXPECT_NE(said.str().find("mode 600\n"), std::string::npos) << said.str();
  // Audible sound shows that the text did reach the real flite through that file.
  EXPECT_GT(Listen(m_out / "s.wav").rms, 0.01);
}

}  // namespace
