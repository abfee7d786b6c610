// SPDX-License-Identifier: MIT
// Search targets through the real sonvelle-cli: the targets command and its store, and a
// camera that only a unicast probe reaches. Everything stays on loopback: the simulator
// answers only probes sent to 127.0.0.2, and the broadcasts go to 127.0.0.1 alone.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

// What a run printed, as plain text for the step tables below.
struct TextRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A new temporary directory comes with each test, so no test sees another's stored targets, while
// the runs inside one test share the store file and build on what earlier runs left in it.
class CliTargets : public testing::Test {
 protected:
  // Nothing here creates this file. The first command of a test therefore meets a missing store,
  // unless the test writes one itself beforehand.
  std::string StorePath() const { return m_dir.path().toStdString() + "/registry"; }
  CliRunOptions Env(uint16_t discoveryPort) const {
    CliRunOptions options;
    options.env = {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                   QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort),
                   QStringLiteral("SONVELLE_REGISTRY_FILE=") + QString::fromStdString(StorePath())};
    return options;
  }
  // Port 0 stands for "no camera to aim at" and is replaced by a free UDP port. A run that is
  // meant to find a simulator has to pass that simulator's discovery port.
  TextRun Run(const std::vector<std::string>& args, uint16_t discoveryPort = 0) const {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    const CliResult r = RunCli(list, Env(discoveryPort != 0 ? discoveryPort : FreeUdpPort()));
    return {r.exitCode, r.out.toStdString(), r.err.toStdString()};
  }

  QTemporaryDir m_dir;
};

// The rows run in order against one store, so a row's expected output depends on the adds and
// removes above it. Moving or inserting a row can change what the later "list" rows must print.
struct Step {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string errPart;  // empty: nothing on stderr
};

TEST_F(CliTargets, ListAddRemove) {
  const Step steps[] = {
      {{"targets", "list"}, 0, "", ""},
      {{"targets", "add", "10.1.2.3"}, 0, "added 10.1.2.3\n", ""},
      {{"targets", "add", "10.1.2.3/32"}, 0, "10.1.2.3 is listed already\n", ""},
      {{"targets", "add", "192.168.7.77/24"}, 0, "added 192.168.7.0/24\n", ""},
      {{"targets", "list"}, 0, "10.1.2.3\n192.168.7.0/24\n", ""},
      {{"targets", "add", "10.0.0.0/21"}, 2, "", "larger than a /22"},
      {{"targets", "add", "camera.local"}, 2, "", "not an IPv4 address"},
      {{"targets", "add", "224.0.0.1"}, 2, "", "not a unicast address"},
      {{"targets", "add"}, 2, "", "see 'sonvelle-cli targets --help'"},
      {{"targets", "add", "10.0.0.1", "10.0.0.2"}, 2, "", "see 'sonvelle-cli targets --help'"},
      {{"targets", "list", "extra"}, 2, "", "see 'sonvelle-cli targets --help'"},
      {{"targets", "purge"}, 2, "", "unknown subcommand"},
      {{"targets"}, 2, "", "see 'sonvelle-cli targets --help'"},
      {{"targets", "remove", "10.9.9.9"}, 1, "", "10.9.9.9 is not in the list"},
      {{"targets", "remove", "10.0.0.0/8"}, 2, "", "larger than a /22"},
      {{"targets", "remove", "10.1.2.3"}, 0, "removed 10.1.2.3\n", ""},
      {{"targets", "list"}, 0, "192.168.7.0/24\n", ""},
      {{"targets", "remove", "192.168.7.1/24"}, 0, "removed 192.168.7.0/24\n", ""},
      {{"targets", "list"}, 0, "", ""},
  };
  for (const Step& s : steps) {
    std::string label;
    for (const std::string& a : s.args) label += a + " ";
    const TextRun run = Run(s.args);
    EXPECT_EQ(run.status, s.status) << label << run.err;
    EXPECT_EQ(run.out, s.out) << label;
    // An empty string is found in any text, so a search for an empty errPart would pass whatever
    // was printed. Those rows compare stderr with "" instead.
    if (s.errPart.empty())
      EXPECT_EQ(run.err, "") << label;
    else
      EXPECT_NE(run.err.find(s.errPart), std::string::npos) << label << ": " << run.err;
  }
  const TextRun help = Run({"targets", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("/22"), std::string::npos);
}

TEST_F(CliTargets, DamagedStoreIsReportedAndKept) {
  const QByteArray damaged = "SONVELLE-REGISTRY 1\nkey Software\n";  // no end line
  QFile file(QString::fromStdString(StorePath()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  // Closing flushes the buffered bytes to disk, so the commands started below read the whole
  // damaged text.
  file.close();
  // The two changing commands matter most here: neither may replace the damaged file with a new
  // one holding just its own change.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"targets", "list"},
                                               {"targets", "add", "10.0.0.1"},
                                               {"targets", "remove", "10.0.0.1"}}) {
    const TextRun run = Run(args);
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
  }
  // The file is read again after all three runs and compared byte for byte, which would show a
  // rewrite by any of them.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
}

// A camera on 127.0.0.2 whose discovery port listens there alone: the probe to 127.0.0.1
// cannot reach it.
CamSimProcess BeyondTheBroadcasts() {
  return CamSimProcess({"--bind", "127.0.0.2", "--discovery-bind", "127.0.0.2", "--name", "Far"});
}

// The whole of stdout is parsed as one JSON object. Empty output, or two objects in a row, fails
// to parse and gives an empty object, so the field checks below fail too.
void ExpectFoundFar(const TextRun& run, const CamSimProcess& sim, const std::string& label) {
  EXPECT_EQ(run.status, 0) << label << run.err;
  const QJsonObject camera = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(camera["ip"].toString(), "127.0.0.2") << label << run.out;
  EXPECT_EQ(camera["name"].toString(), "Far") << label;
  EXPECT_EQ(camera["port"].toInt(), sim.Port()) << label;
}

TEST_F(CliTargets, ACameraOnlyAUnicastProbeReaches) {
  CamSimProcess sim(BeyondTheBroadcasts());
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(sim.Host(), "127.0.0.2");

  // This is the baseline: with no target the search ends with status 1. It lets the successes
  // below be put down to the added targets.
  const TextRun plain = Run({"discover", "--json"}, sim.DiscoveryPort());
  EXPECT_EQ(plain.status, 1) << plain.out;
  EXPECT_EQ(plain.err, "Camera not found!\n");

  for (const std::vector<std::string>& targets :
       {std::vector<std::string>{"--target", "127.0.0.2"},
        {"--target=127.0.0.0/30"},
        {"--target", "127.0.0.0/22"},
        {"--target", "127.0.9.9", "--target", "127.0.0.2/31"}}) {
    std::vector<std::string> args = {"discover", "--json"};
    args.insert(args.end(), targets.begin(), targets.end());
    ExpectFoundFar(Run(args, sim.DiscoveryPort()), sim, targets.back());
  }

  // Editing the list needs no discovery port. The discover run after it gets the same store path
  // and no --target, so the stored entry is what leads it to the camera.
  ASSERT_EQ(Run({"targets", "add", "127.0.0.2"}).status, 0);
  ExpectFoundFar(Run({"discover", "--json"}, sim.DiscoveryPort()), sim, "stored target");
  ASSERT_EQ(Run({"targets", "remove", "127.0.0.2"}).status, 0);
  EXPECT_EQ(Run({"discover", "--json"}, sim.DiscoveryPort()).status, 1) << "removed, so not probed";
}

TEST_F(CliTargets, DiscoverRefusesTargetsItCannotProbe) {
  const struct {
    std::vector<std::string> args;
    const char* errPart;
  } cases[] = {
      {{"discover", "--target", "10.0.0.0/21"}, "larger than a /22"},
      {{"discover", "--target", "10.0.0.0/16"}, "larger than a /22"},
      {{"discover", "--target", "cam"}, "not an IPv4 address"},
      {{"discover", "--target", "10.0.0.1", "--target", "255.255.255.255"},
       "not a unicast address"},
      {{"discover", "--target", "10.0.0.0/22", "--target", "10.0.4.0/22", "--target", "10.0.8.0/22",
        "--target", "10.0.12.0/22", "--target", "10.0.16.0/28"},
       "at most 4096"},
      {{"discover", "--target"}, "--target needs a value"},
  };
  for (const auto& c : cases) {
    const TextRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.errPart;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    // The newlines on both sides require the hint to stand on a line of its own, after the error
    // message.
    EXPECT_NE(run.err.find("\nsee 'sonvelle-cli discover --help'\n"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace sonvelle::test
