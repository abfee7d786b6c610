// SPDX-License-Identifier: MIT
// Which voice a --voice value names, on machines with different speech programs installed
// (PATH narrowed to real programs); the names and markup we accept; the listing by language;
// and the program runner's time limit, output and statuses, with real programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio/SpeakerRun.h"
#include "audio/Voices.h"
#include "tests/audio/VoicePath.h"

using audiotest::ProgramsOnly;

namespace {

bool CatalanInstalled() {
  return std::filesystem::is_directory("/usr/share/festival/voices/catalan/upc_ca_ona_hts");
}

TEST(Voices, AValueNamesTheVoiceOrThePackageToInstall) {
  const std::initializer_list<const char*> all = {"flite", "text2wave", "espeak-ng"};
  const struct {
    const char* what;
    std::initializer_list<const char*> programs;
    const char* asked;
    const char* id;      // the voice chosen, or null when refused
    const char* phrase;  // in the refusal
  } cases[] = {
      {"English takes its clearest voice", all, "en", "flite:rms", nullptr},
      {"so does a region of it", all, "en-us", "flite:rms", nullptr},
      {"a language in capitals", all, "EN-US", "flite:rms", nullptr},
      {"Scottish English", all, "en-gb-scotland", "flite:awb", nullptr},
      {"a language only espeak-ng speaks", all, "de", "espeak-ng:de", nullptr},
      {"one of espeak-ng's own voice names", all, "en-us+f3", "espeak-ng:en-us+f3", nullptr},
      {"an engine's voice by name", all, "festival:us-slt-hts", "festival:us-slt-hts", nullptr},
      {"espeak-ng by name", all, "espeak-ng:en", "espeak-ng:en", nullptr},
      {"without flite, festival is next for English",
       {"text2wave", "espeak-ng"},
       "en",
       "festival:us-slt-hts",
       nullptr},
      {"with espeak-ng alone, English is its", {"espeak-ng"}, "en", "espeak-ng:en", nullptr},
      {"nothing for English", {}, "en", nullptr, "install the Debian package \"flite\""},
      {"nothing for German",
       {},
       "de",
       nullptr,
       "espeak-ng was not found; install the Debian package \"espeak-ng\""},
      {"flite asked for, not there",
       {"espeak-ng"},
       "flite:slt",
       nullptr,
       "flite was not found; install the Debian package \"flite\""},
      {"festival asked for, not there",
       {"flite"},
       "festival:us-slt-hts",
       nullptr,
       "festival's text2wave was not found; install the Debian package \"festival\""},
      {"espeak-ng asked for, not there",
       {"flite"},
       "espeak-ng:de",
       nullptr,
       "install the Debian package \"espeak-ng\""},
      {"a voice flite does not have", all, "flite:zz", nullptr,
       "flite has no voice \"zz\" (its voices: flite:rms, flite:slt, flite:awb, flite:kal16)"},
      {"a program we do not run", all, "say:hello", nullptr, "no speech program \"say\""},
      {"an option in disguise", all, "-w/etc/passwd", nullptr, "not a voice name"},
      {"an engine's option in disguise", all, "flite:-o", nullptr, "not a voice name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramsOnly path(c.programs);
    audio::ChosenVoice chosen;
    std::string error;
    const bool ok = audio::ResolveVoice(c.asked, &chosen, &error);
    if (c.id != nullptr) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(chosen.id, c.id);
    } else {
      EXPECT_FALSE(ok) << chosen.id;
      EXPECT_NE(error.find(c.phrase), std::string::npos) << error;
    }
  }
  // A festival voice whose package is missing is named by its package.
  if (!CatalanInstalled()) {
    ProgramsOnly path(all);
    audio::ChosenVoice chosen;
    std::string error;
    EXPECT_FALSE(audio::ResolveVoice("festival:ca-ona-hts", &chosen, &error));
    EXPECT_EQ(error,
              "festival:ca-ona-hts is not installed; install the Debian package "
              "\"festvox-ca-ona-hts\"");
  }
}

TEST(Voices, NamesThatMayGoToAProgram) {
  const struct {
    std::string voice;  // owned: one case is made at run time
    bool good;
  } cases[] = {
      {"en", true},
      {"flite:rms", true},
      {"espeak-ng:en-us+f3", true},
      {"mb/mb-de4", true},
      {"festival:us-slt-hts", true},
      {"", false},
      {"-v", false},
      {":rms", false},
      {"flite:", false},
      {"flite:-o", false},
      {"a:b:c", false},
      {"en us", false},
      {"en;rm", false},
      {"\xc3\xa9n", false},
      {"flite:rms\n", false},
      {std::string(65, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::VoiceNameForm(c.voice), c.good) << c.voice;
}

TEST(Voices, MarkupIsFoundAndTakenOutOfTitles) {
  const struct {
    const char* text;
    const char* tag;
    const char* plain;
  } cases[] = {
      {"<speak>Hello <break/> there</speak>", "<speak>", "Hello there"},
      {"Doors close <break time=\"2s\"/>now", "<break time=\"2s\"/>", "Doors close now"},
      {"</speak>", "</speak>", ""},
      {"5 < 6 and 7 > 2", "", "5 < 6 and 7 > 2"},
      {"hearts <3 and arrows <- >", "", "hearts <3 and arrows <- >"},
      {"an open <tag without end", "", "an open <tag without end"},
      {"<<speak>>", "<speak>", "< >"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(audio::FirstMarkupTag(c.text), c.tag) << c.text;
    EXPECT_EQ(audio::WithoutMarkup(c.text), c.plain) << c.text;
  }
}

TEST(Voices, EspeakListingGivesTheLanguageColumnOnceEachInOrder) {
  const struct {
    const char* what;
    std::string listing;
    std::vector<std::string> languages;
  } cases[] = {
      {"heading and voices",
       "Pty Language       Age/Gender VoiceName          File                 Other Languages\n"
       " 5  af              --/M      Afrikaans          gmw/af\n"
       " 5  en-gb           --/M      English_(Great_Britain) gmw/en  (en 2)\n"
       " 2  en-gb           --/M      Another            gmw/en2\n"
       " 5  de              --/M      German             gmw/de\n",
       {"af", "en-gb", "de"}},
      {"nothing", "", {}},
      {"no voice lines", "espeak-ng: error\n\n   \n", {}},
      {"a language that could be an option", " 5  -w  --/M  X  x\n 5  fr  --/M  F  f\n", {"fr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(audio::ParseEspeakLanguages(c.listing), c.languages);
  }
}

const audio::LanguageVoices* Group(const std::vector<audio::LanguageVoices>& groups,
                                   const std::string& language) {
  for (const audio::LanguageVoices& g : groups)
    if (g.language == language) return &g;
  return nullptr;
}

TEST(Voices, TheListingGroupsByLanguageWithEachDefaultFirst) {
  {
    ProgramsOnly path({"flite", "text2wave", "espeak-ng"});
    const auto groups = audio::InstalledVoices(audio::EspeakListing());
    const audio::LanguageVoices* en = Group(groups, "en");
    ASSERT_NE(en, nullptr);
    ASSERT_GE(en->voices.size(), 6u);
    EXPECT_EQ(en->voices[0], "flite:rms");
    EXPECT_EQ(en->voices[1], "festival:us-slt-hts");
    // espeak-ng's English voices come after every clearer one.
    const auto firstEspeak = std::find_if(en->voices.begin(), en->voices.end(),
                                          [](auto& v) { return v.rfind("espeak-ng:", 0) == 0; });
    ASSERT_NE(firstEspeak, en->voices.end());
    EXPECT_TRUE(std::none_of(firstEspeak, en->voices.end(),
                             [](auto& v) { return v.rfind("espeak-ng:", 0) != 0; }));
    const audio::LanguageVoices* de = Group(groups, "de");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->voices[0], "espeak-ng:de");
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end(),
                               [](auto& a, auto& b) { return a.language < b.language; }));
    if (!CatalanInstalled()) {
      EXPECT_EQ(audio::MissingVoices().size(), 1u);
    }
  }
  {
    ProgramsOnly path({"espeak-ng"});
    const auto groups = audio::InstalledVoices(audio::EspeakListing());
    const audio::LanguageVoices* en = Group(groups, "en");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->voices[0], "espeak-ng:en");  // what "en" alone is spoken with
    EXPECT_EQ(std::count(en->voices.begin(), en->voices.end(), "flite:rms"), 0);
    const auto missing = audio::MissingVoices();
    EXPECT_TRUE(std::any_of(missing.begin(), missing.end(),
                            [](auto* row) { return std::string(row->id) == "flite:rms"; }));
  }
  {
    ProgramsOnly path({});
    EXPECT_EQ(audio::EspeakListing(), "");
    EXPECT_TRUE(audio::InstalledVoices(audio::EspeakListing()).empty());
  }
}

TEST(SpeakerRun, TimeLimitOutputAndStatusesOfRealPrograms) {
  audio::SpeakerRun run;
  run.env = {"PATH=/usr/bin:/bin"};
  run.args = {"sleep", "30"};
  run.timeLimitSeconds = 1;
  audio::SpeakerOutcome out = audio::RunSpeakerProgram(run);
  EXPECT_TRUE(out.timedOut);
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.error, "sleep took longer than 1 s and was stopped");

  run.args = {"printf", "%s\\n", "one", "two"};
  run.keepOutput = true;
  out = audio::RunSpeakerProgram(run);
  EXPECT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(out.output, "one\ntwo\n");

  // A listing far larger than a pipe holds arrives whole, the program never blocked.
  run.args = {"seq", "1", "100000"};
  out = audio::RunSpeakerProgram(run);
  EXPECT_TRUE(out.ok()) << out.error;
  EXPECT_EQ(std::count(out.output.begin(), out.output.end(), '\n'), 100000);

  run.args = {"false"};
  out = audio::RunSpeakerProgram(run);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_FALSE(out.ok());

  run.args = {"sonvelle-no-such-program"};
  out = audio::RunSpeakerProgram(run);
  EXPECT_FALSE(out.started);
  EXPECT_TRUE(out.notFound);
}

}  // namespace
