// SPDX-License-Identifier: MIT
#pragma once
// The voices an announcement may take: the speech programs Debian ships, each run as a program
// of its own, and a voice named "engine:voice" (flite:rms) or by its language (en, de). A
// language takes its clearest installed voice, in the order of the table in Voices.cpp.
#include <span>
#include <string>
#include <vector>

namespace audio {

enum class Engine { Flite, Festival, EspeakNg };

struct EngineRow {
  Engine engine;
  const char* name;     // the part before ':' in a voice name
  const char* program;  // looked up on PATH
  const char* package;  // the Debian package of the program
  bool markup;          // takes <speak>, <break/>...
};

// A voice of the table: the languages espeak-ng speaks are asked of espeak-ng instead.
struct VoiceRow {
  const char* id;  // "flite:rms"
  Engine engine;
  const char* language;     // a language tag, "en-us"
  const char* engineVoice;  // what the program is given
  const char* package;      // the Debian package that carries the voice
  const char* about;
};

std::span<const EngineRow> Engines();
std::span<const VoiceRow> VoiceTable();
const EngineRow& EngineOf(Engine engine);
// "flite was not found; install the Debian package \"flite\"", festival's naming text2wave.
std::string MissingProgramMessage(const EngineRow& engine);

// A voice resolved for one run: the engine and what its program is given.
struct ChosenVoice {
  Engine engine = Engine::EspeakNg;
  std::string id;           // "flite:rms", "espeak-ng:de"
  std::string engineVoice;  // "rms", "de"
};

// Whether the voice is there to run now: its program on PATH and, for festival, its voice
// files where festival looks for them.
bool VoiceInstalled(const VoiceRow& row);

// Resolves a --voice value. False with a message that names the Debian package to install
// when the voice asked for, or every voice of the language, is missing.
bool ResolveVoice(const std::string& asked, ChosenVoice* out, std::string* error);

// The form of a voice name alone (letters, digits, '-', '_', '+', '/', one ':' after an
// engine name; nothing that a program could read as an option).
bool VoiceNameForm(const std::string& voice);

// The voices installed here, grouped by language (the tag's first part, "en"), languages in
// order; in each group the default first. espeakListing is `espeak-ng --voices` output.
struct LanguageVoices {
  std::string language;
  std::vector<std::string> voices;  // ids
};
std::vector<LanguageVoices> InstalledVoices(const std::string& espeakListing);
// The language column of `espeak-ng --voices` output, each once, in the order listed.
std::vector<std::string> ParseEspeakLanguages(const std::string& listing);
// Asks espeak-ng for its list (empty when it is not installed or does not answer in time).
std::string EspeakListing();
// The table's voices that are not installed here, with their packages.
std::vector<const VoiceRow*> MissingVoices();

// The first tag of SSML-like markup in the text ("<break/>"), or empty when there is none; a
// '<' that opens no tag ("5 < 6") is text.
std::string FirstMarkupTag(const std::string& text);
// The text without its tags, for a title.
std::string WithoutMarkup(const std::string& text);

}  // namespace audio
