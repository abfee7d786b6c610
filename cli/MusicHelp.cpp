// SPDX-License-Identifier: MIT
// The help texts of the music commands: what each command does, its options, and what its
// exit status means. Numbers come from where they are kept (time limit, size limit, tag rule).
#include <QStringList>

#include "cli/FleetOptions.h"
#include "cli/MusicOptions.h"
#include "music/FileAdmission.h"

namespace {

// Builds a command's help from two tables, one of texts per command and one of options marked with
// the commands that take them. PrintMusicUsage picks the command's row, fills the numbers and
// firmware rows into its placeholders, adds the matching options and the exit statuses, and writes
// it all in one go. The fleet options' help is then written to the same stream by PrintFleetUsage.
struct Usage {
  const char* synopsis;
  // May hold %1 for the size limit and %2 for the older firmware; both are filled in when printed.
  const char* description;
  const char* success;  // what exit status 0 means
  const char* failure;  // what exit status 1 means
};

// Indexed by the command's number, so the rows must stay in the order of MusicCommand: upload,
// list, play, stop. A row out of place would print another command's help.
constexpr Usage kUsages[] = {
    {"upload --camera HOST[:PORT] --slot K FILE [--slot K FILE]... [--model M --firmware F] "
     "[--force] [--time-limit S] [--proxy HOST[:PORT]|env [--proxy-bypass LIST] "
     "[--bypass-local]]",
     "Uploads each FILE into music slot K (1-5) of the camera, in the order given, stopping at\n"
     "the first failed upload; after each upload the camera's music list tells whether the\n"
     "slot can be played. Before anything is sent, every file is checked: a file over\n"
     "%1 bytes is refused, and with --model and --firmware, older firmware also needs\n"
     "an ID3 tag at the start of the file. Older firmware is %2;\n"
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
    {"list --camera HOST[:PORT] [--time-limit S] [--proxy HOST[:PORT]|env [--proxy-bypass LIST] "
     "[--bypass-local]]",
     "Prints the camera's music list as the camera sends it, one line per line.",
     "the list was printed", "the camera refused the request or could not be reached"},
    {"play --camera HOST[:PORT] --slot K [--time-limit S] [--proxy HOST[:PORT]|env "
     "[--proxy-bypass LIST] [--bypass-local]]",
     "Plays the music of slot K (1-5) on the camera.", "the camera took the request to play",
     "the camera refused the request or could not be reached"},
    {"stop --camera HOST[:PORT] [--time-limit S] [--proxy HOST[:PORT]|env [--proxy-bypass LIST] "
     "[--bypass-local]]",
     "Stops playing.", "the camera took the request to stop",
     "the camera refused the request or could not be reached"},
};

struct OptionHelp {
  const char* words;
  // Continuation lines start right after a line feed with no spaces, because the printer adds the
  // indentation. %1 becomes the default time limit in seconds.
  const char* text;
  uint32_t commands;  // bit per MusicCommand
};

// One bit for each command, so a single number can hold a set of them: upload, number 0, gives 1
// and play, number 2, gives 4.
constexpr uint32_t Bit(MusicCommand c) { return 1u << static_cast<int>(c); }
constexpr uint32_t kUpload = Bit(MusicCommand::Upload);
constexpr uint32_t kAll =
    kUpload | Bit(MusicCommand::List) | Bit(MusicCommand::Play) | Bit(MusicCommand::Stop);

// Printed in this order. The slot option has two rows, as upload wants a file after the number and
// play does not. What the parser accepts is set by a separate table in MusicOptions.cpp, so a
// change to an option has to be made in both.
constexpr OptionHelp kOptionHelp[] = {
    {"--camera HOST[:PORT]", "the camera: an IPv4 address or a host name; the port defaults to 80",
     kAll},
    {"--slot K FILE", "put FILE into music slot K (1-5); repeatable, each slot once", kUpload},
    {"--slot K", "the music slot to play, from 1 to 5", Bit(MusicCommand::Play)},
    {"--model M, --firmware F", "the camera's model and firmware, for the tag check", kUpload},
    {"--force", "upload files that the checks would refuse", kUpload},
    {"--time-limit S",
     "give up a request after S seconds, from 1 to 86400 (default %1); the limit\n"
     "covers the whole request, the answer's body included",
     kAll},
    {"--proxy HOST[:PORT]",
     "send the requests through this HTTP proxy (port 8080 when none is given);\n"
     "a proxy with credentials (USER:PASSWORD@HOST) is refused",
     kAll},
    {"--proxy env",
     "use the proxy named by http_proxy (or HTTP_PROXY), and connect directly to the\n"
     "hosts of no_proxy (or NO_PROXY): names, domains (.example.org), addresses and\n"
     "ranges of /8, /16, /24 or /32. The environment is read only when asked this way",
     kAll},
    {"--proxy-bypass LIST",
     "connect directly, not through the proxy, to a camera whose host matches a pattern\n"
     "of LIST: patterns separated by ';', '*' standing for any text (10.*;cam.local);\n"
     "repeatable. Names are compared as written, not resolved",
     kAll},
    {"--bypass-local",
     "connect directly to a camera whose IPv4 address lies in the subnet of one of this\n"
     "machine's network interfaces, loopback included (a host name never does: name the\n"
     "camera by address, or put its name in --proxy-bypass)",
     kAll},
    {"--help, -h", "this text", kAll},
};

// Entry 0 is for upload and entry 1 for the other three commands. Neighbouring literals join into
// one string, so the comma between the entries is what keeps them two.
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

// Made from the same rows that Id3Rows gives, so the help follows a change to them. A row with
// model X and limit 1.5 reads "X up to 1.5", and rows are joined by commas.
QString OlderFirmwareText() {
  QStringList rows;
  for (const Id3Row& row : Id3Rows())
    rows.append(QStringLiteral("%1 up to %2")
                    .arg(QLatin1String(row.model), QString::number(row.firmwareAtMost)));
  return rows.join(QStringLiteral(", "));
}

// Indents the lines after the first; the first is placed by the caller's own format. With by at 6,
// "a\nb" becomes "a", a line feed, six spaces and "b".
QString Indented(const char* text, int by) {
  return QString::fromUtf8(text).replace(u'\n', QLatin1Char('\n') + QString(by, u' '));
}

}  // namespace

void PrintMusicUsage(MusicCommand command, FILE* out) {
  const bool upload = command == MusicCommand::Upload;
  const Usage& usage = kUsages[static_cast<int>(command)];
  QString text = QStringLiteral("usage: sonvelle-cli %1\n\n").arg(QLatin1String(usage.synopsis));
  // Uses replace and not arg because the other commands' descriptions have no placeholders:
  // replace leaves such a text as it is, while arg would log a warning about a missing marker.
  text += QString::fromUtf8(usage.description)
              .replace(QLatin1String("%1"), QString::number(kMusicSizeLimit))
              .replace(QLatin1String("%2"), OlderFirmwareText());
  text += QStringLiteral("\n\noptions:\n");
  for (const OptionHelp& option : kOptionHelp) {
    // Skips options this command does not take. For upload the row of "--slot K" carries only
    // play's bit, so just "--slot K FILE" is shown.
    if (!(option.commands & Bit(command))) continue;
    // The six spaces match the indent before %2, lining up continuation lines with the first. Both
    // texts go in through one arg call, so a percent sign in one is not taken for a marker. The
    // limit is kept in milliseconds, hence the division.
    text += QStringLiteral("  %1\n      %2\n")
                .arg(QLatin1String(option.words),
                     Indented(option.text, 6)
                         .replace(QLatin1String("%1"), QString::number(kDefaultTimeoutMs / 1000)));
  }
  text += QStringLiteral("\n%1\n\n").arg(QLatin1String(kOptionsEnd[upload ? 0 : 1]));
  // The indent of 5 is the width of "  0  ", so wrapped meanings line up under their first line.
  // Only upload reads files, so only its status 2 mentions one.
  text += QStringLiteral(
              "exit status:\n  0  %1\n  1  %2\n  2  a usage error%3\n"
              "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM (the request was "
              "abandoned)\n")
              .arg(Indented(usage.success, 5), Indented(usage.failure, 5),
                   upload ? QStringLiteral(", or a FILE that cannot be read") : QString());
  std::fputs(text.toLocal8Bit().constData(), out);
  // Must follow the write above, as it adds its part to the same stream.
  PrintFleetUsage(command, out);
}
