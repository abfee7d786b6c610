// SPDX-License-Identifier: MIT
// Export and import: hostile values survive both forms unchanged, the CSV bytes are as
// documented, and a bad line is named by number with nothing taken in.
#include <gtest/gtest.h>

#include "inventory/Exchange.h"

using namespace inventory;

namespace {

// Passes cameras through ExportCsv, ExportJson and ParseImport and compares whole Camera values,
// exact bytes or error texts. ParseImport is given only bytes, so it has to tell CSV from JSON,
// and a bare array from an inventory object, by the content. HostileCameras feeds both round trips
// and also pre-fills the output of the bad-line test, where it must be gone afterwards. BadImports
// builds its table from kHeader and kGood, whose lengths and line counts fix the line and byte
// numbers expected in the errors.
std::vector<Camera> HostileCameras() {
  Camera a;
  a.name = QStringLiteral("Lobby, \"east\" wing");
  a.mac = QStringLiteral("00:11:22:33:44:55");
  a.host = QStringLiteral("10.0.0.1");
  a.port = 8080;
  a.model = QStringLiteral("=HYPERLINK(\"http://x\")");
  // The CRLF sits inside the value, so this camera's CSV record covers more than one line of the
  // file. The second line starts with a minus sign, which must come back without an added
  // apostrophe, as it does not open the cell.
  a.firmware = QStringLiteral("+1.0\r\n-2.0");
  a.groups = {QStringLiteral("floor-1"), QStringLiteral("east.wing"), QStringLiteral("a_b")};
  a.lastSeen = QStringLiteral("2026-03-01T10:20:30Z");
  // One value that needs everything at once: a leading character the CSV writer guards, quotes to
  // double, a comma and a bare line feed that must not become CRLF.
  a.lastResult = QStringLiteral("@upload failed: \"timeout\",\nretry");
  Camera b;
  b.name = QStringLiteral("Café 北門 🎵");
  b.mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
  b.host = QStringLiteral("cam-2.example.lan");
  b.model = QStringLiteral("  spaced  ");
  // A lone quote is the shortest value that needs doubling: in CSV it becomes four quotes, two
  // around it and two for itself.
  b.firmware = QStringLiteral("\"");
  b.lastResult = QStringLiteral("ok");
  Camera c;  // added by address only: no MAC, no name, never seen
  c.host = QStringLiteral("192.168.7.7");
  c.port = 81;
  c.name = QStringLiteral(",");
  c.model = QStringLiteral("\uFEFFC9");  // a byte order mark that opens a field, not the file
  return {a, b, c};
}

TEST(ExchangeTest, CsvRoundTripKeepsHostileValues) {
  const std::vector<Camera> cameras = HostileCameras();
  std::vector<Camera> back;
  const Error error = ParseImport(ExportCsv(cameras), &back);
  ASSERT_TRUE(error.ok()) << error.text.toStdString();
  // Compares every camera in order, so a lost default, a reordered group or a trimmed space fails
  // here as well as a broken quote.
  EXPECT_EQ(back, cameras);
}

TEST(ExchangeTest, JsonRoundTripKeepsHostileValues) {
  const std::vector<Camera> cameras = HostileCameras();
  std::vector<Camera> back;
  const Error error = ParseImport(ExportJson(cameras), &back);
  ASSERT_TRUE(error.ok()) << error.text.toStdString();
  EXPECT_EQ(back, cameras);
}

TEST(ExchangeTest, CsvBytesAreQuotedWithCrlfAndValuesUnaltered) {
  Camera camera;
  camera.name = QStringLiteral("=1+1");
  camera.mac = QStringLiteral("00:11:22:33:44:55");
  camera.host = QStringLiteral("h");
  camera.model = QStringLiteral("a,b");
  camera.firmware = QStringLiteral("say \"x\"");
  camera.groups = {QStringLiteral("b"), QStringLiteral("a")};
  camera.lastSeen = QStringLiteral("2026-03-01T10:20:30Z");
  camera.lastResult = QStringLiteral("two\nlines");
  // The guard apostrophe goes inside the quotes, groups are joined by semicolons in the order they
  // are held (b before a, not sorted), and the port that was never set is written as 80. The line
  // feed in the last field stays a single byte although the record itself ends in CRLF.
  EXPECT_EQ(ExportCsv({camera}),
            QByteArray("name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n"
                       "\"'=1+1\",00:11:22:33:44:55,h,80,\"a,b\",\"say \"\"x\"\"\",a;b,"
                       "2026-03-01T10:20:30Z,\"two\nlines\"\r\n"));
}

TEST(ExchangeTest, JsonExportIsAnArrayOfObjectsWithTheColumnKeys) {
  Camera camera;
  camera.name = QStringLiteral("N");
  camera.host = QStringLiteral("h");
  camera.groups = {QStringLiteral("g")};
  EXPECT_EQ(
      ExportJson({camera}),
      QByteArray("[\n  {\"name\":\"N\",\"mac\":\"\",\"host\":\"h\",\"port\":80,\"model\":\"\","
                 "\"firmware\":\"\",\"groups\":[\"g\"],\"last_seen\":\"\",\"last_result\":\"\"}"
                 "\n]\n"));
  // With no cameras the brackets close on the same line, without the inner line breaks of the
  // filled array above.
  EXPECT_EQ(ExportJson({}), QByteArray("[]\n"));
}

TEST(ExchangeTest, ImportNormalisesMacsAndTimes) {
  // Three things the exporter does not write itself must still be accepted: a byte order mark
  // before the header, LF line ends, and a MAC with dashes in small letters. The time is two hours
  // ahead of UTC, so 12:20:30+02:00 is kept as 10:20:30Z.
  const QByteArray csv =
      "\xEF\xBB\xBFname,mac,host,port,model,firmware,groups,last_seen,last_result\n"
      "A,aa-bb-cc-dd-ee-ff,h,80,,,,2026-03-01T12:20:30+02:00,\n";
  std::vector<Camera> cameras;
  const Error error = ParseImport(csv, &cameras);
  ASSERT_TRUE(error.ok()) << error.text.toStdString();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].mac, QStringLiteral("AA:BB:CC:DD:EE:FF"));
  EXPECT_EQ(cameras[0].lastSeen, QStringLiteral("2026-03-01T10:20:30Z"));
}

const char kHeader[] = "name,mac,host,port,model,firmware,groups,last_seen,last_result\r\n";
// A sound record that pushes a fault down one line. It carries a MAC, so using it twice gives the
// duplicate case.
const char kGood[] = "A,00:00:00:00:00:01,10.0.0.1,80,m,f,g,,ok\r\n";

struct BadImport {
  QByteArray text;
  int line;
  QByteArray cause;
};

std::vector<BadImport> BadImports() {
  const QByteArray header(kHeader), good(kGood);
  // Offsets count bytes of the whole text from 0. The header is 64 bytes, so in header + "A\x80"
  // the A is byte 64 and the stray byte is 65.
  const auto at = [](qsizetype offset) { return QByteArray::number(offset); };
  // One character past the limit, the smallest host that must be refused. The expected message
  // also pins the limit at 253.
  const QByteArray longHost(kMaxHostLength + 1, 'h');
  return {
      {"name,mac,host\r\n", 1, "header"},
      {"", 1, "no header"},
      {header + good + "a,b\r\n", 3, "2 fields, not 9"},
      {header + "A,,h,port,,,,,\r\n", 2, "port 'port'"},
      {header + "A,,h,0,,,,,\r\n", 2, "port '0'"},
      {header + "A,00:11,h,80,,,,,\r\n", 2, "no MAC"},
      {header + "A,,," + "80,,,,,\r\n", 2, "no host"},
      {header + "A,," + longHost + ",80,,,,,\r\n", 2, "longer than 253"},
      {header + "A,,h,80,,,a b,,\r\n", 2, "no group name"},
      {header + "A,,h,80,,,a;;b,,\r\n", 2, "no group name"},
      {header + "A,,h,80,,,,yesterday,\r\n", 2, "no ISO 8601"},
      {header + "A,,h,80,\xFF\xFE,,,,\r\n", 2, "not UTF-8"},
      {header + "\"multi\r\nline\",,h,80,,,,,\r\n" + "B,,h,80x,,,,,\r\n", 4, "port"},
      {header + good + "\"open,,h,80,,,,,\r\n", 3, "not closed"},
      {header + good + good, 3, "listed before, on line 2"},
      {header + "A,,h,80,,,,,\r\nB,,h,80,,,,,\r\n", 3, "h:80 is listed before"},
      {"[{\"host\":\"h\"},\n {\"host\":\"h\",\"port\":\"80\"}]", 2, "entry 1: port"},
      {"[\n{\"host\":\"h\"},\n\n 7]", 4, "entry 1: not a JSON object"},
      {"[\n{\"host\":\"h\", \"colour\":\"red\"}]", 2, "unknown key 'colour'"},
      {"[\n{\"host\":\"h\",,}]", 2, "not JSON"},
      {"[{\"host\":\"h\"},\n{\"host\":\"i\",\"name\":\"\\ud800\"}]", 2, "not valid Unicode"},
      // Bytes that are not UTF-8 are named where they are, never replaced by U+FFFD: a stray
      // continuation byte, an overlong '/', a surrogate, a cut sequence, past U+10FFFF.
      {header + "A\x80,,h,80,,,,,\r\n", 2, "not UTF-8 at byte " + at(header.size() + 1)},
      {header + "A\xC0\xAF,,h,80,,,,,\r\n", 2, "not UTF-8 at byte " + at(header.size() + 1)},
      {header + "\xED\xA0\x80,,h,80,,,,,\r\n", 2, "not UTF-8 at byte " + at(header.size())},
      {header + good + "A,,h,80,,,,,\xE3\x82", 3,
       "not UTF-8 at byte " + at(header.size() + good.size() + 12)},
      {"[{\"host\":\"h\",\n\"name\":\"\xF4\x90\x80\x80\"}]", 2, "not UTF-8 at byte 22"},
      {"\xEF\xBB\xBF[{\"host\":\"h\",\"name\":\"\xFF\"}]", 1, "not UTF-8 at byte 24"},
      // An escape JSON does not have is refused, not read as its bare letter ("x41").
      {"[{\"host\":\"h\",\n\"name\":\"Gate \\x41\"}]", 2, "the escape '\\x' at byte 27"},
      {"[{\"host\":\"h\",\"name\":\"\\u12\"}]", 1, "the escape '\\u' at byte 21"},
      {"[{\"host\":\"h\",\"name\":\"\\q\"}]", 1, "the escape '\\q'"},
      {"{\"version\": 1, \"cameras\": [{\"host\":\"h\",\"name\":\"\\x\"}]}", 1, "the escape '\\x'"},
  };
}

TEST(ExchangeTest, ABadLineIsNamedAndNothingIsTaken) {
  for (const BadImport& c : BadImports()) {
    // Starts with cameras in the vector, so that finding it empty afterwards proves a failed
    // import clears its output rather than leaving it alone.
    std::vector<Camera> cameras = HostileCameras();
    const Error error = ParseImport(c.text, &cameras);
    EXPECT_FALSE(error.ok()) << c.text.toStdString();
    EXPECT_TRUE(cameras.empty()) << c.text.toStdString();
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("line %1: ").arg(c.line)))
        << c.text.toStdString() << " -> " << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(QString::fromUtf8(c.cause)))
        << c.text.toStdString() << " -> " << error.text.toStdString();
  }
}

TEST(ExchangeTest, OversizedImportsAreRefusedQuickly) {
  QByteArray huge(kHeader);
  // The header comes on top of kMaxFileBytes, so the text is over the limit whatever its content.
  // The kind must be Limit, not the complaint about fields that a line of x would otherwise earn.
  huge += QByteArray(kMaxFileBytes, 'x');
  std::vector<Camera> cameras;
  EXPECT_EQ(ParseImport(huge, &cameras).kind, ErrorKind::Limit);

  QByteArray many(kHeader);
  // The loop includes kMaxCameras itself and so writes one record too many. Each has its own host,
  // h0, h1 and so on, because repeated ones would be refused as duplicates and not for their
  // number.
  for (int i = 0; i <= kMaxCameras; ++i) many += "A,,h" + QByteArray::number(i) + ",80,,,,,\r\n";
  const Error error = ParseImport(many, &cameras);
  EXPECT_EQ(error.kind, ErrorKind::Limit) << error.text.toStdString();
  EXPECT_TRUE(cameras.empty());
}

}  // namespace

namespace {

// An inventory file taken as an import: its cameras' health, card records and a newer writer's
// members are not part of an exchange, so every export of what was taken reads back the same.
TEST(ExchangeTest, AnInventoryFileImportsAsItsExchangeFieldsOnly) {
  // An object with a "cameras" member, where the exports are bare arrays; ParseImport takes both.
  // Unknown keys are refused in an array entry, as the 'colour' case shows, but here "newer" must
  // pass.
  const QByteArray file =
      "{\"version\":1,\"cameras\":[{\"mac\":\"aa-bb-cc-dd-ee-ff\",\"host\":\"cam.lan\","
      "\"name\":\"Gate\",\"state\":\"offline\",\"cause\":\"refused\","
      "\"since\":\"2026-03-01T10:20:30Z\",\"failures\":3,\"loudness_offset\":-3,"
      "\"newer\":{\"x\":[1]}}]}";
  std::vector<Camera> cameras;
  const Error parsed = ParseImport(file, &cameras);
  ASSERT_TRUE(parsed.ok()) << parsed.text.toStdString();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].name, QStringLiteral("Gate"));
  EXPECT_EQ(cameras[0].mac, QStringLiteral("AA:BB:CC:DD:EE:FF"));
  // Both must equal a default-made record although the file holds an offline state, three failures
  // and a loudness offset.
  EXPECT_EQ(cameras[0].record, CameraRecord());
  EXPECT_EQ(cameras[0].health, HealthRecord());
  // Neither export form has a place for health, so the comparison below holds only because the
  // import dropped it first.
  for (const QByteArray& exported : {ExportCsv(cameras), ExportJson(cameras)}) {
    std::vector<Camera> back;
    const Error again = ParseImport(exported, &back);
    ASSERT_TRUE(again.ok()) << again.text.toStdString() << "\n" << exported.toStdString();
    EXPECT_EQ(back, cameras) << exported.toStdString();
  }
}

}  // namespace
