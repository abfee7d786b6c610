// SPDX-License-Identifier: MIT
// The real sonvelle-cli against real simulated cameras, with the inventory in a private file:
// cameras named by name, MAC and group; import and export, with what a camera says of itself
// guarded against spreadsheets; --retry; a camera that moved.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <set>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

// Puts colons into the camera's bare hex digits, so 025356000007 becomes 02:53:56:00:00:07. It
// inserts from the right, at 10, 8, 6, 4 and 2, because each insertion shifts only what lies
// behind it; going from the left would need adjusted positions. The result is the form in which
// the tests look cameras up in Exported().
QString Mac(const CamSimCamera& camera) {
  QString mac = QString::fromStdString(camera.mac);
  for (int at = 10; at > 0; at -= 2) mac.insert(at, u':');
  return mac;
}

// The camera's own count of stop requests, which shows what reached it whatever the CLI printed. A
// missing or non-numeric count gives -1, so it cannot pass for a real zero in a check that nothing
// was sent.
int Stops(const CamSimProcess& sim) {
  return sim.Status()["requests"].toObject()["stop"].toInt(-1);
}

// Each test gets a fresh temporary folder, and the inventory file does not exist until a command
// writes it. Tests therefore share no cameras, and may delete the file midway to begin again from
// an empty inventory.
class CliInventory : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no command runs with a path built from
  // a folder that was not created.
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  QString InventoryFile() const { return m_dir.filePath(QStringLiteral("cameras.json")); }

  // A discoveryPort of 0 leaves SONVELLE_DISCOVERY_PORT out of the options. Runs that have to find
  // simulated cameras by searching pass the simulator's port instead.
  CliResult Run(const QStringList& args, uint16_t discoveryPort = 0) const {
    CliRunOptions options;
    // Both settings go into each run: the first keeps the test on its own inventory file, the
    // second points discovery at the loopback address.
    options.env = {QStringLiteral("SONVELLE_INVENTORY_FILE=") + InventoryFile(),
                   QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1")};
    if (discoveryPort != 0)
      options.env << QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(discoveryPort);
    options.timeoutMs = 30000;
    return RunCli(args, options);
  }

  // Each camera of the inventory as its JSON export has it, by MAC (or host:port).
  std::map<QString, QJsonObject> Exported() const {
    const CliResult run = Run({"cameras", "export", "--json"});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a map.
    // After a failed export the caller still gets a map, probably empty, and a later at() on it
    // throws.
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::map<QString, QJsonObject> cameras;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.out).array()) {
      const QJsonObject camera = value.toObject();
      const QString mac = camera["mac"].toString();
      // A camera without a MAC is filed under a key such as cam.example:8080. Two entries with the
      // same key would collapse into one, so the size of the map counts distinct keys.
      cameras[mac.isEmpty()
                  ? camera["host"].toString() + ':' + QString::number(camera["port"].toInt())
                  : mac] = camera;
    }
    return cameras;
  }

  // Stores a simulated camera at its real address with its MAC, so Exported() files it under
  // Mac(). The ASSERT leaves only this helper; the calling test goes on after a failure.
  void Add(const CamSimProcess& sim, size_t index, const QString& name) const {
    const CliResult run = Run({"cameras", "add", QString::fromStdString(CameraOf(sim, index)),
                               "--name", name, "--mac", Mac(sim.Camera(index))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
  }

  QTemporaryDir m_dir;
};

TEST_F(CliInventory, DiscoverKeepsCamerasOnlyWithSave) {
  CamSimProcess sim({"--count", "2", "--name", "Lobby", "--model", "QVM-415T"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(Run({"discover", "--json"}, sim.DiscoveryPort()).exitCode, 0);
  // This has to be checked before the run with --save, while the file's absence can still show
  // that a plain discover stored nothing.
  EXPECT_FALSE(QFile::exists(InventoryFile())) << "discover without --save wrote the inventory";

  const CliResult saved = Run({"discover", "--save"}, sim.DiscoveryPort());
  ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
  const auto cameras = Exported();
  ASSERT_EQ(cameras.size(), 2u);
  for (size_t i = 0; i < sim.Count(); ++i) {
    // at() throws if the camera was stored under another key, which gtest reports as a failure of
    // the test.
    const QJsonObject camera = cameras.at(Mac(sim.Camera(i)));
    EXPECT_EQ(camera["name"].toString().toStdString(), sim.Camera(i).name);
    EXPECT_EQ(camera["port"].toInt(), sim.Port(i));
    EXPECT_EQ(camera["model"].toString(), "QVM-415T");
    EXPECT_FALSE(camera["last_seen"].toString().isEmpty());
  }
}

// --all brings a known camera's address up to date and labels its row, but keeps no new one.
TEST_F(CliInventory, AllRefreshesKnownCamerasAndAddsNone) {
  CamSimProcess sim({"--count", "2", "--name", "Shop"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // Camera 0 is stored with its true MAC but with port 1, where it does not listen. Only a search
  // that matches by MAC can put the address right.
  ASSERT_EQ(Run({"cameras", "add", "127.0.0.1:1", "--name", "Till", "--mac", Mac(sim.Camera(0))})
                .exitCode,
            0);
  const CliResult run = Run({"stop", "--all", "--json"}, sim.DiscoveryPort());
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  const auto rows = RowsByCamera(run.out);
  ASSERT_EQ(rows.size(), 2u) << run.out.constData();
  // The row is found under the camera's real address, yet carries the name from the inventory and
  // not the one the simulator announces.
  EXPECT_EQ(rows.at(CameraOf(sim, 0))["name"].toString(), "Till");
  EXPECT_FALSE(rows.at(CameraOf(sim, 1)).contains("name")) << "an unknown camera was labelled";
  const auto cameras = Exported();
  ASSERT_EQ(cameras.size(), 1u) << "--all kept a camera nobody asked to keep";
  const QJsonObject till = cameras.begin()->second;
  // The stored port has gone from 1 to the port the camera really listens on.
  EXPECT_EQ(till["port"].toInt(), sim.Port(0));
  EXPECT_EQ(till["name"].toString(), "Till") << "a search renamed the camera";
  // Only the end is compared, because other text comes before the outcome.
  EXPECT_TRUE(till["last_result"].toString().endsWith("stop ok"));
}

TEST_F(CliInventory, NamesMacsAndGroupsChooseTheCamerasServed) {
  CamSimProcess sim({"--count", "3", "--name", "Lobby", "--model", "QVM-415T"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(Run({"discover", "--save"}, sim.DiscoveryPort()).exitCode, 0);
  // Names count from 1 and indexes from 0, so Lobby-2 is camera 1. The group holds cameras 1 and
  // 2, one chosen by name and one by MAC.
  const CliResult grouped =
      Run({"cameras", "group", "floor1", "name:Lobby-2", "mac:" + Mac(sim.Camera(2))});
  ASSERT_EQ(grouped.exitCode, 0) << grouped.err.constData();
  const QString list = m_dir.filePath(QStringLiteral("list"));
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The list opens with a remark line and writes the name in lower case; the case that uses it
  // expects camera 0 alone, so the remark is skipped and the case of the letters does not matter.
  file.write("# by name\nname:lobby-1\n");
  file.close();

  const struct {
    QStringList args;
    // Indexes of the cameras that must be served. Choices add up and a camera chosen twice is
    // served once: name:Lobby-2 with floor1, which already holds it, gives {1, 2} and two rows.
    std::set<size_t> served;
  } cases[] = {
      {{"--camera", "name:Lobby-1"}, {0}},
      {{"--camera", "mac:" + Mac(sim.Camera(1)).toLower()}, {1}},
      // The twelve digits a search answer gives are taken as well.
      {{"--camera", "mac:" + QString::fromStdString(sim.Camera(1).mac)}, {1}},
      {{"--group", "floor1"}, {1, 2}},
      {{"--group", "floor1", "--camera", QString::fromStdString(CameraOf(sim, 0))}, {0, 1, 2}},
      {{"--cameras", list}, {0}},
      {{"--camera", "name:Lobby-2", "--group", "floor1"}, {1, 2}},
  };
  for (const auto& c : cases) {
    const CliResult run = Run(QStringList{"stop", "--json"} + c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << run.err.constData();
    const auto rows = RowsByCamera(run.out);
    // The equal count, together with the lookup of each expected camera below, proves that no
    // other camera was served.
    EXPECT_EQ(rows.size(), c.served.size()) << c.args.join(' ').toStdString() << run.out.data();
    for (const size_t i : c.served) {
      ASSERT_TRUE(rows.count(CameraOf(sim, i))) << c.args.join(' ').toStdString();
      const QJsonObject row = rows.at(CameraOf(sim, i));
      EXPECT_EQ(row["name"].toString().toStdString(), sim.Camera(i).name);
      EXPECT_EQ(row["mac"].toString(), Mac(sim.Camera(i)));
      EXPECT_EQ(row["model"].toString(), "QVM-415T");
      EXPECT_EQ(row["status"].toInt(), 200);
    }
  }
  // The run's result is kept with each known camera.
  EXPECT_TRUE(Exported().at(Mac(sim.Camera(1)))["last_result"].toString().endsWith("stop ok"));
}

TEST_F(CliInventory, ReferenceThatNamesNothingIsAUsageErrorNamingIt) {
  CamSimProcess sim({"--name", "Porch"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Add(sim, 0, QStringLiteral("Porch"));
  const QString list = m_dir.filePath(QStringLiteral("list"));
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("name:Porch\nmac:02:00:00:00:00:99\n");
  file.close();
  // The second case pairs a known camera with an unknown group: one bad reference stops the whole
  // run, including its good part.
  const struct {
    QStringList args;
    const char* named;
  } cases[] = {
      {{"--camera", "name:Attic"}, "name:Attic"},
      {{"--camera", "name:Porch", "--group", "nowhere"}, "nowhere"},
      {{"--cameras", list}, "line 2"},
      {{"--camera", "mac:zz"}, "zz"},
  };
  for (const auto& c : cases) {
    const CliResult run = Run(QStringList{"stop"} + c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.named)) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty()) << "a camera was served: " << run.out.constData();
  }
  // Checked once after all the runs, at the camera itself, since empty output alone would not
  // prove that no request was sent.
  EXPECT_EQ(Stops(sim), 0) << "a request went out";
}

TEST_F(CliInventory, CsvExportImportsBackTheSameAndABadLineChangesNothing) {
  // The comma in the name makes the CSV quote the field, and the MAC is given with hyphens
  // although the later references and the output use colons.
  ASSERT_EQ(
      Run({"cameras", "add", "10.1.2.3", "--name", "Gate, north", "--mac", "02-53-56-00-00-07"})
          .exitCode,
      0);
  ASSERT_EQ(Run({"cameras", "add", "cam.example:8080", "--name", "Yard \"B\""}).exitCode, 0);
  // A group accepts a reference by name beside a plain host and port. The second camera has no
  // MAC, so its address is what identifies it.
  ASSERT_EQ(Run({"cameras", "group", "outside", "name:Gate, north", "cam.example:8080"}).exitCode,
            0);
  ASSERT_EQ(Run({"cameras", "rename", "mac:02:53:56:00:00:07", "Gate"}).exitCode, 0);
  // The twelve digits of a search answer name the same camera.
  const CliResult renamed = Run({"cameras", "rename", "mac:025356000007", "Gate"});
  ASSERT_EQ(renamed.exitCode, 0) << renamed.err.constData();
  EXPECT_EQ(renamed.out, "renamed 02:53:56:00:00:07\n");
  const CliResult exported = Run({"cameras", "export"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.constData();
  EXPECT_TRUE(
      exported.out.startsWith("name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"))
      << exported.out.constData();
  // Quotes inside a field are doubled and the field is wrapped in quotes, so Yard "B" is written
  // as "Yard ""B""".
  EXPECT_TRUE(exported.out.contains("\"Yard \"\"B\"\"\"")) << exported.out.constData();
  const QString csv = WriteFile(m_dir.path(), QStringLiteral("export.csv"), exported.out);

  // Into an empty inventory and out again: the same bytes.
  ASSERT_TRUE(QFile::remove(InventoryFile()));
  const CliResult imported = Run({"cameras", "import", csv});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
  // Comparing bytes covers the groups, the quoting and the order of the rows as well as the names.
  EXPECT_EQ(Run({"cameras", "export"}).out, exported.out);

  QByteArray bad = exported.out;
  bad += "Shed,02:53:56:00:00:08,10.1.2.4,99999,,,,,\r\n";
  const QString badFile = WriteFile(m_dir.path(), QStringLiteral("bad.csv"), bad);
  ASSERT_TRUE(QFile::remove(InventoryFile()));
  // The inventory now holds a camera that the file lacks. Had the import kept its two good rows
  // before reaching the bad one, the export would differ from the one taken here.
  ASSERT_EQ(Run({"cameras", "add", "10.9.9.9", "--name", "Only"}).exitCode, 0);
  const QByteArray before = Run({"cameras", "export"}).out;
  const CliResult refused = Run({"cameras", "import", badFile});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(refused.err.contains("line 4")) << refused.err.constData();
  EXPECT_EQ(Run({"cameras", "export"}).out, before) << "a refused import changed the inventory";
}

// What a camera says of itself is data: a name and firmware that a spreadsheet would evaluate
// leave `cameras export --csv` behind an apostrophe, and `cameras import` takes them back as
// the camera sent them.
TEST_F(CliInventory, FormulasACameraSendsAreExportedGuardedAndImportedAsSent) {
  // The quotes and the comma make this name need CSV quoting as well as the guard, so the export
  // has to combine the two.
  const std::string name = "=HYPERLINK(\"http://x\",\"y\")";
  const std::string firmware = "+1+1";
  CamSimProcess sim({"--name", name, "--firmware", firmware, "--model", "QVM-415T"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const CliResult saved = Run({"discover", "--save"}, sim.DiscoveryPort());
  ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
  ASSERT_EQ(Run({"cameras", "add", "10.1.2.3", "--name", "-2"}).exitCode, 0);
  ASSERT_EQ(Run({"cameras", "add", "10.1.2.4", "--name", "@SUM(A1)"}).exitCode, 0);
  // This name already begins with an apostrophe. It is exported with a second one, so that taking
  // one off at import gives 'kept back and not kept.
  ASSERT_EQ(Run({"cameras", "add", "10.1.2.5", "--name", "'kept"}).exitCode, 0);
  const auto before = Exported();
  // The JSON export shows the name as the camera sent it: the apostrophe belongs to the CSV and is
  // not stored.
  ASSERT_EQ(before.at(Mac(sim.Camera())).value("name").toString().toStdString(), name);
  ASSERT_EQ(before.at(Mac(sim.Camera())).value("firmware").toString().toStdString(), firmware);

  const CliResult exported = Run({"cameras", "export", "--csv"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.constData();
  for (const char* field : {"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",", ",\"'+1+1\",",
                            "\"'-2\",", "\"'@SUM(A1)\",", "\"''kept\","})
    EXPECT_TRUE(exported.out.contains(field)) << field << " in " << exported.out.constData();
  // No field of these starts bare with what a spreadsheet evaluates (their quoted commas
  // split only quoted text).
  for (const QByteArray& line : exported.out.split('\n'))
    for (const QByteArray& field : line.chopped(line.endsWith('\r') ? 1 : 0).split(','))
      EXPECT_FALSE(!field.isEmpty() && QByteArray("=+-@\t\r").contains(field.at(0)))
          << field.constData();

  const QString csv = WriteFile(m_dir.path(), QStringLiteral("export.csv"), exported.out);
  ASSERT_TRUE(QFile::remove(InventoryFile()));
  const CliResult imported = Run({"cameras", "import", csv});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
  EXPECT_EQ(Exported(), before);
  // A second export gives the same bytes, so guards do not pile up over repeated round trips.
  EXPECT_EQ(Run({"cameras", "export", "--csv"}).out, exported.out);
}

TEST_F(CliInventory, RetryServesOnlyTheFailedCameras) {
  // Two simulators, each with its own MAC so that the inventory keeps them apart. The second
  // answers with status 500, which makes its stop fail each time.
  CamSimProcess good({"--name", "Good", "--mac", "02:53:56:00:01:01"});
  CamSimProcess bad({"--name", "Bad", "--mac", "02:53:56:00:02:01", "--status", "500"});
  ASSERT_TRUE(good.Started()) << good.Error();
  ASSERT_TRUE(bad.Started()) << bad.Error();
  Add(good, 0, QStringLiteral("Good"));
  Add(bad, 0, QStringLiteral("Bad"));

  const CliResult first = Run({"stop", "--json", "--camera", "name:Good", "--camera", "name:Bad"});
  // One failed camera is enough for exit code 1, though the other one succeeded.
  EXPECT_EQ(first.exitCode, 1);
  ASSERT_EQ(RowsByCamera(first.out).size(), 2u) << first.out.constData();
  const QString report = WriteFile(m_dir.path(), QStringLiteral("report"), first.out);
  EXPECT_TRUE(Exported().at(Mac(bad.Camera()))["last_result"].toString().contains("failed"));

  // Taken after the first run, which has already stopped the good camera; the retry must leave
  // this count unchanged.
  const int goodStops = Stops(good);
  const CliResult again = Run({"stop", "--json", "--retry", report});
  // The retried camera still answers 500, so the exit code is 1 again, for its single row.
  EXPECT_EQ(again.exitCode, 1) << again.err.constData();
  const auto rows = RowsByCamera(again.out);
  ASSERT_EQ(rows.size(), 1u) << again.out.constData();
  EXPECT_EQ(rows.begin()->first, CameraOf(bad));
  EXPECT_EQ(rows.begin()->second["status"].toInt(), 500);
  EXPECT_EQ(Stops(good), goodStops) << "the camera that succeeded was served";

  // A report in which nothing failed leaves nothing to do.
  const QString clean = WriteFile(m_dir.path(), QStringLiteral("clean"),
                                  QByteArray("{\"camera\":\"") + CameraOf(good).c_str() +
                                      "\",\"slot\":null,\"status\":200,\"bytes\":0,\"ms\":1,"
                                      "\"error\":null}\n");
  const CliResult none = Run({"stop", "--retry", clean});
  EXPECT_EQ(none.exitCode, 0) << none.err.constData();
  EXPECT_TRUE(none.out.isEmpty());
  const QString broken = WriteFile(m_dir.path(), QStringLiteral("broken"), "not json\n");
  // A report that cannot be read as JSON is a usage error with code 2, unlike a readable report
  // without failures, which ends with 0.
  EXPECT_EQ(Run({"stop", "--retry", broken}).exitCode, 2);
}

TEST_F(CliInventory, ACameraThatMovedIsFoundByItsMacAndServedThere) {
  // Chosen before any camera starts, because the simulator's environment and both CLI runs must
  // use the same discovery port.
  const uint16_t discovery = FreeUdpPort();
  const std::vector<std::string> env = {"SONVELLE_DISCOVERY_PORT=" + std::to_string(discovery)};
  const std::vector<std::string> flags = {"--name", "Hall", "--mac", "02:53:56:00:03:01"};
  // The callback stores the camera through discover --save and returns whether that worked. It
  // uses EXPECT because an ASSERT cannot return from a lambda that yields a bool.
  const auto moved = sonvelle::test::StartMovedCamera(flags, env, [&] {
    const CliResult saved = Run({"discover", "--save"}, discovery);
    EXPECT_EQ(saved.exitCode, 0) << saved.err.constData();
    return saved.exitCode == 0;
  });
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(moved.camera, nullptr);
  const CamSimProcess& after = *moved.camera;

  const CliResult run = Run({"stop", "--json", "--camera", "name:Hall"}, discovery);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  const auto rows = RowsByCamera(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out.constData();
  // The camera was chosen by name only, so a row under its present address shows that the run did
  // not stay with the stored one.
  EXPECT_EQ(rows.begin()->first, CameraOf(after));
  EXPECT_EQ(rows.begin()->second["status"].toInt(), 200);
  // The notice goes to the error stream, which leaves the JSON rows on standard output readable.
  EXPECT_TRUE(run.err.contains("moved")) << run.err.constData();
  EXPECT_EQ(Stops(after), 1);
  const QJsonObject stored = Exported().at(QStringLiteral("02:53:56:00:03:01"));
  // The new port is written back to the inventory, under the same MAC.
  EXPECT_EQ(stored["port"].toInt(), after.Port());
  EXPECT_TRUE(stored["last_result"].toString().endsWith("stop ok"));
}

}  // namespace
}  // namespace sonvelle::test
