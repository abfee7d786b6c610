// SPDX-License-Identifier: MIT
// sonvelle-cli announce: text spoken by espeak-ng, prepared once, uploaded as one shared body
// into a slot of every camera, then played on all of them together.
#include <cstdio>

#include "cli/commands/Commands.h"
#include "cli/options/AnnounceOptions.h"
#include "cli/options/SoundHelp.h"
#include "cli/reports/Messages.h"
#include "cli/running/AnnounceRun.h"

namespace {

constexpr CliCommand kAnnounce = CliCommand::Announce;

constexpr const char* kExamples[] = {
    "sonvelle-cli announce --chime --slot 5 --cameras shop.txt -- \"The shop closes in ten "
    "minutes\""};

int RunAnnounce(int argc, char** argv) {
  AnnounceOptions a;
  QString error;
  if (!ParseAnnounceOptions(argc, argv, &a, &error)) return UsageError(kAnnounce, error);
  if (a.help) {
    PrintAnnounceUsage(stdout);
    return kExitOk;
  }
  for (const QString& note : a.music.proxy.notes) SayToUser(kAnnounce, note);
  if (!a.output.isEmpty()) return MakeAnnouncement(a, a.output, true);
  return AnnounceOnCameras(a);
}

}  // namespace

constinit const CommandDescriptor kAnnounceCommand = {
    CliCommand::Announce,
    "announce",
    "speak a text, upload it into a slot and play it everywhere",
    "announce TEXT [--voice LANG] [--chime] [--repeat N] [--slot K]\n"
    "                             [--loudness LUFS] [--rate HZ] CAMERAS...\n"
    "announce TEXT [options] --output FILE\n"
    "announce [options] CAMERAS... -- TEXT",
    {},
    kExamples,
    true,
    PrintAnnounceUsage,
    RunAnnounce,
};
