// SPDX-License-Identifier: MIT
// sonvelle-cli discover against simulated cameras on loopback: its table, its JSON
// lines, its filter of vendor and models, and its exit statuses.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <set>

#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

// Each test runs discover in a process of its own and compares exit status, standard output and
// standard error with what a simulator was told to be. The simulator must have started before its
// discovery port is read, and must live until the last run that queries it. That port goes through
// AimedAt, which points discovery at loopback, so cameras on the real network stay out of the
// results. Where no camera is wanted, a free UDP port takes its place. JsonLines turns the output
// of --json into objects for the field checks.
CliRunOptions AimedAt(uint16_t discoveryPort) {
  CliRunOptions options;
  options.env = QStringList{QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                            QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort)};
  options.timeoutMs = 15000;
  return options;
}

// Parses each non-empty line by itself. A line that is not JSON fails the test but still adds an
// empty object, so the size of the result equals the number of lines; empty output gives an empty
// vector.
std::vector<QJsonObject> JsonLines(const QByteArray& out) {
  std::vector<QJsonObject> objects;
  for (const QString& line : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    objects.push_back(document.object());
  }
  return objects;
}

TEST(CliDiscover, JsonListsEveryCameraWithItsFields) {
  CamSimProcess sim(
      {"--count", "3", "--name", "Porch", "--firmware", "3.1.4", "--model", "QVM-415T"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const CliResult run = RunCli({"discover", "--json"}, AimedAt(sim.DiscoveryPort()));
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  const auto objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 3u) << run.out.constData();
  std::set<std::string> macs;
  for (const QJsonObject& o : objects) {
    // keys() returns the names sorted, so this list must stay alphabetical. It is an exact match:
    // a missing or an additional member fails.
    EXPECT_EQ(o.keys(), (QStringList{"firmware", "ip", "mac", "model", "name", "port", "vendor"}));
    // The MAC in the form every command prints it, six pairs joined by ':'.
    const std::string mac = o["mac"].toString().remove(u':').toStdString();
    // Six pairs of digits and five colons make 12 + 5 = 17 characters.
    EXPECT_EQ(o["mac"].toString().size(), 17) << mac;
    // Answers may come in any order, so the camera is looked up by MAC, without colons as the
    // simulator holds it. If none matches, i ends at Count(), and the assertion stops the test
    // before Camera(i) is read out of range.
    size_t i = 0;
    while (i < sim.Count() && sim.Camera(i).mac != mac) ++i;
    ASSERT_LT(i, sim.Count()) << "unknown camera " << mac;
    macs.insert(mac);
    EXPECT_EQ(o["name"].toString().toStdString(), sim.Camera(i).name);
    EXPECT_EQ(o["port"].toInt(), sim.Port(i));
    EXPECT_EQ(o["ip"].toString(), "127.0.0.1");
    EXPECT_EQ(o["model"].toString(), "QVM-415T");
    EXPECT_EQ(o["vendor"].toString(), "Qelvix");
    EXPECT_EQ(o["firmware"].toString(), "3.1.4");
  }
  // Three objects could be one camera listed three times; three distinct MACs rule that out.
  EXPECT_EQ(macs.size(), 3u);
}

TEST(CliDiscover, TableHasAHeaderAndOneRowPerCamera) {
  CamSimProcess sim({"--name", "Back Yard", "--mac", "00:1A:2B:3C:4D:5E"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const CliResult run = RunCli({"discover"}, AimedAt(sim.DiscoveryPort()));
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << run.out.constData();
  // simplified() shrinks the padding to single spaces, so the cell texts are checked apart from
  // the column widths.
  EXPECT_EQ(lines[0].simplified(), "NAME MODEL IP PORT MAC FIRMWARE");
  // The model and firmware were not passed to the simulator, so these are its defaults.
  EXPECT_EQ(
      lines[1].simplified().toStdString(),
      "Back Yard QVM-445T 127.0.0.1 " + std::to_string(sim.Port()) + " 00:1A:2B:3C:4D:5E 2.10");
  // Columns line up: each header starts where its values start.
  EXPECT_EQ(lines[0].indexOf("MODEL"), lines[1].indexOf("QVM-445T"));
  // The name "Back Yard" holds a space, so columns are compared by position, not by splitting at
  // blanks.
  EXPECT_EQ(lines[0].indexOf("MAC"), lines[1].indexOf("00:1A:2B:3C:4D:5E"));
}

// vendor and model are what the simulated camera reports; listed tells whether discover shows it
// without --all.
struct FilterCase {
  const char* label;
  std::string vendor;
  std::string model;
  bool listed;
};

// googletest finds this overload by the argument's type and prints the label for a parameter
// instead of its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.label; }

class CliDiscoverFilter : public testing::TestWithParam<FilterCase> {};

// The command applies the camera filter (its table is CameraFilterTest); --all lists every camera.
TEST_P(CliDiscoverFilter, ListsOnlyAcceptedVendorAndModelsUnlessAll) {
  const FilterCase& c = GetParam();
  CamSimProcess sim({"--vendor", c.vendor, "--model", c.model});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const CliResult filtered = RunCli({"discover", "--json"}, AimedAt(sim.DiscoveryPort()));
  if (c.listed) {
    EXPECT_EQ(filtered.exitCode, 0) << filtered.err.constData();
    EXPECT_EQ(JsonLines(filtered.out).size(), 1u);
  } else {
    EXPECT_EQ(filtered.exitCode, 1);
    EXPECT_EQ(filtered.out, "");
    // A camera that was filtered out gives the same message and status as no answer at all.
    EXPECT_EQ(filtered.err, "Camera not found!\n");
  }
  // For the refused case this run also proves that the camera does answer, so its absence above
  // came from the filter.
  const CliResult all = RunCli({"discover", "--all", "--json"}, AimedAt(sim.DiscoveryPort()));
  EXPECT_EQ(all.exitCode, 0) << all.err.constData();
  const auto objects = JsonLines(all.out);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["model"].toString().toStdString(), c.model);
  EXPECT_EQ(objects[0]["vendor"].toString().toStdString(), c.vendor);
}

// The two cases differ in vendor alone, so the refusal of "Acme" cannot come from the model.
INSTANTIATE_TEST_SUITE_P(Cases, CliDiscoverFilter,
                         testing::Values(FilterCase{"Accepted", "Qelvix", "QVM-445T", true},
                                         FilterCase{"Refused", "Acme", "QVM-445T", false}),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                           // The label becomes part of the test's name, so it must be unique and
                           // made of letters and digits.
                           return std::string(info.param.label);
                         });

TEST(CliDiscover, NothingAnswersMeansStatus1) {
  const CliResult run = RunCli({"discover"}, AimedAt(FreeUdpPort()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Camera not found!\n");
}

TEST(CliDiscover, UsageErrorsAndHelp) {
  // An unknown option, a stray word, and a stray word after a valid option. The wrong word is last
  // in each, so args.back() names the case in a failure.
  for (const QStringList& args : {QStringList{"discover", "--jsn"}, QStringList{"discover", "json"},
                                  QStringList{"discover", "--json", "extra"}}) {
    const CliResult run = RunCli(args, AimedAt(FreeUdpPort()));
    EXPECT_EQ(run.exitCode, 2) << args.back().toStdString();
    // A usage error is two lines: what was wrong, and where the help is.
    EXPECT_TRUE(run.err.startsWith("sonvelle-cli: ")) << run.err.constData();
    EXPECT_TRUE(run.err.endsWith("\nsee 'sonvelle-cli discover --help'\n")) << run.err.constData();
    // Together with the fixed ending above, two newlines leave exactly one line for the error
    // itself.
    EXPECT_EQ(run.err.count('\n'), 2) << run.err.constData();
    EXPECT_EQ(run.out, "");
  }
  // Help that was asked for is a success and goes to standard output, even with no camera to find.
  const CliResult help = RunCli({"discover", "--help"}, AimedAt(FreeUdpPort()));
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag :
       {"--json", "--all", "--help", "SONVELLE_DISCOVERY_PORT", "SONVELLE_DISCOVERY_ADDRS"})
    EXPECT_TRUE(help.out.contains(flag)) << flag;
}

}  // namespace
}  // namespace sonvelle::test
