// SPDX-License-Identifier: MIT
// prepare's and announce's options read in-process from tables: what a good vector sets, the
// exact message for a bad one (ranges from audio's own constants), and their help texts
// byte for byte (help/prepare.txt, help/announce.txt).
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options/AnnounceOptions.h"
#include "cli/options/SoundHelp.h"
#include "cli/options/SoundOptions.h"
#include "tests/cli/options/Argv.h"

namespace {

// Runs the option parsers of prepare and announce over tables of argument vectors and compares the
// outcome as text. A Case serves good and bad vectors alike: for a good one the text is the line
// an overload of Described makes from the parsed arguments, for a bad one it is the error. The
// overloads build on each other, since both commands carry the same sound settings. The last test
// prints each help text through Printed and compares it with a stored file. Repeated, which joins
// copies of a piece, makes the over-long text of one announce row.
std::string Repeated(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each flag arrives as a word with its own leading space or as an empty string, so absent flags
// leave no gap: the defaults read lufs=-16 rate=44100. asIs is not shown here; the overload for
// PrepareArgs adds it.
std::string Described(const audio::PrepareOptions& o) {
  return QStringLiteral("lufs=%1 rate=%2%3%4")
      .arg(o.loudnessLufs)
      .arg(o.sampleRate)
      .arg(o.stereo ? QStringLiteral(" stereo") : QString())
      .arg(o.trim ? QStringLiteral(" trim") : QString())
      .toStdString();
}

std::string Described(const PrepareArgs& a) {
  return QStringLiteral("%1 -> %2 ").arg(a.input, a.output).toStdString() + Described(a.options) +
         (a.options.asIs ? " as-is" : "") + (a.json ? " json" : "");
}

// The three-string arg() fills %1 to %3 in one pass and the later calls fill the lowest marker
// left, so their order must follow the format string. --all has no place in the line: a row with
// it shows empty cameras and proves its point by being accepted without any camera named.
std::string Described(const AnnounceOptions& a) {
  QStringList cameras;
  for (const CameraAddress& c : a.music.cameras)
    cameras.append(QStringLiteral("%1:%2").arg(c.host).arg(c.port));
  return QStringLiteral("'%1' cameras=%2 files=%3 slot=%4 voice=%5 repeat=%6%7 out=%8 ")
             .arg(a.text, cameras.join(u','), a.music.cameraFiles.join(u','))
             .arg(a.music.playSlot)
             .arg(QString::fromStdString(a.speech.voice))
             .arg(a.speech.repeat)
             .arg(a.speech.chime ? QStringLiteral(" chime") : QString())
             .arg(a.output)
             .toStdString() +
         Described(a.prepare) + (a.music.json ? " json" : "") +
         (a.music.cameraReferences.isEmpty()
              ? ""
              : " refs=" + a.music.cameraReferences.join(u',').toStdString());
}

struct Case {
  std::vector<std::string> args;
  const char* expected;  // what a good vector sets, or the message of a bad one
};

// The first row pins the defaults, -16 LUFS and 44100 Hz without stereo. The -30 and -10 in later
// rows are the two ends of the loudness range, both still accepted. The input may stand before or
// after the options.
const Case kPrepareGood[] = {
    {{"prepare", "in.wav", "-o", "out.mp3"}, "in.wav -> out.mp3 lufs=-16 rate=44100"},
    {{"prepare", "--output=o.mp3", "--loudness", "-30", "--rate", "32000", "--stereo", "--trim",
      "--json", "a b.flac"},
     "a b.flac -> o.mp3 lufs=-30 rate=32000 stereo trim json"},
    // After "--" an input may start with '-'.
    {{"prepare", "--loudness=-10", "--rate=48000", "-o", "x.mp3", "--", "-odd.wav"},
     "-odd.wav -> x.mp3 lufs=-10 rate=48000"},
    {{"prepare", "ready.mp3", "--as-is", "-o", "x.mp3"},
     "ready.mp3 -> x.mp3 lufs=-16 rate=44100 as-is"},
};

// -31 and -9.5 fall just outside the range from -30 to -10. nan needs its own row because every
// ordered comparison with it is false, so a check written as "below -30 or above -10" would let it
// through. +44100 is refused although its value is allowed: the spelling counts too.
const Case kPrepareBad[] = {
    {{"prepare", "in.wav"}, "--output FILE (or -o FILE) is needed"},
    {{"prepare", "-o", "x.mp3"}, "no input: give the sound file to prepare"},
    {{"prepare", "a.wav", "b.wav", "-o", "x.mp3"},
     "unexpected argument 'b.wav' (one input file is prepared at a time)"},
    {{"prepare", "a.wav", "-o", "x.mp3", "-o", "y.mp3"}, "--output is given twice"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--loudness", "-31"},
     "loudness '-31' is not a number of LUFS from -30 to -10"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--loudness", "-9.5"},
     "loudness '-9.5' is not a number of LUFS from -30 to -10"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--loudness", "loud"},
     "loudness 'loud' is not a number of LUFS from -30 to -10"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--loudness", "nan"},
     "loudness 'nan' is not a number of LUFS from -30 to -10"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--rate", "22050"},
     "rate '22050' is not one of 44100, 48000, 32000 (Hz)"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--rate", "+44100"},
     "rate '+44100' is not one of 44100, 48000, 32000 (Hz)"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--stereo=yes"}, "--stereo takes no value"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--as-is=1"}, "--as-is takes no value"},
    {{"prepare", "a.wav", "-o", "x.mp3", "--camera", "h"}, "unknown option '--camera'"},
    {{"prepare", "a.wav", "--rate"}, "--rate needs a value"},
};

TEST(CliSoundOptionsTest, PrepareReadsItsTable) {
  for (const Case& c : kPrepareGood) {
    Argv argv(c.args);
    PrepareArgs args;
    QString error;
    ASSERT_TRUE(ParsePrepareArgs(argv.Count(), argv.Values(), &args, &error))
        << c.expected << ": " << error.toStdString();
    EXPECT_EQ(Described(args), c.expected);
  }
  for (const Case& c : kPrepareBad) {
    Argv argv(c.args);
    PrepareArgs args;
    QString error;
    EXPECT_FALSE(ParsePrepareArgs(argv.Count(), argv.Values(), &args, &error)) << c.expected;
    EXPECT_EQ(error.toStdString(), c.expected);
  }
}

// The slot depends on where the sound goes: with cameras it falls back to 5, while with --output
// alone it stays 0. Words that are no options are joined by one space, so Doors and close become
// 'Doors close'.
const Case kAnnounceGood[] = {
    // Without --slot the last slot is used: schedules may write no slot.
    {{"announce", "Doors", "close", "--camera", "h"},
     "'Doors close' cameras=h:80 files= slot=5 voice=en repeat=1 out= lufs=-16 rate=44100"},
    // As schedules write it: options, then the text after "--".
    {{"announce", "--cameras", "c.txt", "--voice", "de", "--chime", "--repeat", "3", "--slot", "2",
      "--json", "--", "--Achtung--"},
     "'--Achtung--' cameras= files=c.txt slot=2 voice=de repeat=3 chime out= lufs=-16 "
     "rate=44100 json"},
    {{"announce", "-o", "said.mp3", "--loudness", "-20", "--rate", "48000", "Hi"},
     "'Hi' cameras= files= slot=0 voice=en repeat=1 out=said.mp3 lufs=-20 rate=48000"},
    {{"announce", "--all", "--voice=en-us+f3", "x"},
     "'x' cameras= files= slot=5 voice=en-us+f3 repeat=1 out= lufs=-16 rate=44100"},
    {{"announce", "--all", "--voice", "festival:us-slt-hts", "x"},
     "'x' cameras= files= slot=5 voice=festival:us-slt-hts repeat=1 out= lufs=-16 rate=44100"},
    // Cameras by name and group alone, as schedules write them.
    {{"announce", "--camera", "name:Gate", "--group", "lobby", "Open"},
     "'Open' cameras= files= slot=5 voice=en repeat=1 out= lufs=-16 rate=44100 "
     "refs=name:Gate,group:lobby"},
};

// Text of blanks alone counts as no text. The length limit is in bytes: 4001 letters are one too
// many, and 1500 copies of a three-byte letter make 4500. Positions in the UTF-8 messages count
// from 0 and point at the start of the broken sequence: 2 in "Hi\xFF", and 3 in E3 82 A2 E3 82,
// where the first three bytes are a whole letter. A '-' may not lead a voice even after the
// engine, so flite:-o is refused while festival:us-slt-hts passes.
const Case kAnnounceBad[] = {
    {{"announce", "--camera", "h"},
     "nothing to say: give the TEXT (after -- when it starts with '-')"},
    {{"announce", "--camera", "h", "  "},
     "nothing to say: give the TEXT (after -- when it starts with '-')"},
    {{"announce", "Hello"},
     "--camera HOST[:PORT] is needed (or --cameras FILE, or --all; or --output FILE)"},
    {{"announce", "Hi", "--camera", "h", "-o", "x.mp3"},
     "--output only writes the file: give it without cameras, --slot or --json"},
    {{"announce", "Hi", "--group", "lobby", "-o", "x.mp3"},
     "--output only writes the file: give it without cameras, --slot or --json"},
    {{"announce", "Hi", "-o", "x.mp3", "--slot", "2"},
     "--output only writes the file: give it without cameras, --slot or --json"},
    {{"announce", "Hi", "-o", ""}, "--output needs a file name"},
    {{"announce", "Hi", "--camera", "h", "--slot", "6"}, "slot '6' is not a number from 1 to 5"},
    {{"announce", "Hi", "--camera", "h", "--repeat", "11"},
     "repeat '11' is not a number from 1 to 10"},
    {{"announce", "Hi", "--camera", "h", "--repeat", "0"},
     "repeat '0' is not a number from 1 to 10"},
    {{"announce", "Hi", "--camera", "h", "--voice", "-x"},
     "voice '-x' is not a voice name: ENGINE:VOICE or a language (letters, digits, '-', '_', "
     "'+', '/'; see sonvelle-cli announce --voices)"},
    {{"announce", "Hi", "--camera", "h", "--voice", "en us"},
     "voice 'en us' is not a voice name: ENGINE:VOICE or a language (letters, digits, '-', '_', "
     "'+', '/'; see sonvelle-cli announce --voices)"},
    {{"announce", "Hi", "--camera", "h", "--voice", "flite:-o"},
     "voice 'flite:-o' is not a voice name: ENGINE:VOICE or a language (letters, digits, '-', "
     "'_', '+', '/'; see sonvelle-cli announce --voices)"},
    {{"announce", "Hi", "--camera", "h", "--loudness", "-5"},
     "loudness '-5' is not a number of LUFS from -30 to -10"},
    {{"announce", "Hi", "--camera", "h", "--stereo"}, "unknown option '--stereo'"},
    {{"announce", "Hi", "--camera", "h", "--pass=x"},
     "passwords are never taken from the command line (and the music requests need none)"},
    {{"announce", "Hi", "--any-model", "--camera", "h"}, "--any-model goes with --all"},
    {{"announce", std::string(audio::kMaxSpeechText + 1, 'a'), "--camera", "h"},
     "the announcement text is 4001 bytes of UTF-8, more than the 4000 an announcement may have"},
    // 1500 characters, but three bytes each: the limit is in bytes, as the voices take it.
    // Refused where they are, never spoken as U+FFFD.
    {{"announce", "Hi\xFF", "--camera", "h"}, "the argument is not UTF-8 at byte 2"},
    {{"announce", "--", "\xE3\x82\xA2\xE3\x82"}, "the argument is not UTF-8 at byte 3"},
    {{"announce", "Hi", "--voice", "e\x80n", "--camera", "h"},
     "the value of --voice is not UTF-8 at byte 1"},
    {{"announce", Repeated("\u30a2", 1500), "--camera", "h"},
     "the announcement text is 4500 bytes of UTF-8, more than the 4000 an announcement may have"},
};

TEST(CliSoundOptionsTest, AnnounceReadsItsTableAndTheMusicCommandsCameras) {
  for (const Case& c : kAnnounceGood) {
    Argv argv(c.args);
    AnnounceOptions options;
    QString error;
    ASSERT_TRUE(ParseAnnounceOptions(argv.Count(), argv.Values(), &options, &error))
        << c.expected << ": " << error.toStdString();
    EXPECT_EQ(Described(options), c.expected);
  }
  for (const Case& c : kAnnounceBad) {
    Argv argv(c.args);
    AnnounceOptions options;
    QString error;
    EXPECT_FALSE(ParseAnnounceOptions(argv.Count(), argv.Values(), &options, &error)) << c.expected;
    EXPECT_EQ(error.toStdString(), c.expected);
  }
}

// Catches what a usage function writes by giving it a temporary file, then reads that file back.
// An empty result stands for a file that could not be made, and the caller sees it as a text that
// differs from the stored one.
QByteArray Printed(void (*print)(FILE*)) {
  FILE* out = std::tmpfile();
  if (out == nullptr) return {};
  print(out);
  // Right after the writing the file position is the length of the text, so ftell must come before
  // rewind.
  QByteArray text(static_cast<qsizetype>(std::ftell(out)), '\0');
  std::rewind(out);
  // A short read cuts the buffer down to what was read, so none of the zero bytes it was filled
  // with stay at the end.
  text.resize(static_cast<qsizetype>(std::fread(text.data(), 1, size_t(text.size()), out)));
  std::fclose(out);
  return text;
}

TEST(CliSoundOptionsTest, HelpTextsAreTheOnesUsersRead) {
  const struct {
    const char* file;
    void (*print)(FILE*);
  } helps[] = {{"prepare", PrintPrepareUsage}, {"announce", PrintAnnounceUsage}};
  for (const auto& help : helps) {
    // SONVELLE_TEST_SOURCE_DIR has to be a macro for a string literal, because it is joined with
    // the literals beside it at compile time. The name then replaces %1: prepare gives
    // help/prepare.txt.
    QFile file(QStringLiteral(SONVELLE_TEST_SOURCE_DIR "/tests/cli/options/help/%1.txt")
                   .arg(QLatin1String(help.file)));
    // Opened without QIODevice::Text, so line ends are not translated and the comparison is byte
    // for byte; a file that cannot be opened fails here instead of being compared as empty.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << help.file;
    EXPECT_EQ(Printed(help.print).toStdString(), file.readAll().toStdString()) << help.file;
  }
}

}  // namespace
