// SPDX-License-Identifier: MIT
// The music commands' options read in-process from tables of argument vectors: what a good
// vector sets, and the exact message for a bad one.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/options/MacForms.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/OptionTable.h"
#include "tests/cli/options/Argv.h"

namespace {

// Checks the reading of options on two levels. The table tests build a vector with Argv, run
// ParseMusicOptions into a fresh MusicOptions and compare either the one-line text Described makes
// of it or the error; IsFleetRun is asked about options parsed the same way. The later tests go
// beneath that parser: FindOption and OptionReader are driven directly from command descriptors,
// and the MAC helpers are given plain strings. Cameras is the part of Described that writes
// addresses as HOST:PORT, so a default port shows up as well.
QString Cameras(const QList<CameraAddress>& cameras) {
  QStringList names;
  for (const CameraAddress& camera : cameras)
    names.append(QStringLiteral("%1:%2").arg(camera.host).arg(camera.port));
  return names.join(u',');
}

// Every field a parse sets, on one line, so that a case states all of them at once.
std::string Described(const MusicOptions& o) {
  // uploadSlots and uploadFiles are parallel lists: entry i of one belongs to entry i of the
  // other, so the loop needs uploadFiles to be at least as long. Slots 2 and 4 with their files
  // give 2=-a.mp3,4=b.mp3.
  QStringList uploads;
  for (qsizetype i = 0; i < o.uploadSlots.size(); ++i)
    uploads.append(QStringLiteral("%1=%2").arg(o.uploadSlots[i]).arg(o.uploadFiles[i]));
  // These five are written even when nothing set them, so each case also states the defaults. The
  // two-string arg() fills %1 and %2 in one pass and each later call fills the lowest marker left,
  // which makes the order of the calls matter.
  QString text = QStringLiteral("cameras=%1 upload=%2 play=%3 limit=%4 jobs=%5")
                     .arg(Cameras(o.cameras), uploads.join(u','))
                     .arg(o.playSlot)
                     .arg(o.timeLimitMs)
                     .arg(o.jobs);
  // From here on a part is added only when its option was set. As the whole line is compared, an
  // option set by mistake adds a word and fails the case, even though the case never mentions it.
  if (o.help) text += QStringLiteral(" help");
  if (!o.cameraFiles.isEmpty()) text += QStringLiteral(" files=") + o.cameraFiles.join(u',');
  if (!o.cameraReferences.isEmpty())
    text += QStringLiteral(" refs=") + o.cameraReferences.join(u',');
  if (!o.retryReport.isEmpty()) text += QStringLiteral(" retry=") + o.retryReport;
  if (o.allCameras) text += QStringLiteral(" all");
  if (o.anyModel) text += QStringLiteral(" any-model");
  if (o.json) text += QStringLiteral(" json");
  if (o.force) text += QStringLiteral(" force");
  // The firmware shows only beside a model, which is enough because the parser refuses a firmware
  // given alone, as kBad checks.
  if (!o.model.isEmpty()) text += QStringLiteral(" model=%1/%2").arg(o.model, o.firmware);
  if (o.proxy.given) text += QStringLiteral(" proxy=%1:%2").arg(o.proxy.host).arg(o.proxy.port);
  if (!o.proxy.bypass.isEmpty()) text += QStringLiteral(" bypass=") + o.proxy.bypass.join(u';');
  if (o.proxy.bypassLocal) text += QStringLiteral(" bypass-local");
  return text.toStdString();
}

struct GoodCase {
  MusicCommand command;
  std::vector<std::string> args;
  const char* described;
};

// limit is in milliseconds while --time-limit takes seconds: 9 becomes 9000, and 300000 stands
// when the option is absent. jobs=0 means that none was given, since 0 itself is refused as a
// value. An upload's --slot goes into the upload pairs and leaves play at 0.
const GoodCase kGood[] = {
    {MusicCommand::List,
     {"list", "--camera", "cam.local"},
     "cameras=cam.local:80 upload= play=0 limit=300000 jobs=0"},
    {MusicCommand::List,
     {"list", "--camera=10.0.0.7:8081", "--time-limit=9", "--json"},
     "cameras=10.0.0.7:8081 upload= play=0 limit=9000 jobs=0 json"},
    {MusicCommand::Play,
     {"play", "--camera", "a", "--camera", "b:81", "--slot", "5", "--jobs", "256"},
     "cameras=a:80,b:81 upload= play=5 limit=300000 jobs=256"},
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--slot", "2", "-a.mp3", "--slot=4", "b.mp3", "--model",
      "QVM-410T", "--firmware", "1.02", "--force"},
     "cameras=h:80 upload=2=-a.mp3,4=b.mp3 play=0 limit=300000 jobs=0 force model=QVM-410T/1.02"},
    // After "--" the arguments are K FILE pairs, a FILE that starts with '-' included.
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--", "3", "--camera", "1", "x.mp3"},
     "cameras=h:80 upload=3=--camera,1=x.mp3 play=0 limit=300000 jobs=0"},
    {MusicCommand::Stop,
     {"stop", "--cameras", "-", "--cameras", "more.txt", "--jobs=1"},
     "cameras= upload= play=0 limit=300000 jobs=1 files=-,more.txt"},
    {MusicCommand::Stop,
     {"stop", "--all", "--any-model"},
     "cameras= upload= play=0 limit=300000 jobs=0 all any-model"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--proxy", "http://px:3128/", "--proxy-bypass", "10.*;cam.local",
      "--bypass-local"},
     "cameras=h:80 upload= play=0 limit=300000 jobs=0 proxy=px:3128 bypass=10.*;cam.local "
     "bypass-local"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--proxy", "px"},
     "cameras=h:80 upload= play=0 limit=300000 jobs=0 proxy=px:8080"},
    // Inventory references keep their order; an address among them is still an address.
    {MusicCommand::Stop,
     {"stop", "--camera", "name:Lobby 1", "--camera", "h", "--group", "floor.1", "--camera",
      "mac:00-11-22-aa-bb-cc"},
     "cameras=h:80 upload= play=0 limit=300000 jobs=0 refs=name:Lobby 1,group:floor.1,"
     "mac:00-11-22-aa-bb-cc"},
    // A MAC as a search answer gives it is taken too, and kept in the one form.
    {MusicCommand::Stop,
     {"stop", "--camera", "mac:0253560000ab", "--camera", "mac:02-53-56-00-00-AC"},
     "cameras= upload= play=0 limit=300000 jobs=0 refs=mac:02:53:56:00:00:AB,"
     "mac:02-53-56-00-00-AC"},
    {MusicCommand::Stop,
     {"stop", "--retry=run.json"},
     "cameras= upload= play=0 limit=300000 jobs=0 retry=run.json"},
    // Help ends the reading: what follows is not looked at.
    {MusicCommand::Play,
     {"play", "-h", "--bogus"},
     "cameras= upload= play=0 limit=300000 jobs=0 help"},
};

TEST(CliOptionsTest, GoodArgumentsSetWhatTheySay) {
  for (const GoodCase& c : kGood) {
    Argv argv(c.args);
    MusicOptions options;
    QString error;
    // ASSERT rather than EXPECT, because the options of a refused vector are not worth describing;
    // it ends the whole test, so later rows are not reached. args[1] in the message needs every
    // row to have at least two words.
    ASSERT_TRUE(ParseMusicOptions(c.command, argv.Count(), argv.Values(), &options, &error))
        << c.args[1] << ": " << error.toStdString();
    EXPECT_EQ(Described(options), c.described);
  }
}

struct BadCase {
  MusicCommand command;
  std::vector<std::string> args;
  const char* error;
};

// Numbers sit just outside their ranges to pin both the limit and the wording: 86401 against
// 86400, and 257 and 0 against 1 to 256. Some rows turn on the command alone: play and upload know
// --slot, yet list reports it as an unknown option.
const BadCase kBad[] = {
    {MusicCommand::List, {"list"}, "--camera HOST[:PORT] is needed (or --cameras FILE, or --all)"},
    {MusicCommand::List, {"list", "--camera"}, "--camera needs a value"},
    {MusicCommand::List, {"list", "--camera", "name:"}, "'name:' names no camera name"},
    {MusicCommand::List,
     {"list", "--camera", "mac:00:11:22:33:44"},
     "'00:11:22:33:44' is no MAC address (six hex pairs joined by ':' or '-')"},
    {MusicCommand::List, {"list", "--group", "a/b"}, "'a/b' is no group name"},
    {MusicCommand::List, {"list", "--retry", "a", "--retry", "b"}, "--retry is given twice"},
    {MusicCommand::List, {"list", "--camera", "h", "--json=yes"}, "--json takes no value"},
    {MusicCommand::List, {"list", "--camera", "h", "--slot", "1"}, "unknown option '--slot'"},
    {MusicCommand::Stop,
     {"stop", "--camera", "h", "--target", "1.2.3.4"},
     "unknown option '--target'"},
    {MusicCommand::Stop, {"stop", "--camera", "h", "extra"}, "unexpected argument 'extra'"},
    {MusicCommand::Stop, {"stop", "--camera", "h", "--", "extra"}, "unexpected argument 'extra'"},
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--password=hunter2"},
     "passwords are never taken from the command line (and the music requests need none)"},
    {MusicCommand::Play, {"play", "--camera", "h"}, "--slot K is needed"},
    {MusicCommand::Play,
     {"play", "--camera", "h", "--slot", "+3"},
     "slot '+3' is not a number from 1 to 5"},
    {MusicCommand::Upload, {"upload", "--camera", "h"}, "nothing to upload: give --slot K FILE"},
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--slot", "2"},
     "--slot 2 needs a FILE after it"},
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--slot", "2", "a", "--slot", "2", "b"},
     "slot 2 is given twice"},
    {MusicCommand::Upload,
     {"upload", "--camera", "h", "--slot", "1", "a", "--firmware", "2"},
     "--model and --firmware go together"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--time-limit", "86401"},
     "time limit '86401' is not a number of seconds from 1 to 86400"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--jobs", "257"},
     "jobs '257' is not a number from 1 to 256"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--jobs", "0"},
     "jobs '0' is not a number from 1 to 256"},
    {MusicCommand::List, {"list", "--camera", "h", "--any-model"}, "--any-model goes with --all"},
    {MusicCommand::List,
     {"list", "--cameras", "-", "--cameras=-"},
     "--cameras - is given twice (standard input is read once)"},
    {MusicCommand::List,
     {"list", "--camera", "-h:80"},
     "'-h:80' is not HOST[:PORT] (IPv4 address or host name)"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--proxy", "a", "--proxy", "b"},
     "--proxy is given twice"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--bypass-local"},
     "--bypass-local needs --proxy"},
    {MusicCommand::List,
     {"list", "--camera", "h", "--proxy", "u:secret@px"},
     "--proxy: a proxy with credentials (USER:PASSWORD@HOST) is refused: no secret goes on a "
     "command line, and the music requests cannot send credentials to a proxy"},
};

TEST(CliOptionsTest, BadArgumentsGetTheirExactMessage) {
  for (const BadCase& c : kBad) {
    Argv argv(c.args);
    MusicOptions options;
    QString error;
    // The message shows the expected error, not args[1] as for the good cases, because the first
    // row has a single word.
    EXPECT_FALSE(ParseMusicOptions(c.command, argv.Count(), argv.Values(), &options, &error))
        << c.error;
    EXPECT_EQ(error.toStdString(), c.error);
    // Runs for every row but matters for the --password=hunter2 one: the message must state the
    // rule without repeating the value.
    EXPECT_FALSE(error.contains(QLatin1String("hunter2"))) << "a secret was echoed";
  }
}

// Only a lone --camera HOST[:PORT] without --json keeps the single-camera lines, which
// scripts read; a camera named through the inventory always gets a row.
TEST(CliOptionsTest, OnlyALoneAddressIsASingleCameraRun) {
  // The first two rows differ in --json alone, and that is enough to turn the same camera into a
  // fleet run. Every row holds at least three words, which the failure message relies on when it
  // prints args[2].
  const struct {
    std::vector<std::string> args;
    bool fleet;
  } cases[] = {
      {{"stop", "--camera", "h"}, false},
      {{"stop", "--camera", "h", "--json"}, true},
      {{"stop", "--camera", "name:Hall"}, true},
      {{"stop", "--group", "floor"}, true},
      {{"stop", "--retry", "run.json"}, true},
      {{"stop", "--camera", "h", "--camera", "h2"}, true},
  };
  for (const auto& c : cases) {
    Argv argv(c.args);
    MusicOptions options;
    QString error;
    ASSERT_TRUE(
        ParseMusicOptions(MusicCommand::Stop, argv.Count(), argv.Values(), &options, &error))
        << error.toStdString();
    EXPECT_EQ(IsFleetRun(options), c.fleet) << c.args[1] << ' ' << c.args[2];
  }
}

// The reader every command shares: which names a command takes is the table's word.
TEST(CliOptionsTest, EachCommandTakesExactlyItsOwnOptions) {
  // Holds the descriptor by reference, so a row checks the very table the command is read with,
  // and the descriptor must outlive the row.
  struct Case {
    const CommandDescriptor& command;
    const char* name;
    bool taken;
  };
  // The false rows carry half of the check: a lookup that found every name would pass all the true
  // ones. Several names appear both ways, such as --force, which upload takes and play does not,
  // and --slot, which play takes and stop does not.
  const Case cases[] = {
      {kDiscoverCommand, "--target", true}, {kDiscoverCommand, "--camera", false},
      {kDiscoverCommand, "-h", true},       {kTargetsCommand, "--json", false},
      {kTargetsCommand, "--help", true},    {kUploadCommand, "--force", true},
      {kPlayCommand, "--force", false},     {kPlayCommand, "--slot", true},
      {kStopCommand, "--slot", false},      {kUploadCommand, "--jobs", true},
      {kListCommand, "--target", false},    {kPlayCommand, "--group", true},
      {kDiscoverCommand, "--save", true},   {kUploadCommand, "--save", false},
      {kCamerasCommand, "--mac", true},     {kCamerasCommand, "--camera", false},
      {kStopCommand, "--mac", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindOption(c.command, c.name) != nullptr, c.taken) << c.command.name << ' ' << c.name;
  // discover's --all and the music commands' --all are two options of one name.
  EXPECT_EQ(FindOption(kDiscoverCommand, "--all")->id, OptionId::AnyVendor);
  EXPECT_EQ(FindOption(kListCommand, "--all")->id, OptionId::AllCameras);
}

TEST(CliOptionsTest, ReaderStepsThroughOptionsOperandsAndProblems) {
  Argv argv({"discover", "--target=10.0.0.0/24", "--json", "word", "--", "--all", "--json=1"});
  OptionReader reader(kDiscoverCommand, argv.Count(), argv.Values());
  ASSERT_EQ(reader.Next(), OptionReader::Step::Option);
  EXPECT_EQ(reader.Row().id, OptionId::Target);
  EXPECT_EQ(reader.Value(), QStringLiteral("10.0.0.0/24"));
  ASSERT_EQ(reader.Next(), OptionReader::Step::Option);
  EXPECT_EQ(reader.Row().id, OptionId::Json);
  ASSERT_EQ(reader.Next(), OptionReader::Step::Operand);
  EXPECT_EQ(reader.Text(), QStringLiteral("word"));
  // After "--" every argument is an operand, even one spelt like an option.
  ASSERT_EQ(reader.Next(), OptionReader::Step::Operand);
  EXPECT_EQ(reader.Text(), QStringLiteral("--all"));
  ASSERT_EQ(reader.Next(), OptionReader::Step::Operand);
  EXPECT_EQ(reader.Next(), OptionReader::Step::End);

  // The same --json=1 that passed as an operand after "--" is a problem here, where it is read as
  // an option and --json is a flag without a value.
  Argv flagValue({"discover", "--json=1"});
  OptionReader second(kDiscoverCommand, flagValue.Count(), flagValue.Values());
  ASSERT_EQ(second.Next(), OptionReader::Step::Problem);
  EXPECT_EQ(second.Problem(), QStringLiteral("--json takes no value"));
}

// Every MAC the command line prints is in one form, and a camera word takes either form.
TEST(CliOptionsTest, MacsAreShownJoinedAndTakenInBothForms) {
  // Only exactly twelve hex digits are rewritten, into upper-case pairs joined by ':', so
  // 0253560000ab becomes 02:53:56:00:00:AB. Anything else comes back as it was: text that already
  // has separators, eleven or thirteen digits, a g among them, or nothing at all. Refusing a wrong
  // address is left to the parser, which turns down mac:00:11:22:33:44 in kBad.
  const struct {
    const char* text;
    const char* joined;
    const char* word;  // the camera word "mac:TEXT" as the inventory is given it
  } cases[] = {
      {"025356000001", "02:53:56:00:00:01", "mac:02:53:56:00:00:01"},
      {"0253560000ab", "02:53:56:00:00:AB", "mac:02:53:56:00:00:AB"},
      {"02:53:56:00:00:01", "02:53:56:00:00:01", "mac:02:53:56:00:00:01"},
      {"02-53-56-00-00-01", "02-53-56-00-00-01", "mac:02-53-56-00-00-01"},
      {"02535600000", "02535600000", "mac:02535600000"},        // eleven digits
      {"0253560000012", "0253560000012", "mac:0253560000012"},  // thirteen
      {"02535600000g", "02535600000g", "mac:02535600000g"},
      {"", "", "mac:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinedMac(QString::fromLatin1(c.text)).toStdString(), c.joined) << c.text;
    EXPECT_EQ(CameraWordWithJoinedMac(QStringLiteral("mac:") + c.text).toStdString(), c.word)
        << c.text;
  }
  // Only a mac: word is touched: a name may well be twelve hex digits.
  EXPECT_EQ(CameraWordWithJoinedMac(QStringLiteral("name:025356000001")),
            QStringLiteral("name:025356000001"));
  // Without the mac: prefix the digits are left alone too, so the prefix decides and not the look
  // of the text.
  EXPECT_EQ(CameraWordWithJoinedMac(QStringLiteral("025356000001")),
            QStringLiteral("025356000001"));
}

}  // namespace
