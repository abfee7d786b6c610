// SPDX-License-Identifier: MIT
// Usage errors of the music commands end with status 2 and say what is wrong;
// --help answers for each command. Nothing here reaches a camera.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CliRun.h"

namespace {

using sonvelle::test::CliResult;
using sonvelle::test::RunCli;

// Gives the command line tool arguments that it must answer by itself, and checks the exit status
// and the stream the answer goes to. Help ends with 0 on standard output, and usage errors end
// with 2 and a message on standard error. The last test compares whole outputs, where the others
// look for a part, and holds the printed completion scripts against the packaged files.
TEST(CliUsageTest, HelpForEachCommand) {
  for (const char* command : {"upload", "list", "play", "stop"}) {
    for (const char* flag : {"--help", "-h"}) {
      // No camera is given, so the request for help has to be answered before the check for
      // missing options.
      const CliResult r = RunCli({QString::fromLatin1(command), QString::fromLatin1(flag)});
      EXPECT_EQ(r.exitCode, 0) << command << ' ' << flag;
      EXPECT_TRUE(r.out.startsWith("usage: sonvelle-cli " + QByteArray(command) + " --camera"))
          << r.out.constData();
    }
  }
}

TEST(CliUsageTest, UsageErrorsExitWith2AndName) {
  PrivateRegistry registry;
  MusicFiles files;
  // The song is a real, readable file, so a row that names it fails for its other arguments and
  // not for the file.
  const QString song = files.Write(QStringLiteral("song.mp3"), PatternBytes(100));
  struct Case {
    QStringList args;
    const char* says;
  };
  // Values sit just outside what is allowed: slots 0 and 6 around 1 to 5, port 0 below the range
  // and 70000 above 65535. 8x shows that a number with trailing characters is refused as a whole,
  // and ::1 that more than one colon is not read as host and port. A folder in place of a file
  // counts as unreadable, like a file that does not exist.
  const Case cases[] = {
      {{"list"}, "--camera HOST[:PORT] is needed"},
      {{"list", "--camera"}, "--camera needs a value"},
      {{"list", "--camera", ":80"}, "no camera host"},
      {{"list", "--camera", "127.0.0.1:0"}, "is no port from 1 to 65535"},
      {{"list", "--camera", "127.0.0.1:70000"}, "is no port from 1 to 65535"},
      {{"list", "--camera", "127.0.0.1:8x"}, "is no port from 1 to 65535"},
      {{"list", "--camera", "::1"}, "is not HOST[:PORT]"},
      {{"list", "--camera", "127.0.0.1", "--slot", "1"}, "unknown option '--slot'"},
      {{"stop", "--camera", "127.0.0.1", "extra"}, "unexpected argument 'extra'"},
      {{"play", "--camera", "127.0.0.1"}, "--slot K is needed"},
      {{"play", "--camera", "127.0.0.1", "--slot", "6"}, "slot '6' is not a number from 1 to 5"},
      {{"play", "--camera", "127.0.0.1", "--slot", "0"}, "slot '0' is not a number from 1 to 5"},
      {{"play", "--camera", "127.0.0.1", "--slot", "x"}, "slot 'x' is not a number from 1 to 5"},
      {{"upload", "--camera", "127.0.0.1"}, "nothing to upload"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1"}, "--slot 1 needs a FILE"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", song, "--slot", "1", song},
       "slot 1 is given twice"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", song, "--model", "QVM-410T"},
       "--model and --firmware go together"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", files.Folder() + "/none.mp3"},
       "cannot read"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", files.Folder()}, "cannot read"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", song, "--password", "hunter2"},
       "passwords are never taken from the command line"},
      {{"upload", "--camera", "127.0.0.1", "--slot", "1", song, "--pass=x"},
       "passwords are never taken from the command line"},
      {{"upload", "--camera", "127.0.0.1", "--time-limit", "0", "--slot", "1", song},
       "time limit '0'"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    const std::string what = c.args.join(u' ').toStdString();
    EXPECT_EQ(r.exitCode, 2) << what;
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.constData();
    // The refusal may name the option but must not repeat its value, which would put the password
    // into terminals and logs.
    EXPECT_FALSE(r.err.contains("hunter2")) << "a password was echoed";
  }
}

// The program itself answers a usage error of any command in the same two lines, before
// it reaches anything, and prints the completion scripts the packages carry.
TEST(CliUsageTest, TheProgramsUsageErrorsAreTwoLinesAndItsCompletionsThePackagedFiles) {
  PrivateRegistry registry;
  // These texts are compared whole, so a change of wording or an extra line fails. The hint names
  // the command's own help where a command was given; --slot=3 comes without one, so it points to
  // the general help, and the message leaves out the value after the equals sign.
  const struct {
    QStringList args;
    const char* err;
  } cases[] = {
      {{"cameras", "add"},
       "sonvelle-cli: add takes one HOST[:PORT]\nsee 'sonvelle-cli cameras --help'\n"},
      {{"schedule", "remove"},
       "sonvelle-cli: remove takes one NAME\nsee 'sonvelle-cli schedule --help'\n"},
      {{"play", "--camera", "127.0.0.1", "--slot", "0"},
       "sonvelle-cli: slot '0' is not a number from 1 to 5\nsee 'sonvelle-cli play --help'\n"},
      {{"--slot=3"}, "sonvelle-cli: unknown option '--slot'\nsee 'sonvelle-cli --help'\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.err;
    EXPECT_EQ(r.err.toStdString(), c.err);
    // Standard output stays empty, so a script that captures it does not take an error message for
    // a result.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
  }
  const struct {
    const char* shell;
    const char* file;
  } completions[] = {
      {"bash", "sonvelle-cli"}, {"zsh", "_sonvelle-cli"}, {"fish", "sonvelle-cli.fish"}};
  for (const auto& c : completions) {
    // The packaged scripts are read from the source tree, under the file name that belongs to each
    // shell.
    QFile packaged(QStringLiteral(SONVELLE_TEST_SOURCE_DIR "/packaging/completion/%1").arg(c.file));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly)) << c.file;
    const CliResult r = RunCli({QStringLiteral("--completion"), QLatin1String(c.shell)});
    EXPECT_EQ(r.exitCode, 0) << c.shell << r.err.constData();
    // The two must match byte for byte, so a change to the printed script has to be made in the
    // packaged file as well.
    EXPECT_EQ(r.out.toStdString(), packaged.readAll().toStdString()) << c.shell;
  }
}

}  // namespace
