// SPDX-License-Identifier: MIT
// A camera's health in its JSON object: kept through a read and a write, absent for a camera
// never checked, always there in a listing, and refused whole when a value is not sound.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "inventory/CameraJson.h"

namespace inventory {
namespace {

// Parses small JSON objects into a Camera with CameraFromJson, writes them back with CameraToJson
// and checks the health part on both sides. CameraFromJson answers with a problem text, and an
// empty one means success, so each test compares that text. Object gives an empty object when its
// text is not a JSON object, so a slip in a test's own JSON shows up as missing keys.
QJsonObject Object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// Left open on purpose: a test appends either a closing brace or a comma, more members and the
// brace.
const QByteArray kBase = R"({"name":"A","mac":"","host":"10.0.0.7","port":80)";

TEST(HealthRecordTest, ItsKeysSurviveAReadAndAWrite) {
  Camera camera;
  ASSERT_EQ(CameraFromJson(Object(kBase + R"(,"state":"offline","cause":"status 500",)"
                                          R"("since":"2027-01-04T11:42:00+01:00","failures":4})"),
                           &camera),
            "");
  EXPECT_EQ(camera.health.state, HealthState::Offline);
  EXPECT_EQ(camera.health.cause, "status 500");
  EXPECT_EQ(camera.health.since, "2027-01-04T10:42:00Z");  // in UTC, as every time kept
  EXPECT_EQ(camera.health.failures, 4);
  const QByteArray written = CameraToJson(camera);
  // Checked as one run of bytes, which fixes the order of the four keys and that nothing is
  // written between them.
  EXPECT_TRUE(written.contains(
      R"("state":"offline","cause":"status 500","since":"2027-01-04T10:42:00Z","failures":4)"))
      << written.constData();
  Camera again;
  ASSERT_EQ(CameraFromJson(Object(written), &again), "");
  EXPECT_EQ(again, camera);
  // Members the reader does not know are kept in others; a health key found there would mean it
  // was not recognised.
  EXPECT_TRUE(again.record.others.empty());  // known keys, not a newer writer's
}

TEST(HealthRecordTest, ACameraNeverCheckedWritesNoneUnlessListed) {
  Camera camera;
  ASSERT_EQ(CameraFromJson(Object(kBase + '}'), &camera), "");
  EXPECT_EQ(camera.health, HealthRecord{});
  EXPECT_FALSE(CameraToJson(camera).contains("\"state\""));
  // The second argument asks for the listing form, which writes the health keys even for a camera
  // that was never checked.
  const QJsonObject listed = Object(CameraToJson(camera, true));
  EXPECT_EQ(listed["state"].toString(), "unknown");
  // The fallback "x" tells an absent key from an empty text: a missing cause would give "x" and
  // fail. The -1 for failures does the same for 0.
  EXPECT_EQ(listed["cause"].toString("x"), "");
  EXPECT_EQ(listed["since"].toString("x"), "");
  EXPECT_EQ(listed["failures"].toInt(-1), 0);
}

TEST(HealthRecordTest, UnsoundValuesAreRefusedWithTheirKey) {
  const struct {
    const char* members;
    const char* problem;
  } cases[] = {
      {R"("state":"asleep")", "state is none of unknown, online and offline"},
      {R"("state":1)", "state is none of"},
      {R"("cause":7)", "cause is no text"},
      {R"("since":"yesterday")", "since 'yesterday' is no ISO 8601 time"},
      {R"("since":5)", "since is not a string"},
      {R"("failures":-1)", "failures is no whole number"},
      {R"("failures":1.5)", "failures is no whole number"},
      {R"("failures":"3")", "failures is no whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    Camera camera;
    // The base object names the camera "A", so a reader that filled in fields before it met the
    // bad value would overwrite this marker.
    camera.name = QStringLiteral("untouched");
    const QString problem = CameraFromJson(Object(kBase + ',' + c.members + '}'), &camera);
    // The problem has to open with the key at fault, so that a caller can put the place in front
    // of it.
    EXPECT_TRUE(problem.startsWith(QLatin1String(c.problem))) << problem.toStdString();
    EXPECT_EQ(camera.name, "untouched");
  }
  Camera camera;
  // 300 characters against a limit of 256: a cause that is too long is refused, not cut short.
  EXPECT_TRUE(
      CameraFromJson(Object(kBase + R"(,"cause":")" + QByteArray(300, 'x') + "\"}"), &camera)
          .startsWith(QLatin1String("cause is no text of up to 256")));
}

}  // namespace
}  // namespace inventory
