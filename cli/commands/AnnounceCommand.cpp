// SPDX-License-Identifier: MIT
// sonvelle-cli announce: text spoken by a voice installed here, prepared once, uploaded as one
// shared body into a slot of every camera, then played on all of them together.
#include <cstdio>
#include <string>

#include "audio/Voices.h"

#include "cli/commands/Commands.h"
#include "cli/options/AnnounceOptions.h"
#include "cli/options/SharedOptions.h"
#include "cli/options/SoundHelp.h"
#include "cli/reports/Messages.h"
#include "cli/running/AnnounceRun.h"

namespace {

// Turns the announce options into one of three jobs: list the voices, write the announcement to a
// file, or put it on cameras. RunAnnounce takes the first of these the options ask for and returns
// its exit status. The rest is constant data: option rows, help words and examples, tied together
// by the descriptor at the end, which also names RunAnnounce as the function to run. The functions
// refer back to that descriptor whenever they speak to the user or report a usage error.
constexpr const char* kExamples[] = {
    "sonvelle-cli announce --chime --slot 5 --cameras shop.txt -- \"The shop closes in ten "
    "minutes\""};

// One line per language, its default first; then the table's voices that are not installed,
// each with the package that brings it.
int ListVoices() {
  const std::vector<audio::LanguageVoices> groups = audio::InstalledVoices(audio::EspeakListing());
  std::string text;
  for (const audio::LanguageVoices& group : groups) {
    text += group.language + ":";
    // The order within a group carries meaning: index 0 is the default. Two voices a and b of en
    // print as "en: a (default), b".
    for (size_t i = 0; i < group.voices.size(); ++i)
      text += (i == 0 ? " " : ", ") + group.voices[i] + (i == 0 ? " (default)" : "");
    text += '\n';
  }
  for (const audio::VoiceRow* row : audio::MissingVoices())
    text += std::string("not installed: ") + row->id + " (" + row->about + "; Debian package " +
            row->package + ")\n";
  // The list goes to standard output and the notice below to standard error, so a program that
  // reads the list does not get the notice mixed in.
  std::fputs(text.c_str(), stdout);
  if (groups.empty())
    SayToUser(kAnnounceCommand,
              QStringLiteral("no voice is installed; install the Debian package \"%1\"")
                  .arg(QString::fromUtf8(audio::VoiceTable()[0].package)));
  // Having no voice installed is a valid answer to --voices, so the status is 0 in that case too.
  return kExitOk;
}

int RunAnnounce(int argc, char** argv) {
  AnnounceOptions a;
  QString error;
  if (!ParseAnnounceOptions(argc, argv, &a, &error)) return UsageError(kAnnounceCommand, error);
  if (a.help) {
    PrintAnnounceUsage(stdout);
    return kExitOk;
  }
  if (a.listVoices) return ListVoices();
  for (const QString& note : a.music.proxy.notes) SayToUser(kAnnounceCommand, note);
  // A named output file ends the run here: AnnounceOnCameras is not reached, and so no camera is
  // asked.
  if (!a.output.isEmpty()) return MakeAnnouncement(a, a.output, true);
  return AnnounceOnCameras(a);
}

using S = HelpSection;
using R = OptionRow;

// The words in braces are placeholders that the help replaces, so a changed limit does not need
// new wording here.
constexpr OptionRow kAnnounceSlotOption[] = {
    {OptionId::Slot, "--slot", nullptr, "K", S::Options,
     "the music slot the announcement goes into and is played from, 1-{slot-max}\n"
     "(default {slot-max}, so that a schedule without --slot still has one)",
     R::kOption},
};
constexpr OptionRow kSpeechOptions[] = {
    {OptionId::Voice, "--voice", nullptr, "VOICE", S::Options,
     "ENGINE:VOICE (flite:rms, festival:us-slt-hts, espeak-ng:de) or a language (en, de),\n"
     "which takes its clearest installed voice (default {voice-default})",
     R::kOption},
    {kVoicesOption, "--voices", nullptr, nullptr, S::Options,
     "list the voices installed here by language, each language's default first", R::kOption},
    {OptionId::Chime, "--chime", nullptr, nullptr, S::Options,
     "a short two-tone chime before each saying", R::kOption},
    {OptionId::Repeat, "--repeat", nullptr, "N", S::Options,
     "say it N times, 1-{repeat-max} (default 1)", R::kOption},
    {OptionId::Output, "--output", "-o", "FILE", S::Options,
     "only write the announcement's MP3 to FILE; no camera is asked", R::kAliasShown},
};
constexpr OptionRow kTurnOptions[] = {
    {kNoResumeOption, "--no-resume", nullptr, nullptr, S::Options,
     "leave the cameras quiet afterwards; by default a slot that Sonvelle started and\n"
     "that still plays is started again once the announcement has ended",
     R::kOption},
    {kUrgentOption, "--urgent", nullptr, nullptr, S::Options,
     "cut in on another announcement to the same cameras instead of waiting for it", R::kOption},
    {kLockWaitOption, "--lock-wait", nullptr, "S", S::Options,
     "wait at most S seconds for another announcement to the same cameras to end,\n"
     "0-{lock-wait-max} (default {lock-wait-default})",
     R::kOption},
};

// The rows in these arrays count only through this list; a new array of rows has no effect until
// it is added here.
constexpr OptionGroup kOptions[] = {kCameraOption,        kAnnounceSlotOption, kConnectionOptions,
                                    kHelpOptionWithAlias, kFleetOptions,       kSpeechOptions,
                                    kTurnOptions,         kLoudnessOption,     kRateOption};

// Its upload goes --jobs at a time; its play lets every camera go at once.
// The lock wait's numbers, as its constants have them.
static_assert(kMaxLockWaitSeconds == 3600 && kAnnounceLockWaitMs == 120000);
// The lock wait's default is kept in milliseconds but shown in seconds: 120000 becomes 120. The
// first replacement still holds {jobs-default} itself, so this entry only adds words to it, and
// the number has to come from another expansion.
constexpr HelpWord kWords[] = {{"{jobs-default}", "{jobs-default}; play: all"},
                               {"{lock-wait-max}", "3600"},
                               {"{lock-wait-default}", "120"}};

}  // namespace

// Being const, this would be private to the file without its earlier declaration in a header,
// which is also what lets the functions above name it. constinit has it filled in at compile time,
// so it can be used before any run-time initialisation.
constinit const CommandDescriptor kAnnounceCommand = {
    "announce",
    "speak a text, upload it into a slot and play it everywhere",
    "announce TEXT [--voice VOICE] [--chime] [--repeat N] [--slot K]\n"
    "                             [--loudness LUFS] [--rate HZ] CAMERAS...\n"
    "announce TEXT [options] --output FILE\n"
    "announce [options] CAMERAS... -- TEXT\n"
    "announce --voices",
    kOptions,
    {},
    kExamples,
    true,
    PrintAnnounceUsage,
    RunAnnounce,
    false,
    kWords,
};
