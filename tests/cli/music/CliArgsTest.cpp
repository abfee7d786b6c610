// SPDX-License-Identifier: MIT
// The command line as people write it: "--name=value" beside "--name value", "--" ending
// the options, a bare sonvelle-cli, and each command's help naming its own default time
// limit and exit statuses. Runs the real CLI against the simulated camera.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "music/ConnectionSettings.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

namespace {

// Reads the file from the simulator's own storage folder, so a check compares the bytes that
// arrived, not what the CLI reported.
QByteArray StoredSong(const CamSimProcess& sim, const char* name) {
  return ReadWhole(QString::fromStdString(sim.StorageDir()) + u'/' + QLatin1String(name));
}

class CliArgsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a simulator
  // that did not start.
  void SetUp() override { ASSERT_TRUE(m_sim.Started()) << m_sim.Error(); }
  QString Camera() const { return QStringLiteral("127.0.0.1:%1").arg(m_sim.Port()); }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_sim;
};

// The cases run in order against one simulator and build on each other. The uploads fill slots 3,
// 2, 4 and 5, which is why the list case expects 02.mp3 to 05.mp3 and no 01.mp3. The play case
// then needs slot 4 filled, and the stop case ends what play began. Moving or dropping a case
// changes what later ones must expect.
TEST_F(CliArgsTest, ValuesAfterAnEqualsSignAndOperandsAfterADoubleDash) {
  const QByteArray a = QByteArray("ID3") + PatternBytes(3000, 4);
  const QByteArray b = PatternBytes(2500, 5);
  const QString song = m_files.Write(QStringLiteral("song.mp3"), a);
  // A name that looks like an option: only "--slot K" or "--" keep it a file.
  const QString dashed = m_files.Write(QStringLiteral("-dashed.mp3"), b);
  ASSERT_FALSE(song.isEmpty());
  ASSERT_FALSE(dashed.isEmpty());
  // Only the bare name begins with a dash; a path with the folder in front would not look like an
  // option.
  const QString relativeDashed = QStringLiteral("-dashed.mp3");
  struct Case {
    // The words after sonvelle-cli. Rows that leave slotFile null have only their exit code and
    // output checked.
    QStringList args;
    QByteArray out;
    const char* slotFile = nullptr;  // stored afterwards, with these bytes
    QByteArray bytes = {};
  };
  const Case cases[] = {
      {{"upload", "--camera=" + Camera(), "--slot=3", song, "--time-limit=5"},
       "slot 3: uploaded '" + song.toLocal8Bit() + "' as 03.mp3\n",
       "03.mp3",
       a},
      {{"upload", "--camera", Camera(), "--", "2", relativeDashed, "4", song},
       "slot 2: uploaded '-dashed.mp3' as 02.mp3\n",
       "02.mp3",
       b},
      {{"upload", "--camera", Camera(), "--slot", "5", relativeDashed},
       "slot 5: uploaded '-dashed.mp3' as 05.mp3\n",
       "05.mp3",
       b},
      {{"list", "--camera=" + Camera(), "--time-limit=5"}, "02.mp3\n03.mp3\n04.mp3\n05.mp3\n"},
      {{"play", "--camera=" + Camera(), "--slot=4"}, "playing slot 4 (04.mp3)\n"},
      {{"stop", "--time-limit=7", "--camera=" + Camera(), "--"}, "stopped\n"},
  };
  CliRunOptions inFolder;
  // Relative names need the files' folder as the working folder.
  inFolder.workingDirectory = m_files.Folder();
  for (const Case& c : cases) {
    const std::string what = c.args.join(u' ').toStdString();
    const CliResult r = RunCli(c.args, inFolder);
    // Fatal, because later cases rely on the slots and playback state this one leaves behind.
    ASSERT_EQ(r.exitCode, 0) << what << "\n" << r.err.constData();
    // Only the start is compared. The upload after "--" is given two pairs, and its row states the
    // line for slot 2 alone; slot 4 is proved later, by the list and play cases.
    EXPECT_TRUE(r.out.startsWith(c.out)) << what << "\n" << r.out.constData();
    if (c.slotFile != nullptr) {
      EXPECT_TRUE(StoredSong(m_sim, c.slotFile) == c.bytes) << what;
    }
  }
  // The play case set slot 4 playing, so an empty name here shows that the stop request reached
  // the camera and was not merely reported.
  EXPECT_EQ(m_sim.Status()[QStringLiteral("playing")].toString(), QString());
}

// Every row must fail with status 2, say why on standard error and print nothing on standard
// output. Rows that carry "s3cret" also prove that a value joined to a refused option stays out of
// the message, since it might be a password.
TEST_F(CliArgsTest, UsageErrorsOfTheNewFormsNameTheOptionNotItsValue) {
  const QString song = m_files.Write(QStringLiteral("song.mp3"), PatternBytes(100));
  struct Case {
    QStringList args;
    const char* says;
  };
  // Some rows turn on how words are paired. In "--camera --slot 1" the option takes "--slot" as
  // its value, so the complaint is about HOST[:PORT]. After "--" the word "--slot" is an operand:
  // upload reads it as the K of a K FILE pair and finds no number, while play, which takes no
  // operands, calls it unexpected. "--slot=" gives an empty value, shown as ''.
  const Case cases[] = {
      {{"list", "--camera="}, "no camera host"},
      {{"list", "--camera", Camera(), "--user=alice:s3cret"}, "unknown option '--user'"},
      {{"list", "--camera", Camera(), "--password=s3cret"}, "passwords are never taken"},
      {{"upload", "--camera", Camera(), "--slot", "1", song, "--force=yes"},
       "--force takes no value"},
      {{"list", "--camera", Camera(), "--help=s3cret"}, "--help takes no value"},
      {{"list", "--camera", Camera(), "-h=s3cret"}, "-h takes no value"},
      {{"list", "--camera", Camera(), "-p=s3cret"}, "unknown option '-p'"},
      {{"list", "--camera", Camera(), "--", "extra"}, "unexpected argument 'extra'"},
      {{"play", "--camera", Camera(), "--", "--slot", "1"}, "unexpected argument '--slot'"},
      {{"upload", "--camera", Camera(), "--", "1"}, "--slot 1 needs a FILE"},
      {{"upload", "--camera", Camera(), "--", "--slot", song}, "slot '--slot' is not a number"},
      {{"upload", "--camera", Camera(), "--", "1", song, "1", song}, "slot 1 is given twice"},
      {{"play", "--camera", Camera(), "--slot="}, "slot '' is not a number from 1 to 5"},
      {{"play", "--camera", "--slot", "1"}, "is not HOST[:PORT]"},
      {{"discover", "--json=s3cret"}, "--json takes no value"},
      {{"discover", "--frob=s3cret"}, "unknown option '--frob'"},
      {{"discover", "--", "--json"}, "unexpected argument '--json'"},
      {{"targets", "--help=s3cret"}, "--help takes no value"},
      {{"targets", "--frob", "list"}, "unknown option '--frob'"},
      {{"targets", "list", "--", "extra"}, "list takes no argument"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    const std::string what = c.args.join(u' ').toStdString();
    EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err.constData();
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.constData();
    EXPECT_FALSE(r.err.contains("s3cret")) << what << ": a value was echoed";
    EXPECT_TRUE(r.out.isEmpty()) << what;
  }
  // Several upload rows name a running camera and a file that exists, so a count of zero shows
  // that the whole command line is judged before anything is sent.
  EXPECT_EQ(m_sim.Status()[QStringLiteral("requests")].toObject()[QStringLiteral("upload")].toInt(),
            0);
}

TEST_F(CliArgsTest, DiscoverAndTargetsTakeTheSameForms) {
  // The environment points discovery at loopback and the simulator's own discovery port, so the
  // run does not depend on cameras in the network around it.
  CliRunOptions aimed;
  aimed.env = {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
               QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(m_sim.DiscoveryPort())};
  // The closing "--" has no operands after it and must be accepted as it is.
  CliResult r = RunCli({"discover", "--target=127.0.0.1", "--json", "--"}, aimed);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // The port in the JSON is the simulator's music port, not the discovery port the run was aimed
  // at, so it has to come from the simulator's answer.
  EXPECT_TRUE(r.out.contains(QByteArray("\"port\":") + QByteArray::number(m_sim.Port())))
      << r.out.constData();

  // Add and list are separate processes, so list can print the range only if add stored it outside
  // its own. The exact comparison below also requires that no other target is present.
  r = RunCli({"targets", "add", "--", "10.20.0.0/24"});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  r = RunCli({"targets", "--", "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, "10.20.0.0/24\n");
}

// A bare command line is a usage error of two lines; the list of commands is --help's.
TEST(CliArgs, ABareCommandLineSaysACommandIsNeededAndWhereTheHelpIs) {
  // No fixture is used, as these runs need no camera. The suite is CliArgs because gtest does not
  // allow TEST and TEST_F to share one suite name.
  const CliResult r = RunCli({});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
  EXPECT_EQ(r.err, "sonvelle-cli: a command is needed\nsee 'sonvelle-cli --help'\n");
  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("usage: sonvelle-cli COMMAND")) << help.out.constData();
  // The newline and two spaces before the name match a command's own entry in the list, not a
  // mention of it in running text.
  for (const char* command : {"discover", "upload", "list", "play", "stop", "targets"})
    EXPECT_TRUE(help.out.contains(QByteArray("\n  ") + command)) << command;
}

// Each command's help speaks of what that command does: its default time limit, its own
// exit statuses, and for upload which firmware counts as older.
TEST(CliArgs, EachCommandsHelpSaysItsOwnLimitsAndExitStatuses) {
  // Built from the constant the program uses, so a changed default must show up in the help. The
  // division gives whole seconds: 30000 ms would read "(default 30)".
  const QByteArray defaultLimit = "(default " + QByteArray::number(kDefaultTimeoutMs / 1000) + ")";
  struct Case {
    // Texts in says must all appear in the command's help; texts in never belong to other commands
    // and must not. "--slot", for example, is required of play and barred from stop.
    const char* command;
    QList<QByteArray> says;
    QList<QByteArray> never;
  };
  const Case cases[] = {
      {"upload",
       {"0  every file was uploaded", "1  a file was refused by the checks",
        "2  a usage error, or a FILE that cannot be read", "QVM-410T up to 1.02",
        "QVM-415T up to 1.04", "over\n10485760 bytes", "K FILE pairs", "--proxy env"},
       {}},
      {"list",
       {"0  the list was printed", "1  the camera refused the request or could not be reached",
        "2  a usage error\n"},
       {"K FILE", "upload", "refused by the checks", "QVM-"}},
      {"play",
       {"0  the camera took the request to play", "--slot K\n", "2  a usage error\n"},
       {"K FILE", "upload", "refused by the checks", "QVM-"}},
      {"stop",
       {"0  the camera took the request to stop", "2  a usage error\n"},
       {"K FILE", "upload", "refused by the checks", "QVM-", "--slot"}},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli({QString::fromLatin1(c.command), "--help"});
    EXPECT_EQ(r.exitCode, 0) << c.command;
    EXPECT_TRUE(r.out.contains(defaultLimit)) << c.command << "\n" << r.out.constData();
    EXPECT_TRUE(r.out.contains("130")) << c.command;
    for (const QByteArray& text : c.says)
      EXPECT_TRUE(r.out.contains(text)) << c.command << ": " << text.constData() << "\n"
                                        << r.out.constData();
    for (const QByteArray& text : c.never)
      EXPECT_FALSE(r.out.contains(text)) << c.command << ": " << text.constData();
  }
}

}  // namespace
