// SPDX-License-Identifier: MIT
// The health state machine from a fixture clock, step by step from tables; the cause of each
// kind of failed check; the state as a person reads it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <vector>

#include "health/CheckCause.h"
#include "health/HealthMachine.h"
#include "health/HealthText.h"
#include "http/HttpRequest.h"

namespace {

using health::CameraHealth;
using health::CheckResult;
using inventory::HealthRecord;
using inventory::HealthState;

// The fixture clock: minute m of a fixed day, in UTC.
QDateTime At(int minute) {
  // Counting seconds from 10:00 lets the minute run past the hour or below zero: At(-1440) is
  // 10:00 on the day before.
  return QDateTime(QDate(2027, 1, 4), QTime(10, 0), QTimeZone::utc()).addSecs(minute * 60);
}
// As the inventory writes a time: "2027-01-04T10:42:00Z".
QString Utc(int minute) { return At(minute).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")); }

// One check and the health expected right after it. ok and cause go into the check; cause is also
// what the record must then hold.
struct Step {
  bool ok;
  const char* cause;
  HealthState state;
  // Failures in a row, so a good check puts it back to 0.
  int failures;
  // When the current state began, which later checks leave alone as long as the state holds.
  int sinceMinute;     // -1: empty
  int lastSeenMinute;  // -1: empty
};

// A starting health and the checks applied to it in order.
struct Walk {
  const char* name;
  CameraHealth start;
  std::vector<Step> steps;  // step i is checked at minute i + 1
};

constexpr HealthState kUnknown = HealthState::Unknown;
constexpr HealthState kOnline = HealthState::Online;
constexpr HealthState kOffline = HealthState::Offline;

TEST(HealthMachineTest, EachCheckMovesTheStateAsTheTableSays) {
  // Both starting points date from minute 0, before the first check at minute 1, so a time that
  // moved can be told from one that was kept. The offline camera has no last-seen time, so its
  // first good check has to fill it in.
  const CameraHealth online{{kOnline, {}, Utc(0), 0}, Utc(0)};
  const CameraHealth offline{{kOffline, "refused", Utc(0), 5}, QString()};
  const Walk walks[] = {
      {"a first good check makes a new camera online",
       {},
       {{true, "", kOnline, 0, 1, 1}, {true, "", kOnline, 0, 1, 2}}},
      {"three failures in a row take an online camera offline, since the third",
       online,
       {{false, "no answer", kOnline, 1, 0, 0},
        {false, "refused", kOnline, 2, 0, 0},
        {false, "refused", kOffline, 3, 3, 0},
        {false, "status 500", kOffline, 4, 3, 0}}},
      {"a good check between failures starts the count again",
       online,
       {{false, "no answer", kOnline, 1, 0, 0},
        {false, "no answer", kOnline, 2, 0, 0},
        {true, "", kOnline, 0, 0, 3},
        {false, "no answer", kOnline, 1, 0, 3},
        {false, "no answer", kOnline, 2, 0, 3}}},
      {"a camera never seen stays unknown until its third failure",
       {},
       {{false, "refused", kUnknown, 1, -1, -1},
        {false, "refused", kUnknown, 2, -1, -1},
        {false, "refused", kOffline, 3, 3, -1}}},
      {"one good check brings an offline camera back",
       offline,
       {{true, "", kOnline, 0, 1, 1}, {false, "wrong credentials", kOnline, 1, 1, 1}}},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    // Each step feeds its result to the next, so one wrong step can make later ones fail too; the
    // first failing index in the trace is the one to look at.
    CameraHealth health = walk.start;
    for (size_t i = 0; i < walk.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = walk.steps[i];
      health = health::NextHealth(health, CheckResult{step.ok, QString::fromLatin1(step.cause)},
                                  At(int(i) + 1));
      EXPECT_EQ(health.record.state, step.state);
      EXPECT_EQ(health.record.failures, step.failures);
      // The cause is kept from the first failure on, while the state is still online, and a good
      // check empties it.
      EXPECT_EQ(health.record.cause, QString::fromLatin1(step.cause));
      // In the second walk this stays at minute 0 through two failures, moves to minute 3 with the
      // third, and is still minute 3 after the fourth.
      EXPECT_EQ(health.record.since, step.sinceMinute < 0 ? QString() : Utc(step.sinceMinute));
      EXPECT_EQ(health.lastSeen, step.lastSeenMinute < 0 ? QString() : Utc(step.lastSeenMinute));
    }
  }
}

// The walks above pass no threshold and get three. Here the caller gives one, and the same
// failures lead to offline sooner or later.
TEST(HealthMachineTest, TheThresholdIsTheCallersAndNeverBelowOne) {
  CameraHealth health;
  health = health::NextHealth(health, {false, "refused"}, At(1), 1);
  EXPECT_EQ(health.record.state, kOffline);
  CameraHealth zero;
  // A threshold of 0 acts as 1: the camera goes offline on a real first failure, with a count of
  // 1.
  zero = health::NextHealth(zero, {false, "refused"}, At(1), 0);
  EXPECT_EQ(zero.record.state, kOffline);
  EXPECT_EQ(zero.record.failures, 1);
  CameraHealth five;
  // Four failures stay below five and leave the state unknown. The fifth turns it, and since is
  // that check's minute, not the minute of the first failure.
  for (int i = 1; i <= 4; ++i) five = health::NextHealth(five, {false, "refused"}, At(i), 5);
  EXPECT_EQ(five.record.state, kUnknown);
  five = health::NextHealth(five, {false, "refused"}, At(5), 5);
  EXPECT_EQ(five.record.state, kOffline);
  EXPECT_EQ(five.record.since, Utc(5));
}

// CheckOf has three kinds of answer here: a good check with an empty cause, a failed one with its
// text, and no check at all for a request that was cancelled, stopped or not started.
TEST(HealthMachineTest, EachFailureOfACheckHasItsCause) {
  using End = CameraOutcome::End;
  using http::RequestCause;
  const struct {
    End end;
    RequestCause cause;
    // Decides the text where the cause alone does not: Other reads "no answer" with the time-limit
    // status but "no connection" with the send failure, and of the HTTP statuses 401 and 403 read
    // as wrong credentials.
    int32_t status;
    const char* expected;  // null: no check at all
  } cases[] = {
      {End::Succeeded, RequestCause::None, 200, ""},
      {End::Failed, RequestCause::Refused, http::kStatusSendFailed, "refused"},
      {End::Failed, RequestCause::NoAnswer, http::kStatusTimeLimit, "no answer"},
      {End::Failed, RequestCause::Status, 500, "status 500"},
      {End::Failed, RequestCause::Status, 404, "status 404"},
      {End::Failed, RequestCause::Status, 401, "wrong credentials"},
      {End::Failed, RequestCause::Status, 403, "wrong credentials"},
      {End::Failed, RequestCause::Dropped, http::kStatusSendFailed, "dropped"},
      {End::Failed, RequestCause::NotHttp, http::kStatusSendFailed, "not HTTP"},
      {End::Failed, RequestCause::NameNotResolved, http::kStatusSendFailed, "name not resolved"},
      {End::Failed, RequestCause::Other, http::kStatusTimeLimit, "no answer"},
      {End::Failed, RequestCause::Other, http::kStatusSendFailed, "no connection"},
      {End::Failed, RequestCause::Cancelled, http::kStatusTimeLimit, nullptr},
      {End::Stopped, RequestCause::NoAnswer, http::kStatusTimeLimit, nullptr},
      {End::NotStarted, RequestCause::None, 0, nullptr},
  };
  for (const auto& c : cases) {
    CameraOutcome outcome;
    outcome.end = c.end;
    outcome.cause = c.cause;
    outcome.status = c.status;
    const std::optional<CheckResult> check = health::CheckOf(outcome);
    SCOPED_TRACE(c.expected ? c.expected : "(none)");
    // Has to stop the test on a mismatch, since the lines below read both the check and the
    // expected text, and either could be missing.
    ASSERT_EQ(check.has_value(), c.expected != nullptr);
    if (!check) continue;
    EXPECT_EQ(check->ok, c.end == End::Succeeded);
    EXPECT_EQ(check->cause, QString::fromLatin1(c.expected));
  }
}

TEST(HealthMachineTest, TheStateReadsInAFewWords) {
  // The expected texts hold clock times in UTC, so the zone is fixed here whatever the machine
  // uses. tzset makes the C library take up the changed variable, which stays set for the rest of
  // the process.
  qputenv("TZ", "UTC");
  tzset();
  // 11:00 on the fixture day. A start on that same day reads as a time alone, 10:42 for minute 42,
  // while minute -1440 falls on the day before and gets its date as well.
  const QDateTime now = At(60);
  const struct {
    HealthRecord record;
    const char* text;
  } cases[] = {
      {{}, "unknown"},
      {{kUnknown, "refused", {}, 2}, "unknown (2 failed: refused)"},
      {{kOnline, {}, Utc(0), 0}, "online"},
      {{kOnline, "no answer", Utc(0), 1}, "online (1 failed: no answer)"},
      {{kOffline, "refused", Utc(42), 3}, "offline: refused since 10:42"},
      {{kOffline, "status 500", Utc(-24 * 60), 9}, "offline: status 500 since 2027-01-03 10:00"},
      {{kOffline, {}, {}, 3}, "offline"},
  };
  for (const auto& c : cases) EXPECT_EQ(health::HealthText(c.record, now), c.text);
}

}  // namespace
