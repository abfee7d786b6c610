// SPDX-License-Identifier: MIT
// The head office's view in-process: which messages it takes, how it reads a camera's state
// field by field as outside input, and what the table and the JSON show.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/reports/SitesView.h"

namespace {

// ReadCameraState turns one payload into a SiteCamera whose `problem` stays empty when it could be
// read. SitesView::Take sorts a message by its topic into a map of sites, each with its cameras,
// and Json and Table show what has been collected. The tests call these directly, so no broker is
// needed. The payload here is shared by all three tests, and its cause, state and since values are
// expected again further down, so a change here has to be carried over there.
const QByteArray kGood =
    R"({"name":"front","mac":"02:ab:cd:00:00:01","address":"10.1.2.3","state":"offline",)"
    R"("cause":"refused","since":"2027-01-04T02:00:00Z","last_seen":"","last_result":"stop: ok"})";

TEST(SitesView, ReadsACameraStateFieldByField) {
  // The oversized message puts its 9000 bytes in an unknown member, which would otherwise be
  // ignored, so it is the size of the whole message that has to refuse it.
  struct Case {
    const char* what;
    QByteArray payload;
    bool readable;
  } cases[] = {
      {"every field", kGood, true},
      {"only the state; the rest may be absent or null", R"({"state":"online","cause":null})",
       true},
      {"an unknown member is ignored", R"({"state":"unknown","colour":7})", true},
      {"not JSON", "online", false},
      {"an array", R"(["online"])", false},
      {"a state of another word", R"({"state":"on"})", false},
      {"no state", R"({"name":"front"})", false},
      {"a number where text belongs", R"({"state":"online","name":7})", false},
      {"an over-long field", "{\"state\":\"online\",\"cause\":\"" + QByteArray(300, 'x') + "\"}",
       false},
      {"an oversized message", "{\"state\":\"online\",\"x\":\"" + QByteArray(9000, 'x') + "\"}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SiteCamera camera = ReadCameraState(c.payload);
    EXPECT_EQ(camera.problem.isEmpty(), c.readable) << camera.problem.toStdString();
    // A refused payload must leave no half-read camera: in the row with "name":7 the state is a
    // valid word, yet it has to come back empty.
    if (!c.readable) {
      EXPECT_TRUE(camera.state.isEmpty() && camera.name.isEmpty());
    }
  }
  // The loop only asks whether kGood was readable; this checks that values land in the right
  // fields, with last_result in lastResult.
  const SiteCamera good = ReadCameraState(kGood);
  EXPECT_EQ(good.cause, QStringLiteral("refused"));
  EXPECT_EQ(good.lastResult, QStringLiteral("stop: ok"));
}

TEST(SitesView, TakesOnlySiteStatusesAndCameraStates) {
  struct Case {
    const char* topic;
    QByteArray payload;
    bool taken;
  } cases[] = {
      {"sonvelle/shop-a/status", "online", true},
      {"sonvelle/shop-b/status", "offline", true},
      {"sonvelle/shop-a/camera/02abcd000001/state", kGood, true},
      {"sonvelle/shop-a/camera/02abcd000002/state", "", true},  // a camera that left: not shown
      {"sonvelle/shop-c/status", "maybe", false},
      {"sonvelle/shop-a/camera/02ABCD000001/state", kGood, false},  // keys are lower case
      {"sonvelle/shop-a/camera/front/state", kGood, false},
      {"sonvelle/shop-a/reply", "{}", false},
      {"other/shop-a/status", "online", false},
  };
  // One view takes all the rows in turn, so the checks after the loop also show that refused
  // messages left nothing behind.
  SitesView view;
  for (const Case& c : cases) {
    // A fresh string for each row keeps the reason for one refusal from showing up in the next
    // row.
    QString why;
    EXPECT_EQ(view.Take(QString::fromLatin1(c.topic), c.payload, &why), c.taken) << c.topic;
    // A reason is given exactly when the message is refused.
    EXPECT_EQ(why.isEmpty(), c.taken) << c.topic;
  }
  // shop-c sent only a refused status, so it must not appear as a site.
  ASSERT_EQ(view.Sites().size(), 2u);
  // Of the four camera topics of shop-a, two are refused and the one with an empty payload adds no
  // camera, which leaves 02abcd000001.
  EXPECT_EQ(view.Sites().at("shop-a").cameras.size(), 1u);
  EXPECT_TRUE(view.Sites().at("shop-b").cameras.empty());

  const QJsonObject json = QJsonDocument::fromJson(view.Json()).object();
  const QJsonArray sites = json.value("sites").toArray();
  ASSERT_EQ(sites.size(), 2);
  EXPECT_EQ(sites[0].toObject().value("site").toString(), QStringLiteral("shop-a"));
  EXPECT_EQ(sites[0].toObject().value("status").toString(), QStringLiteral("online"));
  const QJsonObject front = sites[0].toObject().value("cameras").toArray().at(0).toObject();
  // The key comes from the topic; the payload holds the same address only in its form with colons.
  EXPECT_EQ(front.value("key").toString(), QStringLiteral("02abcd000001"));
  EXPECT_EQ(front.value("state").toString(), QStringLiteral("offline"));
  EXPECT_EQ(front.value("since").toString(), QStringLiteral("2027-01-04T02:00:00Z"));
  EXPECT_EQ(sites[1].toObject().value("cameras").toArray().size(), 0);
}

TEST(SitesView, TheTableShowsCameraTextAsDataAndSaysWhatItCouldNotRead) {
  SitesView view;
  QString why;
  ASSERT_TRUE(view.Take("sonvelle/shop-a/status", "online", &why));
  // In this raw string the backslashes belong to the JSON, so parsing turns them into a real
  // escape character and a real line break inside the name.
  ASSERT_TRUE(view.Take("sonvelle/shop-a/camera/02abcd000001/state",
                        R"({"name":"evil\u001b[2J\nname","state":"online","address":"10.0.0.9"})",
                        &why));
  // Take accepts this because the topic is valid; the unreadable payload is kept as a camera with
  // a problem.
  ASSERT_TRUE(view.Take("sonvelle/shop-a/camera/02abcd000002/state", "garbage", &why));
  ASSERT_TRUE(view.Take("sonvelle/shop-z/camera/02abcd000003/state", kGood, &why));
  const QString table = view.Table();
  const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
  // The header and three cameras make four lines, which also shows that the line break in the name
  // did not split its row.
  ASSERT_EQ(lines.size(), 4) << table.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("SITE"))) << table.toStdString();
  EXPECT_FALSE(table.contains(QChar(0x1b)));
  // The control characters are written out as visible text: the escape as the four characters \x1b
  // and the line break as \n.
  EXPECT_TRUE(lines[1].contains(QStringLiteral("evil\\x1b[2J\\nname"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral("unreadable")));
  EXPECT_TRUE(lines[2].contains(QStringLiteral("not a JSON object")));
  // A site whose agent never said anything is shown with its cameras all the same.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("shop-z")));
  // The camera's own state is "offline", so "unknown" can only stand for the site's missing
  // status.
  EXPECT_TRUE(lines[3].contains(QStringLiteral("unknown")));
  EXPECT_TRUE(lines[3].contains(QStringLiteral("refused")));
  // Columns line up: every row's STATE starts where the header's does.
  const qsizetype column = lines[0].indexOf(QStringLiteral("STATE"));
  // Seven is the length of "offline", read from the very column where the header's STATE begins.
  EXPECT_EQ(lines[3].mid(column, 7), QStringLiteral("offline"));
}

}  // namespace
