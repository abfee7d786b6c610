// SPDX-License-Identifier: MIT
// Which cameras a fleet command serves: --cameras files (comments, blanks, ports, bad lines),
// standard input, a repeated --camera, --all with and without --any-model; and --jobs.
#include <gtest/gtest.h>

#include <QStringList>
#include <set>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace {

using sonvelle::test::CamSimProcess;
using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// Keeps the keys of the rows and drops their results, so a camera counts as served even when its
// request failed.
std::set<std::string> Cameras(const QByteArray& out) {
  std::set<std::string> cameras;
  for (const auto& [camera, row] : RowsByCamera(out)) cameras.insert(camera);
  return cameras;
}

// The three cameras belong to one simulator process. A simulator that did not start is a fatal
// failure in SetUp, and GoogleTest then skips the test body.
class CliFleetOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_sim.Started()) << m_sim.Error(); }
  QByteArray A() const { return QByteArray::fromStdString(CameraOf(m_sim, 0)); }
  QByteArray B() const { return QByteArray::fromStdString(CameraOf(m_sim, 1)); }
  QByteArray C() const { return QByteArray::fromStdString(CameraOf(m_sim, 2)); }

  PrivateRegistry m_registry;
  MusicFiles m_files;
  CamSimProcess m_sim{{"--count", "3"}};
};

TEST_F(CliFleetOptionsTest, CamerasFileLinesAndStandardInput) {
  struct Case {
    const char* name;
    QByteArray text;
    std::set<std::string> cameras;
  };
  const std::string a = A().toStdString(), b = B().toStdString(), c = C().toStdString();
  // The first text also has leading spaces, a comment after an address, a line holding just a tab,
  // and a last line without a newline. Three cameras must still come out of it.
  const Case cases[] = {
      {"comments and blanks",
       "# head\n\n" + A() + "\n   " + B() + "   # the door\n\t\n" + C(),
       {a, b, c}},
      {"CR LF endings", A() + "\r\n" + B() + "\r\n", {a, b}},
      {"a camera named twice is served once", A() + "\n" + B() + "\n" + A() + "\n", {a, b}},
      {"no port is port 80", "127.0.0.1\n", {"127.0.0.1:80"}},
  };
  // The loop variable hides the string c declared above. After the loop the name means the third
  // camera again, as the last check of this test needs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = WriteFile(m_files.Folder(), QStringLiteral("cameras.txt"), c.text);
    const CliResult fromFile = RunCli({"stop", "--json", "--cameras", file});
    EXPECT_EQ(Cameras(fromFile.out), c.cameras) << fromFile.err.constData();
    CliRunOptions piped;
    // The same bytes go in through standard input, so both sources must yield the same set.
    piped.input = c.text;
    const CliResult fromInput = RunCli({"stop", "--json", "--cameras", "-"}, piped);
    EXPECT_EQ(Cameras(fromInput.out), c.cameras) << fromInput.err.constData();
  }
  // Files and --camera add up.
  const QString file = WriteFile(m_files.Folder(), QStringLiteral("one.txt"), A() + "\n");
  // Three mentions, two cameras: A comes from the file and again from the option, C from the
  // option alone.
  const CliResult both =
      RunCli({"stop", "--json", "--cameras", file, "--camera", C(), "--camera", A()});
  EXPECT_EQ(both.exitCode, 0) << both.err.constData();
  EXPECT_EQ(Cameras(both.out), (std::set<std::string>{a, c}));
}

TEST_F(CliFleetOptionsTest, ABadLineIsAUsageErrorNamingFileAndLine) {
  struct Case {
    QByteArray text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"127.0.0.1:0\n", 1, "'0' is no port from 1 to 65535"},
      {"# first\n" + A() + "\nfront door\n", 3, "'front door' is not HOST[:PORT]"},
      {"\n\n:80\n", 3, "no camera host in ':80'"},
      {A() + "\n::1\n", 2, "'::1' is not HOST[:PORT]"},
      {A() + "\n" + B() + "\n127.0.0.1:99999 # far\n", 3, "'99999' is no port"},
      {"cam\x1b[2J\n", 1, "'cam\\x1b[2J' is not HOST[:PORT]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QString file = WriteFile(m_files.Folder(), QStringLiteral("bad.txt"), c.text);
    CliResult r = RunCli({"stop", "--cameras", file});
    EXPECT_EQ(r.exitCode, 2);
    // Source, line number and reason are matched as one piece, so a right reason with a wrong line
    // number fails.
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("--cameras '%1', line %2: ").arg(file).arg(c.line).toUtf8() + c.says))
        << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    CliRunOptions piped;
    piped.input = c.text;
    r = RunCli({"stop", "--cameras", "-"}, piped);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("--cameras - (standard input), line %1: ").arg(c.line).toUtf8() + c.says))
        << r.err.constData();
  }
  // The counter belongs to camera A, which three of the texts name ahead of their bad line. Zero
  // shows that the whole list is checked before any request goes out.
  EXPECT_EQ(m_sim.Status(0)["requests"].toObject()["stop"].toInt(), 0) << "nothing was sent";
}

TEST_F(CliFleetOptionsTest, OtherUsageErrors) {
  // This file is readable but holds just a comment and a blank line, which must be told apart from
  // a file that cannot be read.
  const QString empty = WriteFile(m_files.Folder(), QStringLiteral("empty.txt"), "# none yet\n\n");
  struct Case {
    QStringList args;
    const char* says;
  };
  // 0 and 257 lie just outside the range. "+3" is refused although many integer parsers take the
  // sign. The folder exists, yet it cannot be read as a list of cameras.
  const Case cases[] = {
      {{"stop", "--jobs", "0", "--camera", A()}, "jobs '0' is not a number from 1 to 256"},
      {{"stop", "--jobs", "257", "--camera", A()}, "jobs '257' is not a number from 1 to 256"},
      {{"stop", "--jobs", "-1", "--camera", A()}, "jobs '-1' is not a number from 1 to 256"},
      {{"stop", "--jobs", "+3", "--camera", A()}, "jobs '+3' is not a number from 1 to 256"},
      {{"stop", "--jobs", "x", "--camera", A()}, "jobs 'x' is not a number from 1 to 256"},
      {{"stop", "--camera", A(), "--jobs"}, "--jobs needs a value"},
      {{"stop", "--camera", A(), "--any-model"}, "--any-model goes with --all"},
      {{"stop", "--cameras", "-", "--cameras", "-"}, "--cameras - is given twice"},
      {{"stop", "--cameras", m_files.Folder() + "/none.txt"}, "cannot be read"},
      {{"stop", "--cameras", m_files.Folder()}, "cannot be read"},
      {{"stop", "--cameras", empty}, "the cameras files name no camera"},
      {{"stop"}, "--camera HOST[:PORT] is needed"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    const std::string what = c.args.join(u' ').toStdString();
    EXPECT_EQ(r.exitCode, 2) << what;
    EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.constData();
  }
  EXPECT_EQ(m_sim.Status(0)["requests"].toObject()["stop"].toInt(), 0) << "nothing was sent";
}

TEST_F(CliFleetOptionsTest, JobsAtTheEndsOfTheRangeAndARepeatedCamera) {
  for (const char* jobs : {"1", "256"}) {
    const CliResult r =
        RunCli({"stop", "--jobs", jobs, "--camera", A(), "--camera", B(), "--camera", A()});
    EXPECT_EQ(r.exitCode, 0) << jobs << r.err.constData();
    // The lines are compared as a set because the cameras may finish in either order. The "" in
    // the expected set is the piece after the last newline. A set hides repeated lines, so the
    // request count at the end of the test is what catches a camera served twice.
    const QList<QByteArray> lines = r.out.split('\n');
    EXPECT_EQ(std::set<QByteArray>(lines.begin(), lines.end()),
              (std::set<QByteArray>{A() + ": stopped", B() + ": stopped", ""}))
        << r.out.constData();
  }
  // Named twice, one camera: a set of one, reported as a set.
  const CliResult r = RunCli({"stop", "--camera", A(), "--camera", A()});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, A() + ": stopped\n");
  // Camera A is stopped once in each of the two --jobs runs and once in the run above, 2 + 1 = 3.
  // Serving its repeated mentions separately would give 6.
  EXPECT_EQ(m_sim.Status(0)["requests"].toObject()["stop"].toInt(), 3);
}

// Each search is sent to one simulator's port on loopback, so the other simulator in the test does
// not hear it.
CliRunOptions AimedAt(uint16_t discoveryPort) {
  CliRunOptions options;
  options.env = QStringList{QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                            QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort)};
  return options;
}

TEST(CliFleetSearch, AllTakesTheAcceptedCamerasAndAnyModelEveryOne) {
  PrivateRegistry registry;
  CamSimProcess accepted({"--count", "3"});
  CamSimProcess other({"--count", "2", "--vendor", "Acme", "--model", "AX-1"});
  ASSERT_TRUE(accepted.Started()) << accepted.Error();
  ASSERT_TRUE(other.Started()) << other.Error();

  CliResult r = RunCli({"list", "--all", "--json"}, AimedAt(accepted.DiscoveryPort()));
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  std::set<std::string> expected;
  for (size_t i = 0; i < accepted.Count(); ++i) expected.insert(CameraOf(accepted, i));
  EXPECT_EQ(Cameras(r.out), expected);

  // Both cameras answer the search, but neither is of the accepted vendor. The command must fail
  // without a row and without a stop request, and still say how many it passed over.
  r = RunCli({"stop", "--all", "--json"}, AimedAt(other.DiscoveryPort()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
  EXPECT_TRUE(
      r.err.contains("--all: no camera of the accepted vendor and models answered the "
                     "search (2 other camera(s) did; --any-model takes them)"))
      << r.err.constData();
  EXPECT_EQ(other.Status(0)["requests"].toObject()["stop"].toInt(), 0);

  r = RunCli({"stop", "--all", "--any-model", "--json"}, AimedAt(other.DiscoveryPort()));
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(Cameras(r.out), (std::set<std::string>{CameraOf(other, 0), CameraOf(other, 1)}));

  // No simulator was started on this port. The message must differ from the one above, where
  // cameras answered but were not accepted.
  r = RunCli({"stop", "--all"}, AimedAt(sonvelle::test::FreeUdpPort()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("--all: no camera answered the search")) << r.err.constData();
}

}  // namespace
