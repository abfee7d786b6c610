// SPDX-License-Identifier: MIT
// Stream cameras in the inventory: which URLs and credentials paths are taken, how such a
// camera is keyed, that the file and both exchange forms carry it, and that files and exports
// of slot cameras alone read and write exactly as before.
#include <gtest/gtest.h>

#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"
#include "inventory/Exchange.h"
#include "inventory/InventoryFile.h"
#include "inventory/StreamAddress.h"

using namespace inventory;

namespace {

struct UrlCase {
  QString url;
  const char* cause;  // null: taken
  QString host;
  uint16_t port;
};

TEST(StreamCameraTest, UrlsAreTakenOrRefusedWithTheReason) {
  const QString longPath = QStringLiteral("rtsp://h/") + QString(kMaxRtspLength, u'p');
  const UrlCase cases[] = {
      {QStringLiteral("rtsp://10.0.0.5/onvif/media"), nullptr, QStringLiteral("10.0.0.5"), 554},
      {QStringLiteral("rtsp://cam-1.shop.lan:8554/a?b=c"), nullptr,
       QStringLiteral("cam-1.shop.lan"), 8554},
      {QStringLiteral("RTSP://10.0.0.5"), nullptr, QStringLiteral("10.0.0.5"), 554},
      {QStringLiteral("rtsp://admin:secret@10.0.0.5/media"), "user or password", {}, 0},
      {QStringLiteral("rtsp://admin@10.0.0.5/media"), "user or password", {}, 0},
      {QStringLiteral("http://10.0.0.5/media"), "no rtsp://", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5/a b"), "a space", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5/a\r\nRequire: x"), "control character", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5/caf\u00e9"), "non-ASCII", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5:0/"), "port '0'", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5:65536/"), "port '65536'", {}, 0},
      {QStringLiteral("rtsp://10.0.0.5:/"), "port ''", {}, 0},
      {QStringLiteral("rtsp:///media"), "names no host", {}, 0},
      {QStringLiteral("rtsp://-camera/"), "starts with '-'", {}, 0},
      {QStringLiteral("rtsp://[::1]/"), "IPv6", {}, 0},
      {longPath, "longer than 2048", {}, 0},
  };
  for (const UrlCase& c : cases) {
    Inventory inventory;
    Camera added;
    const Error error = inventory.AddStream(c.url, QStringLiteral("N"), {}, {}, &added);
    if (c.cause == nullptr) {
      ASSERT_TRUE(error.ok()) << c.url.toStdString() << ": " << error.text.toStdString();
      EXPECT_EQ(added.host, c.host) << c.url.toStdString();
      EXPECT_EQ(added.port, c.port) << c.url.toStdString();
      EXPECT_TRUE(IsStreamCamera(added));
      EXPECT_EQ(CameraKey(added), c.url);  // no MAC yet: known by its URL
    } else {
      EXPECT_EQ(error.kind, ErrorKind::Invalid) << c.url.toStdString();
      EXPECT_TRUE(error.text.contains(QLatin1String(c.cause)))
          << c.url.toStdString() << " -> " << error.text.toStdString();
      EXPECT_TRUE(inventory.cameras().empty());
    }
  }
}

TEST(StreamCameraTest, CredentialsPathsMustBeAbsoluteAndPlain) {
  const struct {
    QString path;
    const char* cause;
  } cases[] = {
      {QStringLiteral("/home/u/.config/sonvelle/cam.cred"), nullptr},
      {QStringLiteral("/with space/and:colon"), nullptr},
      {QStringLiteral("cam.cred"), "no absolute path"},
      {QStringLiteral("~/cam.cred"), "no absolute path"},
      {QStringLiteral("/tmp/a\nb"), "control character"},
      {QStringLiteral("/") + QString(kMaxPathLength, u'x'), "longer than 4096"},
  };
  for (const auto& c : cases) {
    Inventory inventory;
    const Error error =
        inventory.AddStream(QStringLiteral("rtsp://h/m"), QStringLiteral("N"), {}, c.path);
    EXPECT_EQ(error.ok(), c.cause == nullptr) << c.path.toStdString();
    if (c.cause != nullptr) {
      EXPECT_TRUE(error.text.contains(QLatin1String(c.cause)))
          << c.path.toStdString() << " -> " << error.text.toStdString();
    }
  }
  // A credentials file belongs to a stream camera: on a slot camera it is damage.
  Camera slot;
  slot.host = QStringLiteral("h");
  slot.credentialsFile = QStringLiteral("/c");
  EXPECT_TRUE(CheckCamera(&slot).contains(QLatin1String("without an rtsp URL")));
}

TEST(StreamCameraTest, OneUrlOneNameAndTheMacIsTheKeyOnceKnown) {
  Inventory inventory;
  const QString url = QStringLiteral("rtsp://10.0.0.5/media");
  ASSERT_TRUE(inventory.AddStream(url, QStringLiteral("Till"), {}, {}).ok());
  EXPECT_EQ(inventory.AddStream(url, QStringLiteral("Other"), {}, {}).kind, ErrorKind::Exists);
  EXPECT_EQ(
      inventory.AddStream(QStringLiteral("rtsp://10.0.0.6/"), QStringLiteral("Till"), {}, {}).kind,
      ErrorKind::Exists);
  // The same URL with a MAC is still the same camera.
  EXPECT_EQ(
      inventory.AddStream(url, QStringLiteral("X"), QStringLiteral("00:11:22:33:44:55"), {}).kind,
      ErrorKind::Exists);
  // A slot camera at the stream camera's host is another camera.
  ASSERT_TRUE(inventory.AddManual(QStringLiteral("10.0.0.5"), QStringLiteral("Door"), {}).ok());
  ASSERT_NE(inventory.Find(url), nullptr);
  ASSERT_NE(inventory.Find(QStringLiteral("10.0.0.5:80")), nullptr);

  Camera withMac;
  ASSERT_TRUE(inventory
                  .AddStream(QStringLiteral("rtsp://10.0.0.7:8554/live"), QStringLiteral("Bar"),
                             QStringLiteral("aa-bb-cc-dd-ee-ff"), {}, &withMac)
                  .ok());
  EXPECT_EQ(CameraKey(withMac), QStringLiteral("AA:BB:CC:DD:EE:FF"));
  // A search that sees its MAC answer over HTTP elsewhere keeps it where its URL reaches it.
  const Sighting seen{QStringLiteral("cam"),      QStringLiteral("AA:BB:CC:DD:EE:FF"),
                      QStringLiteral("10.9.9.9"), 80,
                      QStringLiteral("M"),        QStringLiteral("1")};
  ASSERT_TRUE(inventory.Upsert(seen, QStringLiteral("2026-02-02T02:02:02Z")).ok());
  const Camera* after = inventory.Find(QStringLiteral("AA:BB:CC:DD:EE:FF"));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->rtsp, QStringLiteral("rtsp://10.0.0.7:8554/live"));
  EXPECT_EQ(after->host, QStringLiteral("10.0.0.7"));
  EXPECT_EQ(after->port, 8554);
  EXPECT_EQ(after->model, QStringLiteral("M"));
}

std::vector<Camera> MixedCameras() {
  Camera slot;
  slot.name = QStringLiteral("Door");
  slot.mac = QStringLiteral("00:11:22:33:44:55");
  slot.host = QStringLiteral("10.0.0.1");
  slot.groups = {QStringLiteral("shop")};
  Camera stream;
  stream.name = QStringLiteral("Till, \"front\"");
  stream.rtsp = QStringLiteral("rtsp://10.0.0.5:8554/=media?x=\"1\",2");
  stream.host = QStringLiteral("10.0.0.5");
  stream.port = 8554;
  stream.credentialsFile = QStringLiteral("/home/u/creds, \"till\"");
  stream.groups = {QStringLiteral("shop"), QStringLiteral("tills")};
  Camera bare;  // from the environment's credentials
  bare.name = QStringLiteral("Yard");
  bare.rtsp = QStringLiteral("rtsp://yard.lan/live");
  bare.host = QStringLiteral("yard.lan");
  bare.port = 554;
  return {slot, stream, bare};
}

TEST(StreamCameraTest, TheFileAndBothExportsCarryStreamCameras) {
  const std::vector<Camera> cameras = MixedCameras();
  Inventory inventory;
  ASSERT_TRUE(inventory.Merge(cameras).ok());
  Inventory read;
  ASSERT_TRUE(ParseInventoryFile(SerializeInventory(inventory), &read).ok());
  EXPECT_TRUE(read.damage().empty());
  EXPECT_EQ(read.cameras(), cameras);
  for (const QByteArray& text : {ExportCsv(cameras), ExportJson(cameras)}) {
    std::vector<Camera> back;
    const Error error = ParseImport(text, &back);
    ASSERT_TRUE(error.ok()) << error.text.toStdString();
    EXPECT_EQ(back, cameras) << text.toStdString();
  }
  EXPECT_TRUE(ExportCsv(cameras).startsWith(
      "name,mac,host,port,model,firmware,groups,last_seen,last_result,rtsp,credentialsFile\r\n"));
  // A slot camera's line has the two columns empty; the members go only with a stream camera.
  EXPECT_TRUE(ExportCsv(cameras).contains("\r\nDoor,00:11:22:33:44:55,10.0.0.1,80,,,shop,,,,\r\n"));
  EXPECT_TRUE(
      CameraToJson(cameras[2]).endsWith("\"last_result\":\"\",\"rtsp\":\"rtsp://yard.lan/live\"}"));
}

TEST(StreamCameraTest, SlotCamerasAloneReadAndWriteAsBefore) {
  // An inventory file as the program wrote it before stream cameras: rewritten, not a byte moves.
  const QByteArray old =
      "{\n  \"version\": 1,\n  \"cameras\": [\n"
      "    {\"name\":\"Door\",\"mac\":\"00:11:22:33:44:55\",\"host\":\"10.0.0.1\",\"port\":80,"
      "\"model\":\"M\",\"firmware\":\"1\",\"groups\":[\"shop\"],\"last_seen\":\"\","
      "\"last_result\":\"ok\"}\n  ]\n}\n";
  Inventory inventory;
  ASSERT_TRUE(ParseInventoryFile(old, &inventory).ok());
  EXPECT_EQ(SerializeInventory(inventory), old);
  // An old export of nine columns imports; its cameras are slot cameras.
  std::vector<Camera> back;
  ASSERT_TRUE(ParseImport("name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"
                          "A,,10.0.0.2,81,,,,,\r\n",
                          &back)
                  .ok());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_FALSE(IsStreamCamera(back[0]));
  EXPECT_EQ(CameraKey(back[0]), QStringLiteral("10.0.0.2:81"));
  EXPECT_EQ(ExportCsv(back),
            QByteArray("name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"
                       "A,,10.0.0.2,81,,,,,\r\n"));
}

TEST(StreamCameraTest, HostileStreamValuesInAnImportAreNamedByLine) {
  const QByteArray header =
      "name,mac,host,port,model,firmware,groups,last_seen,last_result,rtsp,credentialsFile\r\n";
  const struct {
    QByteArray text;
    int line;
    const char* cause;
  } cases[] = {
      {header + "A,,h,554,,,,,,rtsp://u:p@h/,\r\n", 2, "user or password"},
      {header + "A,,h,554,,,,,,rtsp://h/,relative\r\n", 2, "no absolute path"},
      {header + "A,,h,554,,,,,,,/c\r\n", 2, "without an rtsp URL"},
      {header + "A,,h,554,,,,,,rtsp://h/,\r\nB,,x,80,,,,,,rtsp://h/,\r\n", 3, "listed before"},
      {header + "A,,h,80,,,,,\r\n", 2, "9 fields, not 11"},
      {"name,mac,host,port,model,firmware,groups,last_seen,last_result,rtsp\r\n", 1,
       "the header is not"},
      {"[{\"host\":\"h\",\n\"rtsp\":\"rtsp://h/\\u0007\"}]", 1, "control character"},
      {"[{\"host\":\"h\",\"rtsp\":7}]", 1, "rtsp is not a string"},
      {"[\n{\"host\":\"h\",\"rtsp\":\"rtsp://h/\",\"credentialsFile\":\"/a\\u0000\"}]", 2,
       "control character"},
  };
  for (const auto& c : cases) {
    std::vector<Camera> cameras;
    const Error error = ParseImport(c.text, &cameras);
    EXPECT_FALSE(error.ok()) << c.text.toStdString();
    EXPECT_TRUE(cameras.empty());
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("line %1: ").arg(c.line)))
        << c.text.toStdString() << " -> " << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(QLatin1String(c.cause)))
        << c.text.toStdString() << " -> " << error.text.toStdString();
  }
}

}  // namespace
