// SPDX-License-Identifier: MIT
// The simulator's request log: one line per request with its arrival as ISO 8601 UTC with
// milliseconds, the camera's port, the target with its query and the status; never a header.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

struct Logged {
  QDateTime at;
  QString rest;  // "port P METHOD TARGET -> STATUS"
};

std::vector<Logged> RequestLines(const std::string& log) {
  static const QRegularExpression line(
      QStringLiteral(R"(^camsim: (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (.*)$)"),
      QRegularExpression::MultilineOption);
  std::vector<Logged> lines;
  for (auto it = line.globalMatch(QString::fromStdString(log)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    lines.push_back({QDateTime::fromString(m.captured(1), Qt::ISODateWithMs), m.captured(2)});
  }
  return lines;
}

TEST(CamsimLogTest, EachRequestIsLoggedWithItsQueryStatusAndArrival) {
  CamSimProcess sim({"--count", "2", "--password", "s3cret-word"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const struct {
    size_t camera;
    const char* method;
    const char* target;
    const char* headers;
    int status;
  } requests[] = {
      {0, "GET", "/music/sdcard_music_list.cgi?path=&page=1&pagesize=50", "", 200},
      {1, "GET", "/music/sdcard_play.cgi?path=/&file=04.mp3&shuffle=no&timer=00:00:00", "", 404},
      // Basic admin:s3cret-word: the credential is in a header, which no line may show.
      {0, "GET", "/login.cgi", "Authorization: Basic YWRtaW46czNjcmV0LXdvcmQ=\r\n", 200},
      {1, "POST", "/music/music_stop.cgi", "", 200},
      {0, "GET", "/no/such/page?x=1", "", 404},
  };
  for (const auto& r : requests)
    ASSERT_EQ(sim.Fetch(r.method, r.target, r.camera, {}, r.headers).status, r.status) << r.target;
  const QDateTime after = QDateTime::currentDateTimeUtc();
  sim.Stop();  // every line is written before it ends
  const std::string log = sim.Stderr();
  const std::vector<Logged> lines = RequestLines(log);
  ASSERT_EQ(lines.size(), std::size(requests)) << log;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& r = requests[i];
    SCOPED_TRACE(r.target);
    EXPECT_EQ(lines[i].rest, QStringLiteral("port %1 %2 %3 -> %4")
                                 .arg(sim.Port(r.camera))
                                 .arg(QLatin1String(r.method), QLatin1String(r.target))
                                 .arg(r.status));
    ASSERT_TRUE(lines[i].at.isValid());
    // The log's clock keeps milliseconds; this process's has finer steps.
    EXPECT_GE(lines[i].at, before.addMSecs(-1));
    EXPECT_LE(lines[i].at, after.addMSecs(1));
    if (i > 0) {
      EXPECT_GE(lines[i].at, lines[i - 1].at);
    }
  }
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_EQ(log.find("YWRtaW46"), std::string::npos);
}

// A slow answer is logged with when it arrived, not when it was answered.
TEST(CamsimLogTest, ASlowAnswerIsLoggedWithItsArrival) {
  CamSimProcess sim({"--slow-ms", "600"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ASSERT_EQ(sim.Fetch("GET", "/music/sdcard_music_list.cgi?path=&page=1&pagesize=50").status, 200);
  const QDateTime answered = QDateTime::currentDateTimeUtc();
  sim.Stop();
  const std::vector<Logged> lines = RequestLines(sim.Stderr());
  ASSERT_EQ(lines.size(), 1u) << sim.Stderr();
  // It waited 600 ms after the stamp before answering.
  EXPECT_LE(lines[0].at.addMSecs(600), answered.addMSecs(1));
}

}  // namespace
}  // namespace sonvelle::test
