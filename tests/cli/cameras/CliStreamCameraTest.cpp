// SPDX-License-Identifier: MIT
// The real sonvelle-cli with stream cameras: cameras add --rtsp takes a URL without secrets and
// a private credentials file (kept by its path alone), list and show tell the kinds apart, and
// a slot command given a stream camera says so and serves the slot cameras beside it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CliRun.h"

namespace sonvelle::test {
namespace {

// Each test drives the command line program through Run and checks its exit code, its two output
// streams and, for adds, the inventory file. The fixture's temporary folder is new for each test
// and holds that file beside the credentials files, so what one run adds is what the next run of
// the same test finds. Cameras are therefore added first, then listed, shown, removed or
// commanded. The password mixes ':', '@', '/', '%' and a space, which matter in URLs; the checks
// look for its start, s3cret, which would still be found if the rest were percent-encoded.
constexpr char kPassword[] = "s3cret:@/% x";

class CliStreamCamera : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

  CliResult Run(const QStringList& args) const {
    CliRunOptions options;
    // The inventory lies in the test's own folder, so runs share it within a test and leave the
    // user's own inventory alone.
    options.env = {QStringLiteral("SONVELLE_INVENTORY_FILE=") + Path("cameras.json"),
                   QStringLiteral("SONVELLE_DISCOVERY_ADDRS=127.0.0.1")};
    // Relative names on the command line, such as "private", resolve in this folder, where
    // Credentials puts its files.
    options.workingDirectory = m_dir.path();
    options.timeoutMs = 30000;
    return RunCli(args, options);
  }

  // A credentials file of that mode; its password must never show anywhere.
  QString Credentials(const char* name, int mode) const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The user name ends at the first colon; the password holds a colon of its own.
    file.write(QByteArray("till:") + kPassword + "\n");
    file.close();
    // The mode is set after writing: an explicit chmod is not narrowed by the umask, and a file
    // already at 0400 could not be opened for writing by an ordinary user.
    EXPECT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), mode_t(mode)), 0);
    return file.fileName();
  }

  // A file that cannot be opened reads as empty, so a comparison of before and after also works
  // while no inventory exists yet.
  QByteArray InventoryText() const {
    QFile file(Path("cameras.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir m_dir;
};

TEST_F(CliStreamCamera, AddTakesAUrlWithoutSecretsAndAPrivateCredentialsFile) {
  Credentials("private", 0600);
  Credentials("stricter", 0400);
  Credentials("open", 0644);
  Credentials("group", 0640);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
  const struct {
    QStringList args;
    int exitCode;
    const char* said;  // in the added line, or in the error
  } cases[] = {
      {{"--rtsp", "rtsp://10.0.0.5/onvif/media", "--name", "Till", "--credentials-file", "private"},
       0,
       "added rtsp://10.0.0.5/onvif/media"},
      {{"--rtsp", "rtsp://10.0.0.6:8554/live", "--name", "Bar", "--credentials-file", "stricter"},
       0,
       "added rtsp://10.0.0.6:8554/live"},
      {{"--rtsp", "rtsp://yard.lan/live", "--name", "Yard", "--mac", "aa-bb-cc-dd-ee-ff"},
       0,
       "added AA:BB:CC:DD:EE:FF"},
      {{"--rtsp", QStringLiteral("rtsp://till:") + kPassword + "@10.0.0.7/media", "--name", "X"},
       2,
       "holds a user or password"},
      {{"--rtsp", "rtsp://till@10.0.0.7/media", "--name", "X"}, 2, "--credentials-file FILE"},
      {{"--rtsp", "rtsp://10.0.0.7/media", "--name", "X", "--credentials-file", "open"},
       2,
       "may be read by others: make it mode 0600"},
      {{"--rtsp", "rtsp://10.0.0.7/media", "--name", "X", "--credentials-file", "group"},
       2,
       "may be read by others"},
      {{"--rtsp", "rtsp://10.0.0.7/media", "--name", "X", "--credentials-file", "missing"},
       2,
       "cannot be opened: No such file or directory"},
      {{"--rtsp", "rtsp://10.0.0.7/media", "--name", "X", "--credentials-file", "folder"},
       2,
       "is not a regular file"},
      {{"--rtsp", "http://10.0.0.7/media", "--name", "X"}, 2, "no rtsp://HOST[:PORT]/PATH"},
      {{"--rtsp", "rtsp://10.0.0.7:99999/", "--name", "X"}, 2, "port '99999'"},
      {{"--rtsp", "rtsp://10.0.0.7/media"}, 2, "--rtsp takes --name N too"},
      {{"--rtsp", "rtsp://10.0.0.5/onvif/media", "--name", "Again"}, 2, "already in the inventory"},
      {{"--rtsp", "rtsp://10.0.0.8/", "--name", "Till"}, 2, "Till"},
      {{"10.0.0.9", "--rtsp", "rtsp://10.0.0.8/", "--name", "Y"}, 2, "takes no HOST[:PORT]"},
      {{"10.0.0.9", "--credentials-file", "private"}, 2, "goes with add --rtsp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    // Taken anew for each row, since the successful adds change the file.
    const QByteArray before = InventoryText();
    const CliResult run = Run(QStringList{"cameras", "add"} + c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
    // A success is announced on standard output, a refusal on standard error.
    EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(c.said))
        << run.out.constData() << run.err.constData();
    if (c.exitCode != 0) {
      EXPECT_EQ(InventoryText(), before) << "a refused add changed the file";
    }
    // Both streams are searched for every row, including the one whose URL carries the password
    // itself.
    EXPECT_FALSE(run.err.contains("s3cret") || run.out.contains("s3cret"));
  }
  // The path is kept absolute, and nothing of what the file holds is.
  const QByteArray kept = InventoryText();
  // The first row gave the bare name "private"; the inventory must hold the full path in the
  // temporary folder.
  EXPECT_TRUE(kept.contains("\"credentialsFile\":\"" + QFile::encodeName(Path("private")) + '"'))
      << kept.constData();
  EXPECT_FALSE(kept.contains("s3cret")) << kept.constData();
  // The search is case-sensitive, so the camera name "Till" does not match the user name "till:".
  EXPECT_FALSE(kept.contains("till:")) << kept.constData();
}

TEST_F(CliStreamCamera, ListAndShowTellTheKindsApartAndGroupsMixThem) {
  // The full path is kept for the check of the credentials line in the output of show; the add
  // below passes the relative name.
  const QString credentials = Credentials("private", 0600);
  ASSERT_EQ(Run({"cameras", "add", "10.0.0.9:8080", "--name", "Door", "--group", "shop"}).exitCode,
            0);
  const CliResult added =
      Run({"cameras", "add", "--rtsp", "rtsp://10.0.0.5/media", "--name", "Till",
           "--credentials-file", "private", "--group", "shop", "--group", "tills"});
  ASSERT_EQ(added.exitCode, 0) << added.err.constData();

  const CliResult list = Run({"cameras", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err.constData();
  const QStringList lines = QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts);
  // One header and two cameras; the empty part after the last newline is skipped.
  ASSERT_EQ(lines.size(), 3) << list.out.constData();
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("NAME  MAC  ADDRESS"))) << list.out.constData();
  EXPECT_TRUE(lines[1].contains(QLatin1String("10.0.0.9:8080"))) << list.out.constData();
  EXPECT_TRUE(lines[2].contains(QLatin1String("rtsp://10.0.0.5/media"))) << list.out.constData();

  const CliResult json = Run({"cameras", "list", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.constData();
  // There is one JSON object per line. Trimming the final newline first keeps split from yielding
  // an empty third part.
  const QList<QByteArray> objects = json.out.trimmed().split('\n');
  ASSERT_EQ(objects.size(), 2) << json.out.constData();
  const QJsonObject door = QJsonDocument::fromJson(objects[0]).object();
  const QJsonObject till = QJsonDocument::fromJson(objects[1]).object();
  EXPECT_EQ(door["kind"].toString(), "slot");
  // toString() gives "" for a missing member as well as for an empty one.
  EXPECT_EQ(door["rtsp"].toString(), "");
  EXPECT_EQ(door["port"].toInt(), 8080);
  EXPECT_EQ(till["kind"].toString(), "stream");
  EXPECT_EQ(till["rtsp"].toString(), "rtsp://10.0.0.5/media");
  EXPECT_EQ(till["host"].toString(), "10.0.0.5");
  // The URL names no port, so the default RTSP port, 554, is expected.
  EXPECT_EQ(till["port"].toInt(), 554);
  EXPECT_TRUE(till.contains("state")) << "the existing members went";

  const CliResult show = Run({"cameras", "show", "group:shop"});
  ASSERT_EQ(show.exitCode, 0) << show.err.constData();
  EXPECT_TRUE(show.out.contains("Door (10.0.0.9:8080)")) << show.out.constData();
  EXPECT_TRUE(show.out.contains("Till (rtsp://10.0.0.5/media)\n")) << show.out.constData();
  EXPECT_TRUE(show.out.contains("  rtsp             rtsp://10.0.0.5/media\n"));
  EXPECT_TRUE(show.out.contains("  credentials      " + QFile::encodeName(credentials) + '\n'))
      << show.out.constData();
  // Two cameras are shown but just one line for slot 1 may appear, and it belongs to Door.
  EXPECT_EQ(show.out.count("slot 1 "), 1) << "a stream camera has no card: " << show.out.data();
  EXPECT_FALSE(show.out.contains("s3cret"));

  // Its URL names it as its key does; removing it leaves the slot camera.
  EXPECT_EQ(Run({"cameras", "show", "rtsp://10.0.0.5/media"}).exitCode, 0);
  // The add gave no MAC, so the URL serves as the key for removal.
  EXPECT_EQ(Run({"cameras", "remove", "rtsp://10.0.0.5/media"}).exitCode, 0);
  const CliResult left = Run({"cameras", "show", "group:shop"});
  // With Till gone, the same group must still resolve to Door, whose block now opens the output.
  EXPECT_TRUE(left.out.startsWith("Door (")) << left.out.constData();
  EXPECT_FALSE(left.out.contains("Till")) << left.out.constData();
}

TEST_F(CliStreamCamera, ASlotCommandSaysAStreamCameraCannotAndServesTheOthers) {
  // One simulated camera stands for the slot camera; its address from CameraOf is both the
  // argument of the add and the key of its result row.
  CamSimProcess sim({"--count", "1", "--name", "Shop"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(Run({"cameras", "add", QString::fromStdString(CameraOf(sim, 0)), "--name", "Door",
                 "--group", "shop"})
                .exitCode,
            0);
  // No stream server is started for this URL; the add is expected to succeed without one.
  ASSERT_EQ(Run({"cameras", "add", "--rtsp", "rtsp://127.0.0.1:1/media", "--name", "Till",
                 "--group", "shop"})
                .exitCode,
            0);
  const CliResult stop = Run({"stop", "--group", "shop", "--json"});
  // The status is 1 although Door is served: one camera of the group that cannot take the command
  // is enough.
  EXPECT_EQ(stop.exitCode, 1) << stop.err.constData();
  EXPECT_TRUE(stop.err.contains("Till is a stream camera: use talk")) << stop.err.constData();
  const auto rows = RowsByCamera(stop.out);
  // The stream camera is reported on standard error and gets no JSON row, so Door's row stands
  // alone.
  ASSERT_EQ(rows.size(), 1u) << stop.out.constData();
  EXPECT_EQ(rows.at(CameraOf(sim, 0))["status"].toInt(), 200) << stop.out.constData();

  // Named alone, it is refused with nothing sent anywhere.
  const CliResult alone = Run({"play", "--camera", "name:Till", "--slot", "1"});
  EXPECT_EQ(alone.exitCode, 1) << alone.err.constData();
  EXPECT_TRUE(alone.err.contains("Till is a stream camera: use talk")) << alone.err.constData();
  // With no slot camera among the targets, standard output stays empty.
  EXPECT_EQ(alone.out, "");
}

}  // namespace
}  // namespace sonvelle::test
