// SPDX-License-Identifier: MIT
#include "audio/Voices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "audio/SpeakerRun.h"

namespace audio {

namespace {

// Turns the name of a voice or language into a speech program and the voice to give it, lists what
// is installed, and finds or strips markup tags in text. ResolveVoice checks the form of the name,
// then walks the constant tables and asks VoiceInstalled what can run now. InstalledVoices groups
// the table's voices with those parsed from espeak-ng's listing and calls ResolveVoice again for
// each group's default. Nothing is cached, so each call sees the programs and folders as they are
// at that moment.
constexpr EngineRow kEngines[] = {
    {Engine::Flite, "flite", "flite", "flite", true},
    {Engine::Festival, "festival", "text2wave", "festival", false},
    {Engine::EspeakNg, "espeak-ng", "espeak-ng", "espeak-ng", true},
};

// Clearest first within a language: the order of the words a recogniser got right on the
// shop sentences of bench/voices. espeak-ng, which it understood least, comes after these.
constexpr VoiceRow kVoices[] = {
    {"flite:rms", Engine::Flite, "en-us", "rms", "flite", "US English, male"},
    {"festival:us-slt-hts", Engine::Festival, "en-us", "us/cmu_us_slt_arctic_hts",
     "festvox-us-slt-hts", "US English, female"},
    {"flite:slt", Engine::Flite, "en-us", "slt", "flite", "US English, female"},
    {"flite:awb", Engine::Flite, "en-gb-scotland", "awb", "flite", "Scottish English, male"},
    {"flite:kal16", Engine::Flite, "en-us", "kal16", "flite", "US English, male"},
    {"festival:ca-ona-hts", Engine::Festival, "ca", "catalan/upc_ca_ona_hts", "festvox-ca-ona-hts",
     "Catalan, female"},
};

// Where festival's Debian voice packages put their voices.
constexpr char kFestivalVoices[] = "/usr/share/festival/voices/";

constexpr int kListTimeLimitSeconds = 5;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "en" matches "en-us" and "en-gb-scotland", but "e" matches neither, because a '-' must follow
// the part asked for. Only the asked side is lowered, so the tags in the table must be written in
// lower case.
bool LanguageMatches(const std::string& asked, const std::string& tag) {
  const std::string a = Lower(asked);
  return tag == a ||
         (tag.size() > a.size() && tag.compare(0, a.size(), a) == 0 && tag[a.size()] == '-');
}

std::string FirstSubtag(const std::string& tag) { return Lower(tag.substr(0, tag.find('-'))); }

std::string NamesOf(Engine engine) {
  std::string names;
  for (const VoiceRow& row : kVoices) {
    if (row.engine != engine) continue;
    names += (names.empty() ? "" : ", ") + std::string(row.id);
  }
  return names;
}

std::string InstallHint(const std::string& what, const char* package) {
  return what + "; install the Debian package \"" + package + "\"";
}

}  // namespace

std::span<const EngineRow> Engines() { return kEngines; }
std::span<const VoiceRow> VoiceTable() { return kVoices; }

// Falls back to the first row, so the reference is valid even for an engine without one.
const EngineRow& EngineOf(Engine engine) {
  for (const EngineRow& row : kEngines)
    if (row.engine == engine) return row;
  return kEngines[0];
}

std::string MissingProgramMessage(const EngineRow& engine) {
  std::string what = engine.name;
  // Only festival's program differs from its name, which gives "festival's text2wave was not
  // found".
  if (what != engine.program) what += std::string("'s ") + engine.program;
  return InstallHint(what + " was not found", engine.package);
}

bool VoiceInstalled(const VoiceRow& row) {
  if (!ProgramOnPath(EngineOf(row.engine).program)) return false;
  // Only a festival voice has a package apart from its program, so only there is a folder looked
  // for.
  if (row.engine != Engine::Festival) return true;  // built into the program
  struct stat st {};
  return ::stat((std::string(kFestivalVoices) + row.engineVoice).c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool VoiceNameForm(const std::string& voice) {
  if (voice.empty() || voice.size() > 64 || voice[0] == '-') return false;
  // Passes "flite:rms" and "en-us+f3"; refuses ":rms", "flite:", "a:b:c" and "flite:-x". The part
  // after the colon is given to the program by itself, so it may not start with '-' either.
  const size_t colon = voice.find(':');
  if (colon != std::string::npos &&
      (colon == 0 || colon + 1 == voice.size() || voice[colon + 1] == '-' ||
       voice.find(':', colon + 1) != std::string::npos))
    return false;
  for (const char c : voice)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '+' ||
          c == '/' || c == ':'))
      return false;
  return true;
}

// Fills out only on success and error only on failure, so both must be valid pointers.
bool ResolveVoice(const std::string& asked, ChosenVoice* out, std::string* error) {
  if (!VoiceNameForm(asked)) {
    *error = "\"" + asked + "\" is not a voice name";
    return false;
  }
  const size_t colon = asked.find(':');
  if (colon == std::string::npos) {  // a language, or a voice of espeak-ng's own ("en-us+f3")
    // Kept even when not installed, so that the message can name the package of the clearest voice
    // for the language.
    const VoiceRow* first = nullptr;
    // The first installed match wins: "en" takes flite:rms where flite is present, and "en-gb"
    // takes flite:awb through its tag "en-gb-scotland".
    for (const VoiceRow& row : kVoices) {
      if (!LanguageMatches(asked, row.language)) continue;
      if (first == nullptr) first = &row;
      if (VoiceInstalled(row)) {
        *out = {row.engine, row.id, row.engineVoice};
        return true;
      }
    }
    // The name goes to espeak-ng as asked, without a look at its listing. Success here means that
    // the program is present, not that it speaks the language.
    if (ProgramOnPath(EngineOf(Engine::EspeakNg).program)) {
      *out = {Engine::EspeakNg, "espeak-ng:" + asked, asked};
      return true;
    }
    *error = first != nullptr
                 ? InstallHint("no voice for \"" + asked + "\" is installed", first->package)
                 : MissingProgramMessage(EngineOf(Engine::EspeakNg));
    return false;
  }
  const std::string engineName = asked.substr(0, colon);
  const std::string voice = asked.substr(colon + 1);
  const EngineRow* engine = nullptr;
  for (const EngineRow& row : kEngines)
    if (engineName == row.name) engine = &row;
  if (engine == nullptr) {
    *error = "\"" + asked + "\": there is no speech program \"" + engineName +
             "\" (flite, festival, espeak-ng)";
    return false;
  }
  // espeak-ng has no rows in the voice table, so it must be settled before the search below, which
  // would find nothing for it.
  if (engine->engine == Engine::EspeakNg) {
    if (!ProgramOnPath(engine->program)) {
      *error = MissingProgramMessage(*engine);
      return false;
    }
    *out = {Engine::EspeakNg, asked, voice};
    return true;
  }
  for (const VoiceRow& row : kVoices) {
    if (asked != row.id) continue;
    // Tested before VoiceInstalled, which also fails without the program, so that the message
    // names the program's package and not the voice's.
    if (!ProgramOnPath(engine->program)) {
      *error = MissingProgramMessage(*engine);
      return false;
    }
    if (!VoiceInstalled(row)) {
      *error = InstallHint(asked + " is not installed", row.package);
      return false;
    }
    *out = {row.engine, row.id, row.engineVoice};
    return true;
  }
  *error = std::string(engine->name) + " has no voice \"" + voice +
           "\" (its voices: " + NamesOf(engine->engine) + ")";
  return false;
}

std::vector<std::string> ParseEspeakLanguages(const std::string& listing) {
  std::vector<std::string> languages;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // "Pty Language Age/Gender VoiceName File Other Languages": priority first, a number.
    std::istringstream words(line);
    std::string priority, language;
    if (!(words >> priority >> language)) continue;
    // Drops the heading line, whose first word "Pty" is no number.
    if (!std::all_of(priority.begin(), priority.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    // A name that ResolveVoice would refuse, or would take for an engine and a voice, is left out
    // of the list.
    if (!VoiceNameForm(language) || language.find(':') != std::string::npos) continue;
    if (std::find(languages.begin(), languages.end(), language) == languages.end())
      languages.push_back(language);
  }
  return languages;
}

std::string EspeakListing() {
  const EngineRow& espeak = EngineOf(Engine::EspeakNg);
  // Every failure from here on returns an empty text, which ParseEspeakLanguages turns into an
  // empty list.
  if (!ProgramOnPath(espeak.program)) return {};
  ScratchFolder scratch;
  std::string ignored;
  if (!scratch.Create(&ignored)) return {};
  SpeakerRun run;
  run.args = {espeak.program, "--voices"};
  run.env = SpeakerEnvironment(scratch.path() + "/run");
  run.timeLimitSeconds = kListTimeLimitSeconds;
  run.keepOutput = true;
  const SpeakerOutcome outcome = RunSpeakerProgram(run);
  return outcome.ok() ? outcome.output : std::string();
}

std::vector<LanguageVoices> InstalledVoices(const std::string& espeakListing) {
  // A sorted map, which is what puts the languages in order. "en-us" and "en-gb-scotland" share
  // the group "en".
  std::map<std::string, std::vector<std::string>> groups;
  for (const VoiceRow& row : kVoices)
    if (VoiceInstalled(row)) groups[FirstSubtag(row.language)].push_back(row.id);
  if (ProgramOnPath(EngineOf(Engine::EspeakNg).program))
    for (const std::string& language : ParseEspeakLanguages(espeakListing))
      groups[FirstSubtag(language)].push_back("espeak-ng:" + language);
  std::vector<LanguageVoices> out;
  for (auto& [language, voices] : groups) {
    // The default is what the language alone resolves to, so the list and a run agree.
    ChosenVoice chosen;
    std::string ignored;
    if (ResolveVoice(language, &chosen, &ignored)) {
      // Removing and then inserting puts the default first exactly once, even if it was not in the
      // group: with only "en-gb" listed and no table voice installed, "en" still resolves to
      // "espeak-ng:en".
      voices.erase(std::remove(voices.begin(), voices.end(), chosen.id), voices.end());
      voices.insert(voices.begin(), chosen.id);
    }
    out.push_back({language, std::move(voices)});
  }
  return out;
}

std::vector<const VoiceRow*> MissingVoices() {
  std::vector<const VoiceRow*> missing;
  for (const VoiceRow& row : kVoices)
    if (!VoiceInstalled(row)) missing.push_back(&row);
  return missing;
}

namespace {

// The length of the tag that starts at text[at] ('<'), or 0 when no tag starts there.
size_t TagLength(const std::string& text, size_t at) {
  // Counts both brackets, and bounds the search after a '<' that is never closed.
  constexpr size_t kLongestTag = 400;
  if (at + 1 >= text.size()) return 0;
  const unsigned char next = static_cast<unsigned char>(text[at + 1]);
  // In "5 < 6" a space follows the '<', so it stays text.
  if (!(std::isalpha(next) || next == '/' || next == '!' || next == '?')) return 0;
  for (size_t i = at + 1; i < text.size() && i - at < kLongestTag; ++i) {
    // A second '<' before any '>' means the first one opened no tag; the caller tries the second
    // in its turn.
    if (text[i] == '<') return 0;
    if (text[i] == '>') return i - at + 1;
  }
  return 0;
}

}  // namespace

std::string FirstMarkupTag(const std::string& text) {
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    if (const size_t n = TagLength(text, at)) return text.substr(at, n);
  return {};
}

std::string WithoutMarkup(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      if (const size_t n = TagLength(text, i)) {
        // A tag counts as a space, so "Hello<break/>there" becomes "Hello there" and the words do
        // not run together.
        if (!out.empty() && out.back() != ' ') out += ' ';
        // One less than the tag's length, because the loop steps once more.
        i += n - 1;
        continue;
      }
    }
    // Runs of spaces shrink to one, also around a removed tag: "Hi <break/> all" gives "Hi all".
    // Tabs and line breaks are kept.
    if (text[i] == ' ' && !out.empty() && out.back() == ' ') continue;
    out += text[i];
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace audio
