// SPDX-License-Identifier: MIT
// sonvelle-cli identify: each camera says its name in turn, so that a technician walking the
// floor knows which speaker is which; the slot it used is given back afterwards.
#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/options/SoundOptions.h"
#include "cli/reports/Messages.h"
#include "cli/running/IdentifyRun.h"

// Parses the identify command line and hands the result to IdentifyCameras, which does the
// speaking. ParseIdentify runs play's option parser up to twice: over the command line, with
// callbacks for this command's own options and operands, and then over the operands rewritten as
// --camera options. The descriptor is declared ahead of its definition because the help and the
// parser read it, while it in turn points at PrintHelp and RunIdentify.
extern const CommandDescriptor kIdentifyCommand;

namespace {

constexpr OptionId kGapOption = OwnOptionId(1);

void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "Speaks \"This is camera NAME\" on each camera in turn, NAME as the inventory knows\n"
      "it (else its address), with a gap between them, so that whoever walks the floor\n"
      "knows which speaker is which. Each is an announcement of its own: it waits for\n"
      "another on that camera, and starts again what Sonvelle had playing there. The slot\n"
      "it used is then given back the sound Sonvelle put there before, from the copy it\n"
      "keeps of each upload; when there is none it says so.\n\n"
      "  REF   name:N, mac:M or HOST[:PORT], as the music commands take cameras\n\n"
      "options:\n%s\n"
      "exit status: 0 every camera said its name, 1 one did not or its slot could not be\n"
      "given back, 2 usage error, 128 + the signal that stopped it\n",
      UsageLines(kIdentifyCommand).toLocal8Bit().constData(),
      OptionHelp(kIdentifyCommand, HelpSection::Options, 22, 24).toLocal8Bit().constData());
}

// Gathers everything in a local copy, so *out is written only when the whole command line is
// accepted. With help asked for it returns true but leaves *out as it was, so the caller must look
// at *help first.
bool ParseIdentify(int argc, char** argv, IdentifyOptions* out, bool* help, QString* error) {
  IdentifyOptions o;
  QStringList refs;
  OwnOptions own{
      kIdentifyCommand,
      [&](OptionId id, const QString& value, QString* why) {
        if (id == OptionId::Voice) return ParseVoice(value, &o.announce.speech.voice, why);
        if (id != kGapOption) return true;  // the table gives identify no other
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        // The range is tested in negated form so that NaN, which fails every comparison, is
        // refused as well.
        if (!ok || value.startsWith(u'+') || !(seconds >= 0 && seconds <= kMaxIdentifyGapSeconds)) {
          *why = QStringLiteral("--gap takes seconds from 0 to %1").arg(kMaxIdentifyGapSeconds);
          return false;
        }
        // Adding 0.5 rounds to the nearest millisecond, since int() cuts: 1.2346 s gives 1234.6 +
        // 0.5 = 1235.1, so 1235.
        o.gapMs = int(seconds * 1000 + 0.5);
        return true;
      },
      [&](const QString& operand, QString*) {
        refs.append(operand);
        return true;
      }};
  if (!ParseMusicOptions(MusicCommand::Play, argc, argv, &o.announce.music, error, &own))
    return false;
  // Leaves before the camera check below, so --help works without naming a camera.
  if (o.announce.music.help) {
    *help = true;
    return true;
  }
  // The operands are cameras as --camera takes them.
  if (!refs.isEmpty()) {
    std::vector<QByteArray> words{"identify", "--slot", "1"};  // play's own check wants one
    for (const QString& ref : refs) {
      words.push_back("--camera");
      words.push_back(ref.toUtf8());
    }
    // These pointers refer to the bytes that words owns, so words must stay alive and unchanged
    // until the parse is over.
    std::vector<char*> args;
    for (QByteArray& word : words) args.push_back(word.data());
    MusicOptions named;
    if (!ParseMusicOptions(MusicCommand::Play, int(args.size()), args.data(), &named, error))
      return false;
    // Adds to the cameras that the first parse found instead of replacing them. Nothing else is
    // taken from the second parse, so its made-up slot 1 goes no further.
    o.announce.music.cameras += named.cameras;
    o.announce.music.cameraReferences += named.cameraReferences;
  }
  if (o.announce.music.cameras.isEmpty() && o.announce.music.cameraReferences.isEmpty() &&
      o.announce.music.cameraFiles.isEmpty() && !o.announce.music.allCameras) {
    *error = QStringLiteral("name the cameras: REF... (name:N, mac:M or HOST[:PORT])");
    return false;
  }
  // A slot still at 0 after the first parse means that none was chosen.
  if (o.announce.music.playSlot == 0) o.announce.music.playSlot = kDefaultAnnounceSlot;
  *out = o;
  return true;
}

int RunIdentify(int argc, char** argv) {
  IdentifyOptions o;
  bool help = false;
  QString error;
  if (!ParseIdentify(argc, argv, &o, &help, &error)) return UsageError(kIdentifyCommand, error);
  if (help) {
    PrintHelp(stdout);
    return kExitOk;
  }
  for (const QString& note : o.announce.music.proxy.notes) SayToUser(kIdentifyCommand, note);
  return IdentifyCameras(o);
}

using S = HelpSection;
using R = OptionRow;

constexpr OptionRow kOwnOptions[] = {
    {OptionId::Slot, "--slot", nullptr, "K", S::Options,
     "the slot each name is said from, 1-{slot-max} (default {slot-max})", R::kOption},
    {kGapOption, "--gap", nullptr, "S", S::Options,
     "seconds between one camera's name and the next, 0-60 (default 2)", R::kOption},
    {OptionId::Voice, "--voice", nullptr, "VOICE", S::Options,
     "the voice, ENGINE:VOICE or a language, as announce takes it", R::kOption},
};
// The help rows above spell out 0-60 and 2 as plain text; this stops the build when a constant
// changes and the text does not.
static_assert(kMaxIdentifyGapSeconds == 60 && kDefaultIdentifyGapMs == 2000);

constexpr OptionGroup kOptions[] = {kOwnOptions, kConnectionOptions, kHelpOptionWithAlias};

constexpr const char* kExamples[] = {"sonvelle-cli identify name:Lobby-1 mac:00:11:22:33:44:55"};

}  // namespace

// The earlier extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be visible in this file alone.
constinit const CommandDescriptor kIdentifyCommand = {
    "identify",
    "each camera says its name in turn, to tell the speakers apart",
    "identify REF... [--slot K] [--gap S] [--voice VOICE]",
    kOptions,
    {},
    kExamples,
    true,
    PrintHelp,
    RunIdentify,
};
