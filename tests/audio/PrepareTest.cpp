// SPDX-License-Identifier: MIT
// Every container in, checked by independent means: libmpg123 decodes the result, libebur128
// measures it afresh, the program's own admission check judges it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "audio/SoundPrepare.h"
#include "music/FileAdmission.h"
#include "tests/audio/SoundFiles.h"

using namespace audiotest;

namespace {

// One input and what is asked of it. The first fields describe the file to write; stereo, outRate
// and target go into the options, and the expected channels, rate and loudness are worked out from
// them.
struct ContainerCase {
  const char* name;
  int format;
  Signal signal;
  int rate, channels;
  bool stereo;
  int outRate;
  double target;
};

// The rows mix containers with rate changes in both directions, such as 48000 to 44100 and 22050
// to 44100. Only the FLAC row asks to keep stereo; the other two-channel inputs must come out
// mono. The output rates used are the three that MPEG-1 Layer III has: 32000, 44100 and 48000.
const ContainerCase kContainers[] = {
    {"wav16_48k_stereo_tone", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Tone, 48000, 2, false,
     44100, -16},
    {"aiff24_44k_mono_noise", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, Signal::Noise, 44100, 1, false,
     44100, -16},
    {"flac_32k_stereo_music_kept", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Signal::Music, 32000, 2, true,
     48000, -16},
    {"vorbis_44k_stereo_noise", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Signal::Noise, 44100, 2, false,
     32000, -12},
    {"opus_48k_mono_music", SF_FORMAT_OGG | SF_FORMAT_OPUS, Signal::Music, 48000, 1, false, 44100,
     -23},
    {"mp3_44k_stereo_tone", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, Signal::Tone, 44100, 2,
     false, 44100, -10},
    {"wavfloat_22k_mono_music_loud", SF_FORMAT_WAV | SF_FORMAT_FLOAT, Signal::Music, 22050, 1,
     false, 44100, -10},
};

class PrepareContainer : public ::testing::TestWithParam<ContainerCase> {};

// Asks the program's own admission check about one file for each row's model, at the row's
// firmwareAtMost and again at 9.9, then for one more model by name. The checks are EXPECTs, so one
// refusal does not hide the rest, and the row's model is printed with the first of them.
void ExpectAdmittedEverywhere(const std::string& path) {
  const QString file = QString::fromStdString(path);
  for (const Id3Row& row : Id3Rows()) {
    const QString model = QLatin1String(row.model);
    EXPECT_EQ(AdmitMusicFile(file, model, QString::number(row.firmwareAtMost)).verdict,
              Admission::Admitted)
        << row.model;
    EXPECT_EQ(AdmitMusicFile(file, model, QStringLiteral("9.9")).verdict, Admission::Admitted);
  }
  EXPECT_EQ(AdmitMusicFile(file, QStringLiteral("QVM-445T"), QStringLiteral("1.0")).verdict,
            Admission::Admitted);
}

// Each row is written, prepared once and decoded again, and the decoded sound is held against both
// the request and the figures the result reports.
TEST_P(PrepareContainer, MakesACameraReadyFileAtTheTargetLoudness) {
  const ContainerCase& c = GetParam();
  TempDir dir;
  const std::string in = dir / "input.snd";
  ASSERT_TRUE(WriteSound(in, c.format, c.signal, 6.0, c.rate, c.channels, "A Title é"))
      << "libsndfile cannot write " << c.name;
  audio::PrepareOptions o;
  // The cache lies inside this test's own temporary folder, so no entry from another row or an
  // earlier run can answer in place of the real work.
  o.cacheFolder = dir / "cache";
  o.loudnessLufs = c.target;
  o.stereo = c.stereo;
  o.sampleRate = c.outRate;
  const audio::PrepareResult r = audio::PrepareSound(in, dir / "out.mp3", o);
  ASSERT_TRUE(r.ok) << r.error;

  const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
  ASSERT_TRUE(f.decoded) << f.error;
  EXPECT_EQ(f.rate, c.outRate);
  // Stereo needs both the request and a two-channel input: the FLAC row gives 2, while the 48 kHz
  // WAV row has two channels but does not ask, and gives 1.
  EXPECT_EQ(f.channels, c.stereo && c.channels == 2 ? 2 : 1);
  EXPECT_NEAR(f.lufs, c.target, 0.5);
  // Measured on the decoded MP3, since lossy coding moves the peaks and a ceiling kept before
  // encoding may not hold after it.
  EXPECT_LE(f.truePeakDb, -1.0);
  // The length may be off by one MP3 frame of 1152 samples, about 26 ms at 44100 Hz and 36 ms at
  // 32000 Hz.
  EXPECT_NEAR(static_cast<double>(f.frames) / f.rate, 6.0, 1152.0 / f.rate);
  // Ten times tighter than the check against the target: the result has to report what the
  // finished file measures, not repeat the target it aimed at.
  EXPECT_NEAR(r.loudnessAfter, f.lufs, 0.05);
  EXPECT_NEAR(r.truePeakAfter, f.truePeakDb, 0.05);
  EXPECT_EQ(r.kbps, 128);  // six seconds fit at the highest bitrate
  // These describe the source, not the output: the first row reports 48000 Hz and 2 channels
  // although its MP3 is 44100 Hz mono.
  EXPECT_EQ(r.inputRate, c.rate);
  EXPECT_EQ(r.inputChannels, c.channels);

  const std::vector<uint8_t> bytes = ReadAll(dir / "out.mp3");
  // Must stay fatal and come first, as the next check reads three bytes from the start.
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), r.outputBytes);
  EXPECT_LE(r.outputBytes, kMusicSizeLimit);
  ExpectAdmittedEverywhere(dir / "out.mp3");
}

// The names become part of the test names, so a new row needs a unique one made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Containers, PrepareContainer, ::testing::ValuesIn(kContainers),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each test a fresh folder with one 20 s stereo FLAC and options whose cache starts out
// empty. The members are built in the order they are declared, and m_in is made from m_dir, so
// m_dir has to stay first; it is also destroyed last.
class PrepareFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // No title is passed here, so titles in these tests come from the file name. A fatal failure
    // in SetUp keeps the test body from running.
    ASSERT_TRUE(WriteSound(m_in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Signal::Music, 20.0, 44100, 2));
    m_options.cacheFolder = m_dir / "cache";
  }
  // Lists the bare names directly inside the folder, subfolders included, in no set order; a
  // folder that does not exist throws.
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      names.push_back(e.path().filename());
    return names;
  }
  TempDir m_dir;
  std::string m_in = m_dir / "song.flac";
  audio::PrepareOptions m_options;
};

TEST_F(PrepareFixture, SameInputGivesSameBytesAndTheCacheAnswersTheThirdTime) {
  audio::PrepareOptions noCache = m_options;
  noCache.useCache = false;
  const audio::PrepareResult first = audio::PrepareSound(m_in, m_dir / "a.mp3", noCache);
  const audio::PrepareResult second = audio::PrepareSound(m_in, m_dir / "b.mp3", noCache);
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  EXPECT_FALSE(second.cached);
  // Both runs bypassed the cache, so equal bytes mean that two separate encodings agree; anything
  // that varies between runs, such as a time stamp in the tag, would break this.
  EXPECT_EQ(ReadAll(m_dir / "a.mp3"), ReadAll(m_dir / "b.mp3"));
  EXPECT_EQ(first.title, "song");  // no title tag: the file name

  // The first call with the cache on finds it empty and fills it; the second must be answered from
  // it, with no encoding at all.
  const audio::PrepareResult filling = audio::PrepareSound(m_in, m_dir / "c.mp3", m_options);
  const audio::PrepareResult hit = audio::PrepareSound(m_in, m_dir / "d.mp3", m_options);
  ASSERT_TRUE(filling.ok && hit.ok) << filling.error << hit.error;
  EXPECT_FALSE(filling.cached);
  EXPECT_TRUE(hit.cached);
  EXPECT_EQ(hit.encodings, 0);
  // Compared exactly, because a hit has to hand back the figure of the run that filled the entry.
  EXPECT_EQ(hit.loudnessAfter, filling.loudnessAfter);
  // Set against a.mp3, which never went near the cache, so the cached and the uncached way must
  // give the same file.
  EXPECT_EQ(ReadAll(m_dir / "d.mp3"), ReadAll(m_dir / "a.mp3"));

  // Another option is another entry.
  audio::PrepareOptions louder = m_options;
  louder.loudnessLufs = -14;
  const audio::PrepareResult other = audio::PrepareSound(m_in, m_dir / "e.mp3", louder);
  ASSERT_TRUE(other.ok);
  EXPECT_FALSE(other.cached);
  EXPECT_NEAR(DecodeIndependently(m_dir / "e.mp3").lufs, -14, 0.5);
}

TEST_F(PrepareFixture, ADamagedCacheEntryIsRebuilt) {
  ASSERT_TRUE(audio::PrepareSound(m_in, m_dir / "a.mp3", m_options).ok);
  // Twenty seconds at 128 kbit/s are about 320000 bytes. Cutting to 5000 keeps the tag and the
  // first frames, so the damaged entry still begins like a good file and a look at its start alone
  // would accept it.
  for (const std::string& name : FilesIn(m_options.cacheFolder)) {
    if (name.ends_with(".mp3"))
      std::filesystem::resize_file(m_options.cacheFolder + "/" + name, 5000);
  }
  const audio::PrepareResult again = audio::PrepareSound(m_in, m_dir / "b.mp3", m_options);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_FALSE(again.cached);
  EXPECT_EQ(ReadAll(m_dir / "a.mp3"), ReadAll(m_dir / "b.mp3"));
  // The rebuild has to replace the damaged entry, not just work around it: the next call is a hit
  // again.
  EXPECT_TRUE(audio::PrepareSound(m_in, m_dir / "c.mp3", m_options).cached);
}

TEST_F(PrepareFixture, ACameraReadyFileIsUsedAsItIs) {
  // The file is made with the same options it is then judged by, so it already meets the target
  // and nothing is left to change.
  ASSERT_TRUE(audio::PrepareSound(m_in, m_dir / "ready.mp3", m_options).ok);
  const audio::PrepareResult r =
      audio::PrepareSound(m_dir / "ready.mp3", m_dir / "copy.mp3", m_options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.usedAsIs);
  EXPECT_EQ(ReadAll(m_dir / "copy.mp3"), ReadAll(m_dir / "ready.mp3"));
}

TEST_F(PrepareFixture, ACameraReadyFileOffTheTargetIsLevelledUnlessAsIsIsAsked) {
  ASSERT_TRUE(audio::PrepareSound(m_in, m_dir / "ready.mp3", m_options).ok);
  // With the cache off, both results below come from handling the file itself.
  m_options.useCache = false;
  // The ready file was made at the default of about -16, so this target is 7 LU away, far beyond
  // any tolerance.
  m_options.loudnessLufs = -23;
  const audio::PrepareResult levelled =
      audio::PrepareSound(m_dir / "ready.mp3", m_dir / "quiet.mp3", m_options);
  ASSERT_TRUE(levelled.ok) << levelled.error;
  EXPECT_FALSE(levelled.usedAsIs);
  EXPECT_TRUE(levelled.readyLevelled);
  EXPECT_NEAR(DecodeIndependently(m_dir / "quiet.mp3").lufs, -23, 0.5);

  m_options.asIs = true;
  const audio::PrepareResult kept =
      audio::PrepareSound(m_dir / "ready.mp3", m_dir / "kept.mp3", m_options);
  ASSERT_TRUE(kept.ok) << kept.error;
  EXPECT_TRUE(kept.usedAsIs);
  EXPECT_TRUE(kept.asIsAsked);
  // The options still ask for -23, so a reading near -16 shows that the file's own loudness is
  // reported, not the target.
  EXPECT_NEAR(kept.loudnessAfter, -16, 0.5);
  EXPECT_EQ(ReadAll(m_dir / "kept.mp3"), ReadAll(m_dir / "ready.mp3"));
}

// The same bytes under another name get another title when the name is where it comes from.
TEST_F(PrepareFixture, TheNameATitleComesFromIsPartOfTheCacheKey) {
  const std::string other = m_dir / "other.flac";
  std::filesystem::copy_file(m_in, other);
  const audio::PrepareResult first = audio::PrepareSound(m_in, m_dir / "a.mp3", m_options);
  const audio::PrepareResult second = audio::PrepareSound(other, m_dir / "b.mp3", m_options);
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  // The bytes are those of song.flac, so a key built from content and options alone would hit here
  // and return a file titled "song".
  EXPECT_FALSE(second.cached);
  EXPECT_EQ(second.title, "other");
  EXPECT_NE(ReadAll(m_dir / "a.mp3"), ReadAll(m_dir / "b.mp3"));
  // The same name and bytes a second time do hit, so the name makes the key differ without
  // defeating the cache.
  EXPECT_TRUE(audio::PrepareSound(other, m_dir / "c.mp3", m_options).cached);
}

TEST_F(PrepareFixture, CancelLeavesNothingBehind) {
  std::atomic<bool> cancel{false};
  m_options.cancel = &cancel;
  // Keeps the cache folder out of the picture, as the listing below must show the input and
  // nothing else.
  m_options.useCache = false;
  std::vector<double> seen;
  // Raising the flag from the callback stops the run at a point set by its own progress, past the
  // half, instead of by a timer. The lambda holds references to seen and cancel, so both must
  // outlive the call.
  m_options.progress = [&](double f) {
    seen.push_back(f);
    if (f > 0.5) cancel = true;
  };
  const audio::PrepareResult r = audio::PrepareSound(m_in, m_dir / "out.mp3", m_options);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cancelled);
  // The exact listing rules out a partial or temporary file as well as a finished out.mp3.
  EXPECT_EQ(FilesIn(m_dir.path()), std::vector<std::string>{"song.flac"});
  // An empty list counts as sorted, so without this the order check would pass even if progress
  // was never reported. Equal neighbours are allowed; a step back is not.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(PrepareFixture, ProgressEndsAtOne) {
  std::vector<double> seen;
  m_options.progress = [&](double f) { seen.push_back(f); };
  ASSERT_TRUE(audio::PrepareSound(m_in, m_dir / "out.mp3", m_options).ok);
  // Guards the order check against passing on nothing, and back() against an empty vector.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
}

TEST(PrepareLevels, SilenceAndNearSilenceAreNotAmplified) {
  for (const Signal s : {Signal::Silence, Signal::Whisper}) {
    TempDir dir;
    ASSERT_TRUE(WriteSound(dir / "quiet.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, s, 3.0, 44100, 1));
    audio::PrepareOptions o;
    o.useCache = false;
    const audio::PrepareResult r = audio::PrepareSound(dir / "quiet.wav", dir / "out.mp3", o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.silenceKept);
    EXPECT_EQ(r.gainDb, 0.0);
    const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
    ASSERT_TRUE(f.decoded);
    // Written as a negation so that minus infinity and NaN pass too: when nothing gets over the
    // -70 LUFS gate there is no finite loudness to compare.
    EXPECT_TRUE(!(f.lufs > -70.0)) << f.lufs;
  }
}

// At 32 kbit/s 40 s need about 160000 bytes, so the limit of 100000 cannot hold them; it holds 25
// s at most, a little less once the tag and framing are counted. The same input and limit then run
// again with trim on.
TEST(PrepareLength, TooLongIsRefusedWithLengthsAndTrimCutsItWithAFade) {
  TempDir dir;
  ASSERT_TRUE(WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Signal::Noise, 40.0,
                         44100, 1));
  audio::PrepareOptions o;
  o.useCache = false;
  o.sizeLimit = 100000;  // about 24 s at 32 kbit/s
  const audio::PrepareResult refused = audio::PrepareSound(dir / "long.wav", dir / "out.mp3", o);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("lasts 0:40"), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("0:24"), std::string::npos) << refused.error;
  // A refusal must leave no output, and this also makes sure the file read after the trimmed run
  // is that run's own.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));

  o.trim = true;
  const audio::PrepareResult r = audio::PrepareSound(dir / "long.wav", dir / "out.mp3", o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.trimmed);
  EXPECT_EQ(r.kbps, 32);
  EXPECT_LE(static_cast<int64_t>(ReadAll(dir / "out.mp3").size()), o.sizeLimit);
  const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
  ASSERT_TRUE(f.decoded);
  // The cut is measured against the limit the result itself reports, to within one MP3 frame and
  // one sample.
  EXPECT_LE(std::fabs(static_cast<double>(f.frames) / f.rate - r.longestSeconds), 1153.0 / f.rate);
  EXPECT_LE(f.truePeakDb, -1.0);
}

// A low bitrate cuts the treble the loudness weighting counts most; the trial on excerpts of a
// long sound must foresee that, so that one full encoding lands on the target.
TEST(PrepareLevels, ALongSoundIsEncodedOnceAtTheTarget) {
  struct LevelCase {
    Signal signal;
    int channels;
    double target;
  };
  const LevelCase cases[] = {{Signal::Noise, 1, -16.0}, {Signal::Music, 2, -12.0}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    ASSERT_TRUE(WriteSound(dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.signal, 90.0,
                           48000, c.channels));
    audio::PrepareOptions o;
    o.useCache = false;
    o.loudnessLufs = c.target;
    // At 32 kbit/s 90 s take about 360000 bytes, while 40 kbit/s would need 450000.
    o.sizeLimit = 400000;  // 90 s fit only at 32 kbit/s
    const audio::PrepareResult r = audio::PrepareSound(dir / "long.wav", dir / "out.mp3", o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kbps, 32);
    EXPECT_EQ(r.encodings, 1);
    const Mp3Facts f = DecodeIndependently(dir / "out.mp3");
    ASSERT_TRUE(f.decoded) << f.error;
    // Tighter than the 0.5 allowed for the short sounds, though there is just one full encoding to
    // get there.
    EXPECT_NEAR(f.lufs, c.target, 0.3);
    EXPECT_LE(f.truePeakDb, -1.0);
    EXPECT_NEAR(r.truePeakAfter, f.truePeakDb, 0.05);
  }
}

}  // namespace
