// SPDX-License-Identifier: MIT
// Camera names that try to steer the terminal or forge rows: the discover table shows
// them as visible escapes (a pipe gets the same as a terminal would), and --json keeps
// them exactly, as valid UTF-8 with JSON's own escapes. Bytes that are not valid UTF-8
// are read as Latin-1, never dropped.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

struct NameCase {
  const char* label;
  std::string wireName;  // the bytes the camera sends as its name
  std::string shown;     // the table's NAME cell (UTF-8)
  QString json;          // the JSON "name"
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class CliDiscoverHostileName : public testing::TestWithParam<NameCase> {};

struct DiscoverRun {
  int status = -1;
  std::string out;
  std::string err;
};

DiscoverRun Discover(const QStringList& args, uint16_t discoveryPort) {
  CliRunOptions options;
  options.env = {QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"),
                 QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort)};
  const CliResult r = RunCli(args, options);
  return {r.exitCode, r.out.toStdString(), r.err.toStdString()};
}

// C0 codes other than the line ends, and (for the table) DEL; JSON itself may carry a raw DEL.
bool HasRawControl(const std::string& text, bool delToo = true) {
  for (const unsigned char c : text)
    if ((c < 0x20 && c != '\n') || (delToo && c == 0x7F)) return true;
  return false;
}

TEST_P(CliDiscoverHostileName, TableEscapesAndJsonKeepsTheName) {
  const NameCase& c = GetParam();
  CamSimProcess sim({"--name", c.wireName, "--mac", "02:00:00:00:00:07"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const DiscoverRun table = Discover({"discover"}, sim.DiscoveryPort());
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_FALSE(HasRawControl(table.out)) << table.out;
  const QStringList lines = QString::fromStdString(table.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << "a name must not make a row of its own:\n" << table.out;
  const std::string row = lines[1].toStdString();
  EXPECT_EQ(row.substr(0, c.shown.size()), c.shown) << row;
  // The row's other cells are the camera's own, in their columns.
  EXPECT_EQ(lines[0].indexOf("IP"), lines[1].indexOf("127.0.0.1")) << table.out;
  EXPECT_EQ(lines[0].indexOf("MAC"), lines[1].indexOf("02:00:00:00:00:07")) << table.out;

  const DiscoverRun json = Discover({"discover", "--json"}, sim.DiscoveryPort());
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_FALSE(HasRawControl(json.out, false)) << json.out;
  ASSERT_EQ(json.out.back(), '\n');
  QJsonParseError error;
  const QByteArray line = QByteArray::fromStdString(json.out).chopped(1);
  EXPECT_FALSE(line.contains('\n')) << json.out;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  EXPECT_EQ(QString::fromUtf8(line).toUtf8(), line) << "not valid UTF-8: " << json.out;
  EXPECT_EQ(document.object()["name"].toString(), c.json) << json.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliDiscoverHostileName,
    testing::Values(
        NameCase{"WindowTitle", "\x1b]0;owned\x07Porch", "\\x1b]0;owned\\x07Porch",
                 QStringLiteral("\x1b]0;owned\x07Porch")},
        NameCase{"ClearAndColour", "\x1b[2J\x1b[31mRed", "\\x1b[2J\\x1b[31mRed",
                 QStringLiteral("\x1b[2J\x1b[31mRed")},
        NameCase{"ForgedRow", "Porch\n10.66.66.66 99", "Porch\\n10.66.66.66 99",
                 QStringLiteral("Porch\n10.66.66.66 99")},
        NameCase{"CarriageReturnTabDel", "A\rB\tC\x7f", "A\\rB\\tC\\x7f",
                 QStringLiteral("A\rB\tC\x7f")},
        NameCase{"C1Csi",
                 "X\xc2\x9b"
                 "2JY",
                 "X\\u009b2JY",
                 QString::fromUtf8("X\xc2\x9b"
                                   "2JY")},
        NameCase{"BidiOverride",
                 "cam\xe2\x80\xae"
                 "gpj.exe",
                 "cam\\u202egpj.exe",
                 QString::fromUtf8("cam\xe2\x80\xae"
                                   "gpj.exe")},
        NameCase{"BackslashStaysUnambiguous", "A\\x1b", "A\\\\x1b", QStringLiteral("A\\x1b")},
        NameCase{"Latin1Byte", "Caf\xe9", "Caf\xc3\xa9", QString::fromUtf8("Caf\xc3\xa9")},
        NameCase{"Latin1AmongUtf8", "\xe9t\xc3\xa9 \xff", "\xc3\xa9t\xc3\xa9 \xc3\xbf",
                 QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xc3\xbf")},
        NameCase{"PlainUtf8",
                 "K\xc3\xbc"
                 "che",
                 "K\xc3\xbc"
                 "che",
                 QString::fromUtf8("K\xc3\xbc"
                                   "che")}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sonvelle::test
