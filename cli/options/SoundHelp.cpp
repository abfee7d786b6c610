// SPDX-License-Identifier: MIT
#include "cli/options/SoundHelp.h"

#include <QString>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"

namespace {

// Builds and writes the help of two sound commands. Print joins the usage lines, a head text, the
// option rows and an exit-status text into one string and writes it to the stream the caller
// chose. The option rows come from the command's descriptor, so an option added there needs no
// edit in these texts. Names in braces, such as {peak} or {text-max}, are placeholders: both texts
// pass through FillNumbers with the same descriptor before they are written. The announce help
// adds one more section, for its fleet options, after Print has finished.
constexpr const char* kPrepareText =
    "Makes any sound file that libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, ...)\n"
    "into a camera-ready MP3: MPEG-1 Layer III at a constant bitrate with an ID3v2 tag first,\n"
    "mono unless --stereo, its loudness set to a target and its true peak held at or under\n"
    "{peak} dBTP, at the highest bitrate up to 128 kbit/s whose file fits a slot ({size-limit}\n"
    "bytes). A camera-ready MP3 is copied as it is when it already measures within 1 LU of\n"
    "the target and under the peak ceiling (or with --as-is); otherwise it is levelled like\n"
    "any other sound. The target is met, or the notes say by how much it was missed. Results\n"
    "are kept in a per-user cache ($XDG_CACHE_HOME/sonvelle/prepared), so preparing the same\n"
    "sound again is a copy. Prints what it found and what it made; on a terminal a progress\n"
    "bar runs on standard error. Ctrl-C stops it and leaves no OUT.\n\n"
    "options:\n";

// The last three codes are 128 plus the signal's number: SIGHUP 1 gives 129, SIGINT 2 gives 130
// and SIGTERM 15 gives 143.
constexpr const char* kPrepareEnd =
    "\nexit status:\n"
    "  0  OUT was written\n"
    "  1  IN could not be prepared (the message names it and what was found)\n"
    "  2  a usage error\n"
    "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM (nothing was written)\n";

// Ends with the "options:" heading because Print puts the option rows straight after it; text
// added below that heading would land between it and its rows.
constexpr const char* kAnnounceText =
    "Speaks TEXT (up to {text-max} bytes of UTF-8) with a voice installed here (flite,\n"
    "festival or espeak-ng, each run as a program of its own; --voices lists them),\n"
    "prepares it as 'sonvelle-cli prepare' does (its cache included), uploads that one file\n"
    "into slot K of every camera and then plays slot K on all of them together. Several\n"
    "words of TEXT are joined with spaces. Markup such as <speak> and <break/> is read as\n"
    "markup by the flite and espeak-ng voices and refused by festival's. CAMERAS are given\n"
    "as the music commands take them (--camera, --cameras, --all). Only cameras that took\n"
    "the upload are asked to play. Standard output has a line (or with --json a JSON object)\n"
    "per camera for the upload and then for the play; standard error sums each up and gives\n"
    "the spread between the first and the last start. It waits for another announcement\n"
    "to the same cameras to end, whichever program made it (--urgent cuts in), and once\n"
    "its own has ended starts again the slot that Sonvelle had started and that was still\n"
    "playing (--no-resume leaves the cameras quiet).\n\n"
    "options:\n";

constexpr const char* kAnnounceEnd =
    "\nexit status:\n"
    "  0  every camera took the announcement and started playing it (or FILE was written)\n"
    "  1  the voice or the preparation failed, or a camera failed to take or play it\n"
    "  2  a usage error\n"
    "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM\n";

void Print(const char* head, const CommandDescriptor& command, const char* end, FILE* out) {
  // The texts are read as UTF-8 and turned into the locale's encoding only when written, so the
  // joining is done in QString throughout.
  const QString text = UsageLines(command) + u'\n' + FillNumbers(QString::fromUtf8(head), command) +
                       OptionHelp(command, HelpSection::Options, 0, 6) +
                       FillNumbers(QString::fromUtf8(end), command);
  // Written with fputs and not as a format string, so a percent sign in a help text is printed as
  // it stands.
  std::fputs(text.toLocal8Bit().constData(), out);
}

}  // namespace

void PrintPrepareUsage(FILE* out) { Print(kPrepareText, kPrepareCommand, kPrepareEnd, out); }

void PrintAnnounceUsage(FILE* out) {
  // Print asks OptionHelp for the Options section only, so the rows of the Fleet section have to
  // be fetched here or the help would not show them.
  QString fleet = QStringLiteral("\nMany cameras at once:\n") +
                  OptionHelp(kAnnounceCommand, HelpSection::Fleet, 22, 24);
  Print(kAnnounceText, kAnnounceCommand, kAnnounceEnd, out);
  std::fputs(fleet.toLocal8Bit().constData(), out);
}
