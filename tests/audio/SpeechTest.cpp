// SPDX-License-Identifier: MIT
// Real espeak-ng, real files: the spoken sound decodes and lasts as long as its words.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/Speech.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

class SpeechFixture : public ::testing::Test {
 protected:
  void SetUp() override {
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
  EXPECT_GE(one, 7 * 0.2);
  EXPECT_LE(one, 7 * 1.0);
  EXPECT_NEAR(DecodeIndependently(m_out / "once.mp3").lufs, -16, 0.5);

  s.chime = true;
  s.repeat = 3;
  const audio::PrepareResult thrice =
      audio::PrepareSpeech(text, m_out / "thrice.mp3", s, m_prepare);
  ASSERT_TRUE(thrice.ok) << thrice.error;
  const double three = Seconds(m_out / "thrice.mp3");
  // Three sayings, three chimes (1.22 s each, then 0.25 s) and two pauses of 0.8 s.
  EXPECT_NEAR(three, 3 * one + 3 * 1.47 + 2 * 0.8, 0.1);
}

TEST_F(SpeechFixture, TextStartingWithADashIsSpokenNotAnOption) {
  const audio::PrepareResult r =
      audio::PrepareSpeech("--help -v xx", m_out / "dash.mp3", {}, m_prepare);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_GT(Seconds(m_out / "dash.mp3"), 0.5);
}

TEST_F(SpeechFixture, BadRequestsAreClearErrors) {
  const struct {
    const char* text;
    audio::SpeechOptions options;
    const char* phrase;
  } cases[] = {
      {"hello", {.program = "sonvelle-no-such-speaker"}, "Debian package \"espeak-ng\""},
      {"hello", {.voice = "-w/etc/passwd"}, "not a voice name"},
      {"hello", {.voice = "zz-nonexistent"}, "for voice \"zz-nonexistent\""},
      {"   \n", {}, "no text"},
      {"hello", {.repeat = 0}, "repeat must be"},
  };
  for (const auto& c : cases) {
    const audio::PrepareResult r =
        audio::PrepareSpeech(c.text, m_out / "x.mp3", c.options, m_prepare);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.phrase), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(m_out / "x.mp3"));
  }
}

}  // namespace
