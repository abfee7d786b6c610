// SPDX-License-Identifier: MIT
// sonvelle-cli cameras check and the STATE of cameras list, against real simulated cameras
// with the inventory in a private file: before any check, after a good one, and after a
// camera stopped; the JSON fields; usage errors that change nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"
#include "tests/support/PortHold.h"
#include "tests/support/StreamCamera.h"

namespace sonvelle::test {
namespace {

// Starts simulated cameras, adds them to a private inventory through the command line program and
// follows their state from one run to the next. Each Run is a new process, so a state or failure
// count seen later must have come from the inventory file. States reads the table and ListedJson
// the JSON form of the same list. The tests rely on the exit codes: 0 when all checked cameras are
// well, 1 when one fails, 2 for a usage error.
class CliHealth : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  QString InventoryFile() const { return m_dir.filePath(QStringLiteral("cameras.json")); }

  // The search address is limited to loopback, and TZ=UTC fixes the zone in which the table prints
  // times. With port 0 the discovery port variable is not set at all.
  CliResult Run(const QStringList& args, uint16_t discoveryPort = 0) const {
    CliRunOptions options;
    options.env = {QStringLiteral("SONVELLE_INVENTORY_FILE=") + InventoryFile(),
                   QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1"), QStringLiteral("TZ=UTC")};
    if (discoveryPort != 0)
      options.env << QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort);
    options.timeoutMs = 30000;
    return RunCli(args, options);
  }

  // The STATE cell of each camera row of `cameras list`, by the NAME cell.
  std::map<QString, QString> States() const {
    const CliResult run = Run({"cameras", "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    std::map<QString, QString> states;
    if (lines.isEmpty()) return states;
    // A state can hold spaces, as in "offline: refused since 10:15", so the cell is cut from its
    // heading to the next one, MODEL, and trimmed rather than ended at the first space.
    const qsizetype state = lines[0].indexOf(QLatin1String("STATE"));
    const qsizetype model = lines[0].indexOf(QLatin1String("MODEL"));
    EXPECT_GT(state, 0);
    for (qsizetype i = 1; i < lines.size(); ++i)
      states[lines[i].section(u' ', 0, 0)] = lines[i].mid(state, model - state).trimmed();
    return states;
  }

  std::map<QString, QJsonObject> ListedJson() const {
    const CliResult run = Run({"cameras", "list", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::map<QString, QJsonObject> cameras;
    for (const QByteArray& line : run.out.split('\n')) {
      // The output ends in a line break, which leaves an empty last piece.
      if (line.isEmpty()) continue;
      const QJsonObject camera = QJsonDocument::fromJson(line).object();
      cameras[camera["name"].toString()] = camera;
    }
    return cameras;
  }

  QTemporaryDir m_dir;
};

TEST_F(CliHealth, ListShowsEachStateBeforeAndAfterACameraStops) {
  CamSimProcess up;
  CamSimProcess down;
  ASSERT_TRUE(up.Started()) << up.Error();
  ASSERT_TRUE(down.Started()) << down.Error();
  for (const auto& [name, sim] : {std::pair{"Up", &up}, std::pair{"Down", &down}}) {
    const QString address = QStringLiteral("%1:%2").arg(sim->Host().c_str()).arg(sim->Port());
    ASSERT_EQ(Run({"cameras", "add", address, "--name", name}).exitCode, 0);
  }
  EXPECT_EQ(States(), (std::map<QString, QString>{{"Up", "unknown"}, {"Down", "unknown"}}));
  // Before any check the cause and the time are empty; a missing field would read as empty too.
  const std::map<QString, QJsonObject> never = ListedJson();
  EXPECT_EQ(never.at("Up")["state"].toString(), "unknown");
  EXPECT_EQ(never.at("Up")["cause"].toString(), "");
  EXPECT_EQ(never.at("Up")["since"].toString(), "");

  const CliResult good = Run({"cameras", "check"});
  EXPECT_EQ(good.exitCode, 0) << good.err.constData();
  EXPECT_EQ(States(), (std::map<QString, QString>{{"Up", "online"}, {"Down", "online"}}));

  // The expected cause is a refused connection, so the freed port must not pass to another program
  // before the check.
  ASSERT_TRUE(down.StopAndHoldPorts());
  // Three rounds because the count matters: three failures take the camera offline here, while in
  // the next test two leave it unknown. The short interval only keeps the test quick.
  const CliResult rounds = Run({"cameras", "check", "--rounds", "3", "--interval", "0.05"});
  EXPECT_EQ(rounds.exitCode, 1) << rounds.err.constData();
  EXPECT_EQ(rounds.out.count("round "), 3) << rounds.out.constData();
  const std::map<QString, QJsonObject> after = ListedJson();
  const QJsonObject gone = after.at("Down");
  EXPECT_EQ(gone["state"].toString(), "offline");
  EXPECT_EQ(gone["cause"].toString(), "refused");
  EXPECT_EQ(gone["failures"].toInt(), 3);
  // The time of the failure is not known beforehand, so it is taken from the JSON and used to
  // build the text expected in the table. That text is in UTC, as the program runs with TZ=UTC.
  const QDateTime since = QDateTime::fromString(gone["since"].toString(), Qt::ISODate);
  ASSERT_TRUE(since.isValid()) << gone["since"].toString().toStdString();
  EXPECT_EQ(after.at("Up")["state"].toString(), "online");
  EXPECT_EQ(after.at("Up")["failures"].toInt(), 0);
  EXPECT_EQ(
      States(),
      (std::map<QString, QString>{
          {"Up", "online"},
          {"Down", "offline: refused since " + since.toUTC().toString(QStringLiteral("HH:mm"))}}));
}

TEST_F(CliHealth, CheckTakesReferencesAndPrintsJsonPerCameraAndRound) {
  // Both cameras answer with an error status, so C0 would fail as well if it were checked.
  CamSimProcess sim({"--count", "2", "--status", "500"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  for (size_t i = 0; i < 2; ++i) {
    const QString address = QStringLiteral("%1:%2").arg(sim.Host(i).c_str()).arg(sim.Port(i));
    ASSERT_EQ(Run({"cameras", "add", address, "--name", QStringLiteral("C%1").arg(i)}).exitCode, 0);
  }
  ASSERT_EQ(Run({"cameras", "group", "lobby", "name:C1"}).exitCode, 0);
  const CliResult run =
      Run({"cameras", "check", "group:lobby", "--json", "--rounds", "2", "--interval", "0.05"});
  EXPECT_EQ(run.exitCode, 1) << run.err.constData();
  const QList<QByteArray> lines = run.out.trimmed().split('\n');
  // One camera in two rounds gives two lines; checking C0 too would give four.
  ASSERT_EQ(lines.size(), 2) << run.out.constData();
  for (int round = 1; round <= 2; ++round) {
    const QJsonObject row = QJsonDocument::fromJson(lines[round - 1]).object();
    SCOPED_TRACE(round);
    EXPECT_EQ(row["round"].toInt(), round);
    EXPECT_EQ(row["name"].toString(), "C1");
    // The default is the opposite of what is expected, so a missing field fails the test.
    EXPECT_EQ(row["ok"].toBool(true), false);
    EXPECT_EQ(row["cause"].toString(), "status 500");
    // Failures add up over the rounds of one run, 1 and then 2.
    EXPECT_EQ(row["failures"].toInt(), round);
    EXPECT_EQ(row["state"].toString(), "unknown");
  }
  EXPECT_EQ(States().at("C0"), "unknown");  // not named, not checked
  EXPECT_EQ(States().at("C1"), "unknown (2 failed: status 500)");
}

// A stream camera is checked where it talks: its row names its URL, and a camera without a
// talk track fails its check with that cause while a fine one is online.
TEST_F(CliHealth, StreamCamerasAreCheckedAtTheirUrls) {
  // The password is the one written to the credentials file below, so the failure of the second
  // camera comes from its missing talk track and not from the login.
  StreamCamera fine({}, {"SONVELLE_CAMSIM_PASSWORD=pw"});
  StreamCamera mute({"--rtsp-no-talk"}, {"SONVELLE_CAMSIM_PASSWORD=pw"});
  ASSERT_TRUE(fine.Started()) << fine.Process().Error();
  ASSERT_TRUE(mute.Started()) << mute.Process().Error();
  const QString credentials = m_dir.filePath(QStringLiteral("camera.credentials"));
  QFile file(credentials);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("admin:pw\n");
  // Closing writes out the buffered text; the program that reads the file is another process.
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  const QString fineUrl = QString::fromStdString(fine.Url());
  const QString muteUrl = QString::fromStdString(mute.Url());
  for (const auto& [url, name] : {std::pair{fineUrl, "Fine"}, std::pair{muteUrl, "Mute"}}) {
    const CliResult added = Run({"cameras", "add", "--rtsp", url, "--name", QString(name),
                                 "--credentials-file", credentials});
    ASSERT_EQ(added.exitCode, 0) << added.err.constData();
  }
  const CliResult run = Run({"cameras", "check", "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.err.constData();
  std::map<QString, QJsonObject> rows;
  for (const QByteArray& line : run.out.trimmed().split('\n')) {
    const QJsonObject row = QJsonDocument::fromJson(line).object();
    rows[row["name"].toString()] = row;
  }
  // Checked first because looking up a missing name in the map would add an empty row.
  ASSERT_EQ(rows.size(), 2u) << run.out.constData();
  EXPECT_EQ(rows["Fine"]["camera"].toString(), fineUrl);
  EXPECT_EQ(rows["Fine"]["ok"].toBool(false), true);
  EXPECT_EQ(rows["Mute"]["camera"].toString(), muteUrl);
  EXPECT_EQ(rows["Mute"]["cause"].toString(), "no talk track");
  const CliResult table = Run({"cameras", "check"});
  EXPECT_TRUE(table.out.contains(fineUrl.toUtf8())) << table.out.constData();
}

// A camera whose address changed (DHCP) gives no answer where it was: the search that follows
// finds its MAC elsewhere, and the check there keeps it online at its new address.
TEST_F(CliHealth, ACameraThatMovedIsFollowedAndStaysOnline) {
  // The cameras and the program are given the same free port, which keeps the search apart from
  // other tests on this machine.
  const uint16_t discovery = FreeUdpPort();
  const std::vector<std::string> env = {"SONVELLE_DISCOVERY_PORT=" + std::to_string(discovery)};
  // The callback puts the camera into the inventory and checks it once, so that its old address
  // and an online state are on record. It uses EXPECT because gtest's ASSERT macros need a
  // function that returns void; the result tells the helper whether both steps worked.
  const auto moved = StartMovedCamera({"--name", "Gate", "--mac", "02:53:56:00:04:01"}, env, [&] {
    const CliResult saved = Run({"discover", "--save"}, discovery);
    EXPECT_EQ(saved.exitCode, 0) << saved.err.constData();
    return saved.exitCode == 0 && Run({"cameras", "check"}, discovery).exitCode == 0;
  });
  ASSERT_NE(moved.camera, nullptr);
  const CliResult run = Run({"cameras", "check", "--json"}, discovery);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  // The whole output is parsed as one object, so a second row would break the parse and leave the
  // fields empty.
  const QJsonObject row = QJsonDocument::fromJson(run.out.trimmed()).object();
  EXPECT_EQ(row["camera"].toString().toStdString(),
            moved.camera->Host() + ':' + std::to_string(moved.camera->Port()));
  EXPECT_EQ(row["ok"].toBool(false), true);
  EXPECT_EQ(row["state"].toString(), "online");
  const QJsonObject stored = ListedJson().at("Gate");
  // The new port was stored as well, so the next check starts at the right place.
  EXPECT_EQ(stored["port"].toInt(), moved.camera->Port());
  EXPECT_EQ(stored["state"].toString(), "online");
  // The default of -1 keeps a missing field from passing as 0.
  EXPECT_EQ(stored["failures"].toInt(-1), 0);
}

TEST_F(CliHealth, BadCheckOptionsAreUsageErrorsThatChangeNothing) {
  // No simulator runs in this test; adding a camera does not need it to answer.
  ASSERT_EQ(Run({"cameras", "add", "127.0.0.1:9", "--name", "A"}).exitCode, 0);
  QFile file(InventoryFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  // The messages stop before the upper limits, so most of those can change without touching this
  // table. The cases include a number with a trailing letter, an option given to the wrong command
  // and a camera that does not exist.
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"cameras", "check", "--rounds", "0"}, "--rounds takes a number from 1 to"},
      {{"cameras", "check", "--rounds", "2x"}, "--rounds takes a number from 1 to"},
      {{"cameras", "check", "--interval", "0"}, "--interval takes seconds from 0.01 to"},
      {{"cameras", "check", "--interval", "soon"}, "--interval takes seconds from"},
      {{"cameras", "check", "--time-limit", "-1"}, "--time-limit takes seconds from 0.1 to"},
      {{"cameras", "check", "--jobs", "0"}, "--jobs takes a number from 1 to 256"},
      {{"cameras", "list", "--rounds", "2"}, "go with check"},
      {{"cameras", "check", "name:Nobody"}, "Nobody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const CliResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    // Nothing on standard output means that the options were refused before any row was printed.
    EXPECT_EQ(run.out, "");
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

}  // namespace
}  // namespace sonvelle::test
