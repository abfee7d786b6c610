// SPDX-License-Identifier: MIT
// sonvelle-cli cameras set --loudness-offset and what list and show tell of it, with the
// inventory in a private file: a camera's own offset and its groups' add up within the range,
// list shows the sum in its OFFSET column and --json the camera's own, and a bad word changes
// nothing in the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/CliRun.h"

namespace cli_camera_offset_test {
namespace {

using sonvelle::test::CliResult;
using sonvelle::test::CliRunOptions;
using sonvelle::test::RunCli;

// Runs the command line program as a separate process for each step and reads the result back
// through its own output, so what is checked has passed through the inventory file. SetUp adds two
// cameras and two groups, with Hall in both and Desk in one, which lets one test add up offsets
// from several sources. The other takes the file's bytes before a row of bad commands and compares
// after each. Every test has its own directory and starts from the same inventory.
class CliCameraOffset : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (const QStringList& args :
         {QStringList{"cameras", "add", "10.1.0.1", "--name", "Hall"},
          QStringList{"cameras", "add", "10.1.0.2", "--name", "Desk"},
          QStringList{"cameras", "group", "loud", "name:Hall", "name:Desk"},
          QStringList{"cameras", "group", "north", "name:Hall"}}) {
      const CliResult r = Run(args);
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
      // inventory.
      ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
  }
  QString InventoryFile() const { return m_dir.filePath(QStringLiteral("cameras.json")); }
  CliResult Run(const QStringList& args) const {
    CliRunOptions options;
    options.env = {QStringLiteral("SONVELLE_INVENTORY_FILE=") + InventoryFile()};
    return RunCli(args, options);
  }
  // A file that cannot be opened gives an empty array, which differs from any inventory with
  // content.
  QByteArray Inventory() const {
    QFile file(InventoryFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The OFFSET cell of each row of `cameras list`, by the NAME cell.
  std::map<QString, QString> Offsets() const {
    const CliResult run = Run({"cameras", "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    std::map<QString, QString> offsets;
    if (lines.isEmpty()) return offsets;
    // The heading's position marks where the cells start, so the columns before it may change
    // width. A cell ends at the next space, and a name is read the same way, so camera names here
    // must be single words.
    const qsizetype at = lines[0].indexOf(QLatin1String("OFFSET"));
    EXPECT_GT(at, 0);
    for (qsizetype i = 1; i < lines.size(); ++i)
      offsets[lines[i].section(u' ', 0, 0)] = lines[i].mid(at).section(u' ', 0, 0);
    return offsets;
  }

  QTemporaryDir m_dir;
};

TEST_F(CliCameraOffset, OwnAndGroupOffsetsAddUpWithinTheRange) {
  EXPECT_EQ(Offsets(), (std::map<QString, QString>{{"Desk", "0"}, {"Hall", "0"}}));
  // The steps build on each other, and setting an offset replaces the old one. Hall goes -4, then
  // -4 + 3 = -1, then -4 + 3 + 6 = +5. Its own +2 makes 2 + 3 + 6 = 11, held at +6. Clearing loud
  // leaves 2 + 6 = 8, still held. Its own -6 against north's +6 ends at 0.
  const struct {
    QStringList set;  // the REF words and the offset
    std::map<QString, QString> listed;
  } steps[] = {
      {{"name:Hall", "-4"}, {{"Desk", "0"}, {"Hall", "-4"}}},
      {{"group:loud", "+3"}, {{"Desk", "+3"}, {"Hall", "-1"}}},
      {{"group:north", "6"}, {{"Desk", "+3"}, {"Hall", "+5"}}},
      {{"name:Hall", "+2"}, {{"Desk", "+3"}, {"Hall", "+6"}}},  // 11, held at +6
      {{"group:loud", "0"}, {{"Desk", "0"}, {"Hall", "+6"}}},
      {{"name:Desk", "name:Hall", "-6"}, {{"Desk", "-6"}, {"Hall", "0"}}},
  };
  for (const auto& step : steps) {
    QStringList args{"cameras", "set"};
    // The last word of a step is the offset and those before it are references, so one command can
    // set several cameras.
    args += step.set.mid(0, step.set.size() - 1);
    args += QStringList{"--loudness-offset", step.set.last()};
    const CliResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << r.err.constData();
    EXPECT_EQ(Offsets(), step.listed) << args.join(u' ').toStdString();
  }
  const CliResult json = Run({"cameras", "list", "--json"});
  // The output has one object per line, and the name check makes sure that index 1 really is Desk.
  const QJsonObject desk = QJsonDocument::fromJson(json.out.split('\n')[1]).object();
  EXPECT_EQ(desk["name"].toString(), QStringLiteral("Desk"));
  EXPECT_EQ(desk["loudness_offset"].toInt(), -6);
  const CliResult shown = Run({"cameras", "show", "name:Hall"});
  // The sum is -6 + 6 = 0. The group loud is back at 0 and is not listed among its parts.
  EXPECT_TRUE(shown.out.contains("loudness offset  0 dB (own -6, group north +6)"))
      << shown.out.constData();
}

TEST_F(CliCameraOffset, ABadWordIsAUsageErrorAndChangesNothing) {
  // Gives the file an offset other than 0, so that a bad command resetting it would be noticed.
  ASSERT_EQ(Run({"cameras", "set", "name:Hall", "--loudness-offset", "-2"}).exitCode, 0);
  const QByteArray before = Inventory();
  // The offsets cover a value just out of range, a fraction and a word. In the case with Nobody
  // the first reference is good, so it shows that Hall is not changed before the second one fails.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"set", "name:Hall", "--loudness-offset", "7"}, "from -6 to +6"},
      {{"set", "name:Hall", "--loudness-offset", "-2.5"}, "from -6 to +6"},
      {{"set", "name:Hall", "--loudness-offset", "loud"}, "from -6 to +6"},
      {{"set", "name:Hall"}, "set takes --loudness-offset DB"},
      {{"set", "--loudness-offset", "1"}, "set takes one REF or more"},
      {{"set", "name:Hall", "name:Nobody", "--loudness-offset", "1"}, "Nobody"},
      {{"set", "group:no good", "--loudness-offset", "1"}, "no group name"},
      {{"list", "--loudness-offset", "1"}, "--loudness-offset goes with set"},
      {{"show"}, "show takes one REF or more"},
      {{"show", "name:Nobody"}, "Nobody"},
  };
  for (const auto& c : cases) {
    const CliResult r = Run(QStringList{"cameras"} + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says))
        << c.args.join(u' ').toStdString() << ": " << r.err.constData();
    EXPECT_EQ(Inventory(), before) << c.args.join(u' ').toStdString();
  }
}

}  // namespace
}  // namespace cli_camera_offset_test
