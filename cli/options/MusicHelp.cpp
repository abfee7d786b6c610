// SPDX-License-Identifier: MIT
// The help texts of the music commands: what each command does, its options, and what its
// exit status means. Numbers come from where they are kept (time limit, size limit, tag rule).
#include <QStringList>

#include "cli/commands/Commands.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/OptionTable.h"
#include "fleet/FleetRequest.h"
#include "music/FileAdmission.h"

namespace {

// Puts together the help text of one music command and writes it to the stream given.
// PrintMusicUsage takes the synopsis and the option lists from the command's descriptor and the
// prose from its Usage entry, fills in the placeholders, adds the exit statuses and ends with the
// part from FleetUsage. The command's numeric value is the index into the Usage table, so the
// table and MusicCommand must keep the same order.
struct Usage {
  const char* description;
  const char* success;  // what exit status 0 means
  const char* failure;  // what exit status 1 means
};

// One entry per command, in the order upload, list, play, stop. PrintMusicUsage replaces
// {size-limit} and {older-firmware} itself and leaves other words in braces to FillNumbers. It
// does so in the description alone, so a placeholder in the two status texts would be printed as
// it stands.
constexpr Usage kUsages[] = {
    {"Uploads each FILE into music slot K (1-{slot-max}) of the camera, in the order given, "
     "stopping at\n"
     "the first failed upload; after each upload the camera's music list tells whether the\n"
     "slot can be played. Before anything is sent, every file is checked: a file over\n"
     "{size-limit} bytes is refused, and with --model and --firmware, older firmware also needs\n"
     "an ID3 tag at the start of the file. Older firmware is {older-firmware};\n"
     "the firmware text is read as a decimal number from its start ('1.02b' is 1.02, a text\n"
     "that starts with no number counts as 0). --force skips both checks.\n"
     "Every file is also looked into: for MPEG audio a line on standard error names its\n"
     "version, layer, sample rate, bitrate and duration; a file with no MPEG audio in it gets\n"
     "a warning there and is uploaded all the same (the camera decides). Standard output\n"
     "carries only the upload's results.\n"
     "The camera's music requests carry no credentials, so none are asked for.",
     "every file was uploaded and the camera's music list was read after each",
     "a file was refused by the checks, or an upload or a music list request failed (the\n"
     "camera refused it or could not be reached)"},
    {"Prints the camera's music list as the camera sends it, one line per line.",
     "the list was printed", "the camera refused the request or could not be reached"},
    {"Plays the music of slot K (1-{slot-max}) on the camera.",
     "the camera took the request to play",
     "the camera refused the request or could not be reached"},
    {"Stops playing.", "the camera took the request to stop",
     "the camera refused the request or could not be reached"},
};

// Entry 0 is for upload, whose operands after -- are K FILE pairs; entry 1 is shared by the other
// three commands.
constexpr const char* kOptionsEnd[] = {
    // upload
    "An option's value may also follow an equals sign (--camera=HOST, --slot=3 FILE,\n"
    "--time-limit=5). After a lone -- nothing more is read as an option: the arguments\n"
    "left are K FILE pairs, each as if it followed --slot, so a FILE may begin with '-'\n"
    "(a FILE right after --slot K is always taken as it is written, too).",
    // list, play, stop
    "An option's value may also follow an equals sign (--camera=HOST, --time-limit=5).\n"
    "After a lone -- nothing more is read as an option; this command takes no other\n"
    "arguments.",
};

// Built from the rows of Id3Rows, so that the help follows a change in that table. Each row gives
// "MODEL up to VERSION", and commas join them.
QString OlderFirmwareText() {
  QStringList rows;
  for (const Id3Row& row : Id3Rows())
    rows.append(QStringLiteral("%1 up to %2")
                    .arg(QLatin1String(row.model), QString::number(row.firmwareAtMost)));
  return rows.join(QStringLiteral(", "));
}

// Shifts the lines after the first by the given number of spaces. The status texts start after two
// spaces, one digit and two more spaces, so a shift of 5 lines their later lines up with the
// first.
QString Indented(const char* text, int by) {
  return QString::fromUtf8(text).replace(u'\n', QLatin1Char('\n') + QString(by, u' '));
}

// The part on many cameras at once: what the fleet options do and how the rows come out.
QString FleetUsage(MusicCommand command) {
  QString text = QStringLiteral("\nMany cameras at once:\n") +
                 OptionHelp(MusicDescriptor(command), HelpSection::Fleet, 22, 24);
  // The stall limit is kept in milliseconds and shown in whole seconds; the division drops a
  // remainder, so 2500 would be shown as 2.
  text += QStringLiteral(
              "Each camera gets requests of its own; one that fails or hangs holds up no other:\n"
              "it fails at --time-limit per request or, one of several and unless --time-limit\n"
              "is given, once it has made no progress (no bytes sent, no answer) for %1 s. A\n"
              "line per camera as it ends (on a terminal: a live line per camera in flight and\n"
              "a total line); standard error names every camera that failed and why. Exit\n"
              "status 0 when every camera succeeded, 1 when any failed.\n")
              .arg(kDefaultStallMs / 1000);
  // Upload and play each close with a sentence of their own; list and stop end with the general
  // text.
  if (command == MusicCommand::Upload)
    text += QStringLiteral("Each file's upload body is read once and sent to every camera.\n");
  if (command == MusicCommand::Play)
    text += QStringLiteral(
        "Every camera's request is made ready first and all are let go together; standard\n"
        "error gives the spread between the first and the last answer.\n");
  return text;
}

}  // namespace

void PrintMusicUsage(MusicCommand command, FILE* out) {
  const bool upload = command == MusicCommand::Upload;
  const CommandDescriptor& cli = MusicDescriptor(command);
  const Usage& usage = kUsages[static_cast<int>(command)];
  QString text = UsageLines(cli) + u'\n';
  // FillNumbers runs first and the firmware list goes in last, so nothing in that list is read as
  // a placeholder again.
  text += FillNumbers(QString::fromUtf8(usage.description), cli)
              .replace(QLatin1String("{size-limit}"), QString::number(kMusicSizeLimit))
              .replace(QLatin1String("{older-firmware}"), OlderFirmwareText());
  text += QStringLiteral("\n\noptions:\n") + OptionHelp(cli, HelpSection::Options, 0, 6);
  text += QStringLiteral("\n%1\n\n").arg(QLatin1String(kOptionsEnd[upload ? 0 : 1]));
  // The three texts are passed in a single arg call, which fills them in one pass, so a percent
  // sign in one cannot catch the next. The addition to status 2 is empty except for upload, which
  // reads files.
  text += QStringLiteral(
              "exit status:\n  0  %1\n  1  %2\n  2  a usage error%3\n"
              "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM (the request was "
              "abandoned)\n")
              .arg(Indented(usage.success, 5), Indented(usage.failure, 5),
                   upload ? QStringLiteral(", or a FILE that cannot be read") : QString());
  text += FleetUsage(command);
  // The text is converted to the locale's encoding for the terminal. The temporary byte array
  // lives until fputs returns, and the stream stays open for the caller.
  std::fputs(text.toLocal8Bit().constData(), out);
}
