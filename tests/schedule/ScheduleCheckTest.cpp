// SPDX-License-Identifier: MIT
// What a schedule may hold: names that become unit names, the cameras the job may touch,
// and actions within the camera's slots and the job's limits.
#include <gtest/gtest.h>

#include "tests/support/TestApplication.h"

#include "schedule/Schedule.h"

namespace {

using schedule::AnnounceAction;
using schedule::PlayAction;
using schedule::ScheduleAction;
using schedule::ScheduleError;

// A name becomes part of a file name and of a unit name. A slash would lead out of the unit
// folder, a percent sign starts a specifier in unit files, and @ marks a template instance.
// Spaces, dots, line breaks and letters outside ASCII are refused too.
TEST(ScheduleCheckTest, NamesBecomeUnitNamesOnlyWhenPlain) {
  // The longest name passes and the same name with one more letter is refused, so both sides of
  // the limit are held.
  const QString longest(schedule::kMaxNameLength, u'n');
  for (const QString& name : {QStringLiteral("a"), QStringLiteral("Morning-bell_2"), longest}) {
    EXPECT_TRUE(schedule::CheckName(name).Ok()) << qPrintable(name);
  }
  const QString refused[] = {QString(),
                             longest + u'n',
                             QStringLiteral("a b"),
                             QStringLiteral("a/b"),
                             QStringLiteral("a.b"),
                             QStringLiteral("../x"),
                             QStringLiteral("Glöckchen"),
                             QStringLiteral("a%i"),
                             QStringLiteral("a\nb"),
                             QStringLiteral("a@b")};
  for (const QString& name : refused) {
    const schedule::ScheduleStatus status = schedule::CheckName(name);
    EXPECT_EQ(status.error, ScheduleError::BadName) << qPrintable(name);
    // The message repeats the refused name as it was given, even the one with a line break in it.
    EXPECT_TRUE(status.message.contains(name)) << qPrintable(status.message);
  }
}

struct CameraCase {
  QStringList words;
  bool accepted;
};

TEST(ScheduleCheckTest, CamerasAreCameraOrGroupPairs) {
  // Words are read as option and value, two by two. At least one pair is needed, and each pair is
  // checked: "--proxy" is refused although a good camera comes before it. An even number of words
  // is not enough, as "name:Hall --camera" shows, and a value may be neither empty nor hold a line
  // break.
  const CameraCase cases[] = {
      {{"--camera", "name:Hall"}, true},
      {{"--camera", "mac:00:11:22:33:44:55", "--group", "Floor 2", "--camera", "10.0.0.9:81"},
       true},
      {{}, false},
      {{"--camera"}, false},
      {{"--camera", ""}, false},
      {{"--all", "x"}, false},
      {{"--camera", "a", "--proxy", "evil:3128"}, false},
      {{"--group", "a\nb"}, false},
      {{"name:Hall", "--camera"}, false},
  };
  for (const CameraCase& c : cases) {
    const schedule::ScheduleStatus status = schedule::CheckCameras(c.words);
    EXPECT_EQ(status.Ok(), c.accepted) << qPrintable(c.words.join(u' '));
    if (!c.accepted) {
      EXPECT_EQ(status.error, ScheduleError::BadCameras);
    }
  }
}

TEST(ScheduleCheckTest, ActionsOutsideLimitsAreRefused) {
  // Each row breaks one rule and keeps the others, so a failure points at a single limit. Slots
  // run from 1 to 5, hence 0 and 6. Text of nothing but blanks counts as empty, and a zero
  // character could not be passed inside a program argument. A voice that starts with a dash, also
  // after "flite:", could be taken for an option.
  const ScheduleAction refused[] = {
      PlayAction{0, 0},
      PlayAction{6, 0},
      PlayAction{1, -1},
      PlayAction{1, schedule::kMaxStopAfterSeconds + 1},
      AnnounceAction{QString(), {}, false, 1, 0},
      AnnounceAction{QStringLiteral("   "), {}, false, 1, 0},
      AnnounceAction{QStringLiteral("a") + QChar(0) + u'b', {}, false, 1, 0},
      AnnounceAction{QString(schedule::kMaxTextLength + 1, u'x'), {}, false, 1, 0},
      AnnounceAction{QStringLiteral("hi"), QStringLiteral("en us"), false, 1, 0},
      AnnounceAction{QStringLiteral("hi"), QStringLiteral("--rm"), false, 1, 0},
      AnnounceAction{QStringLiteral("hi"), QStringLiteral("flite:-o"), false, 1, 0},
      AnnounceAction{QStringLiteral("hi"), {}, false, 0, 0},
      AnnounceAction{QStringLiteral("hi"), {}, false, schedule::kMaxRepeat + 1, 0},
      AnnounceAction{QStringLiteral("hi"), {}, false, 1, 6},
  };
  for (const ScheduleAction& action : refused) {
    EXPECT_EQ(schedule::CheckAction(action).error, ScheduleError::BadAction)
        << qPrintable(schedule::DescribeAction(action));
  }
}

// The limit is in bytes of UTF-8, as announce and the voices count: 1333 katakana (3999 bytes)
// pass, 1334 (4002 bytes) do not, though both are far under 4000 characters.
TEST(ScheduleCheckTest, AnnouncementTextsAreMeasuredInBytes) {
  // This sign is one UTF-16 unit but three bytes in UTF-8, so a limit that counted QString::size()
  // would let the 1334 row through.
  const QString katakana(1, QChar(0x30A2));
  const struct {
    QString text;
    const char* refusal;  // nullptr when accepted
  } cases[] = {
      {QString(schedule::kMaxTextLength, u'x'), nullptr},
      {katakana.repeated(1333), nullptr},
      {katakana.repeated(1334), "the announcement text is 4002 bytes of UTF-8, more than the 4000"},
      {QString(schedule::kMaxTextLength + 1, u'x'), "is 4001 bytes of UTF-8"},
      // Two UTF-16 units, four bytes: 1000 of them fill the limit exactly.
      {QString::fromUcs4(U"\U0001F514").repeated(1000), nullptr},
      {QString::fromUcs4(U"\U0001F514").repeated(1000) + u'!', "is 4001 bytes"},
  };
  for (const auto& c : cases) {
    const schedule::ScheduleStatus status =
        schedule::CheckAction(AnnounceAction{c.text, {}, false, 1, 0});
    // The trace shows UTF-16 units, not bytes: the refused katakana row appears as 1334 and the
    // accepted row of bells as 2000.
    SCOPED_TRACE(c.text.size());
    if (c.refusal == nullptr) {
      EXPECT_TRUE(status.Ok()) << qPrintable(status.message);
    } else {
      EXPECT_EQ(status.error, ScheduleError::BadAction);
      EXPECT_TRUE(status.message.contains(QLatin1String(c.refusal))) << qPrintable(status.message);
    }
  }
}

TEST(ScheduleCheckTest, ActionWordsReadBackAsTheAction) {
  // ActionWords and ParseActionWords must stay each other's inverse. The first announcement starts
  // with two dashes and holds a percent sign and quotes: the word after "--announce" is taken as
  // its value whatever it looks like.
  const ScheduleAction actions[] = {
      PlayAction{1, 0},
      PlayAction{5, schedule::kMaxStopAfterSeconds},
      AnnounceAction{QStringLiteral("--fire drill-- at 50% \"now\""), {}, false, 1, 0},
      AnnounceAction{QStringLiteral("Guten Tag"), QStringLiteral("de+f3"), true, 3, 4},
      AnnounceAction{QStringLiteral("Closing"), QStringLiteral("festival:us-slt-hts"), false, 1, 5},
  };
  for (const ScheduleAction& action : actions) {
    // Starts as an action that is not in the table, so a parse that reported success without
    // storing anything would be caught.
    ScheduleAction back = PlayAction{3, 3};
    const schedule::ScheduleStatus status =
        schedule::ParseActionWords(schedule::ActionWords(action), &back);
    EXPECT_TRUE(status.Ok()) << qPrintable(status.message);
    EXPECT_EQ(back, action) << qPrintable(schedule::DescribeAction(action));
  }
}

TEST(ScheduleCheckTest, ActionWordsThatDoNotFitAreRefused) {
  // Numbers are bare digits, so "+2" is refused. Options of one kind of action do not go with the
  // other, and an action may be given once. "--stop-after 0" is refused although an action may
  // hold 0 there, so ActionWords has to leave the option out for 0.
  const QStringList refused[] = {
      {},
      {"--play"},
      {"--play", "two"},
      {"--play", "+2"},
      {"--play", "2", "--voice", "en"},
      {"--play", "2", "--stop-after", "0"},
      {"--announce", "hi", "--stop-after", "5"},
      {"--announce", "hi", "--play", "2"},
      {"--play", "2", "--play", "3"},
      {"--announce", "hi", "--repeat"},
      {"--announce", "hi", "--loud"},
      {"--play", "9"},
  };
  for (const QStringList& words : refused) {
    ScheduleAction action = PlayAction{3, 3};
    EXPECT_EQ(schedule::ParseActionWords(words, &action).error, ScheduleError::BadAction)
        << qPrintable(words.join(u' '));
    // The caller's action is changed on success only. The right side is wrapped because comparing
    // variants does not convert a bare PlayAction.
    EXPECT_EQ(action, ScheduleAction(PlayAction{3, 3})) << "a refused parse changed the action";
  }
}

TEST(ScheduleCheckTest, CatchUpWindowsOutsideTheirRangeAreRefused) {
  // Both ends of the range belong to it, and one second beyond either end is refused.
  const struct {
    int seconds;
    bool taken;
  } cases[] = {{schedule::kMinCatchUpSeconds - 1, false}, {schedule::kMinCatchUpSeconds, true},
               {schedule::kDefaultCatchUpSeconds, true},  {schedule::kMaxCatchUpSeconds, true},
               {schedule::kMaxCatchUpSeconds + 1, false}, {-300, false}};
  for (const auto& c : cases) {
    const schedule::ScheduleStatus status = schedule::CheckCatchUp(c.seconds);
    EXPECT_EQ(status.Ok(), c.taken) << c.seconds;
    // A bad window has no error value of its own; it is reported as BadAction.
    EXPECT_EQ(status.error, c.taken ? ScheduleError::None : ScheduleError::BadAction);
  }
}

// Only our own variables reach the service: nothing that changes how a program is loaded or
// run, no file by a relative path (systemd starts services in another folder), no twin.
TEST(ScheduleCheckTest, ServiceVariablesAreOursAndFilesAbsolute) {
  // An empty address list is taken, but an empty file variable is refused because it is no
  // absolute path. Spaces in a path are fine. A line break is refused since the rest of the value
  // would become a line of its own in the unit file, here a second ExecStart.
  const struct {
    QStringList environment;
    bool taken;
  } cases[] = {
      {{}, true},
      {{"SONVELLE_INVENTORY_FILE=/home/a b/cameras.json", "SONVELLE_REGISTRY_FILE=/r",
        "SONVELLE_DISCOVERY_ADDRS=127.0.0.1", "SONVELLE_DISCOVERY_PORT=39000"},
       true},
      {{"SONVELLE_DISCOVERY_ADDRS="}, true},
      {{"SONVELLE_INVENTORY_FILE=cameras.json"}, false},
      {{"SONVELLE_REGISTRY_FILE="}, false},
      {{"SONVELLE_INVENTORY_FILE=/a", "SONVELLE_INVENTORY_FILE=/b"}, false},
      {{"LD_PRELOAD=/tmp/x.so"}, false},
      {{"PATH=/tmp"}, false},
      {{"SONVELLE_INVENTORY_FILE"}, false},
      {{"SONVELLE_REGISTRY_FILE=/a\nExecStart=/bin/sh"}, false},
  };
  for (const auto& c : cases) {
    const schedule::ScheduleStatus status = schedule::CheckEnvironment(c.environment);
    EXPECT_EQ(status.Ok(), c.taken) << qPrintable(c.environment.join(u' '));
    EXPECT_EQ(status.error, c.taken ? ScheduleError::None : ScheduleError::BadEnvironment);
  }
}

}  // namespace
