// SPDX-License-Identifier: MIT
// Names given on the command line are taken exactly or refused: bytes that are not UTF-8 are
// named by their offset and change nothing, and a leading U+FEFF is kept as import keeps it.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

class CliHostileNames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  CliRunOptions Options() const {
    CliRunOptions options;
    options.env = {
        QStringLiteral("SONVELLE_INVENTORY_FILE=") + m_dir.filePath(QStringLiteral("cameras.json")),
        QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1")};
    return options;
  }
  CliResult Run(const QStringList& args) const { return RunCli(args, Options()); }
  // args, then one argument of raw bytes (a printf format: "\\377" is the byte 0xFF), which a
  // QString could not carry.
  CliResult RunWithRaw(const QStringList& args, const char* rawFormat) const {
    CliRunOptions options = Options();
    options.runAs = {
        QStringLiteral("/bin/sh"), QStringLiteral("-c"),
        QStringLiteral("exec \"$0\" \"$@\" \"$(printf '%1')\"").arg(QLatin1String(rawFormat))};
    return RunCli(args, options);
  }
  // The inventory's cameras by host, from `cameras export --json`.
  std::map<QString, QString> NamesByHost() const {
    const CliResult run = Run({"cameras", "export", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::map<QString, QString> names;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.out).array())
      names[value["host"].toString()] = value["name"].toString();
    return names;
  }

  QTemporaryDir m_dir;
};

TEST_F(CliHostileNames, BytesThatAreNotUtf8AreRefusedByOffsetAndChangeNothing) {
  ASSERT_EQ(Run({"cameras", "add", "10.0.0.1", "--name", "Gate"}).exitCode, 0);
  const struct {
    QStringList args;
    const char* raw;
    const char* said;
  } cases[] = {
      {{"cameras", "add", "10.0.0.2", "--name"},
       "Yard\\377",
       "the value of --name is not UTF-8 at byte 4"},
      {{"cameras", "add", "10.0.0.2", "--name"},
       "\\300\\257",
       "the value of --name is not UTF-8 at byte 0"},
      {{"cameras", "add", "10.0.0.2", "--name"},
       "Caf\\303",
       "the value of --name is not UTF-8 at byte 3"},
      {{"cameras", "add", "10.0.0.2", "--name"}, "\\355\\240\\200", "not UTF-8 at byte 0"},
      {{"cameras", "rename", "name:Gate"},
       "Gate \\342\\202",
       "the argument is not UTF-8 at byte 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const CliResult r = RunWithRaw(c.args, c.raw);
    EXPECT_EQ(r.exitCode, 2) << r.out.constData();
    EXPECT_TRUE(r.err.contains(c.said)) << r.err.constData();
    EXPECT_FALSE(r.err.contains("\xEF\xBF\xBD")) << "a byte was replaced by U+FFFD";
    EXPECT_EQ(NamesByHost(), (std::map<QString, QString>{{"10.0.0.1", "Gate"}}));
  }
}

// One rule for a leading byte order mark: kept, by add as by import.
TEST_F(CliHostileNames, ALeadingByteOrderMarkIsKeptByAddAsByImport) {
  const CliResult added =
      RunWithRaw({"cameras", "add", "10.0.0.1", "--name"}, "\\357\\273\\277Gate");
  ASSERT_EQ(added.exitCode, 0) << added.err.constData();
  const QString csv = m_dir.filePath(QStringLiteral("in.csv"));
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"
      "\xEF\xBB\xBFYard,,10.0.0.2,80,,,,,\r\n");
  file.close();
  const CliResult imported = Run({"cameras", "import", csv});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
  const QString mark(1, QChar(0xFEFF));
  EXPECT_EQ(NamesByHost(),
            (std::map<QString, QString>{{"10.0.0.1", mark + "Gate"}, {"10.0.0.2", mark + "Yard"}}));
}

}  // namespace
}  // namespace sonvelle::test
