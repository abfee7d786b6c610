// SPDX-License-Identifier: MIT
// Commands and rule matching, in-process: every field checked on its own, unknown fields
// ignored, topics read exactly, and a rule's cool-down under a storm of events.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "agent/AgentCommand.h"
#include "agent/AgentReply.h"
#include "agent/RuleBook.h"
#include "agent/SiteCameras.h"
#include "res/Limits.h"

namespace agent {
namespace {

// Feeds the agent's message functions literal payloads and topics and compares what comes out,
// with no broker, camera or real clock involved. Commands are parsed into an action and an id or
// refused with a cause, topics are resolved to a target, and replies are read back as JSON. The
// rule tests cover matching first and then RuleBook as a whole, where one book is fed a sequence
// of events at times the test chooses, so its later checks depend on the earlier ones.
TEST(AgentCommand, GoodCommandsReadTheirFields) {
  Command c = ParseCommand(R"({"action":"play","slot":3,"id":"a-1","extra":{"x":1}})");
  EXPECT_TRUE(c.refused.isEmpty()) << c.refused.toStdString();
  EXPECT_EQ(c.action.kind, ActionKind::Play);
  EXPECT_EQ(c.action.slot, 3u);
  EXPECT_EQ(c.id.toString(), u"a-1");

  // The id may also be a number and must keep its type, so that a sender gets back the value it
  // sent.
  c = ParseCommand(
      R"({"action":"announce","text":"Closing soon","voice":"espeak:en","chime":true,"id":7})");
  EXPECT_TRUE(c.refused.isEmpty()) << c.refused.toStdString();
  EXPECT_EQ(c.action.text, u"Closing soon");
  EXPECT_EQ(c.action.voice, u"espeak:en");
  EXPECT_TRUE(c.action.chime);
  EXPECT_EQ(c.id.toInt(), 7);

  c = ParseCommand(R"({"action":"sound","name":"door bell.flac"})");
  EXPECT_TRUE(c.refused.isEmpty());
  EXPECT_EQ(c.action.sound, u"door bell.flac");
  // Leaving out the id is allowed and gives null, not an empty string.
  EXPECT_TRUE(c.id.isNull());
  EXPECT_EQ(ParseCommand(R"({"action":"stop"})").action.kind, ActionKind::Stop);
}

TEST(AgentCommand, BadCommandsAreRefusedWithTheirCause) {
  // One byte over the limit, the smallest text that must be refused. The cause expected below
  // names 4000, so changing the constant means changing that row too.
  const QByteArray tooLong = QByteArray(R"({"action":"announce","text":")") +
                             QByteArray(static_cast<qsizetype>(kMaxAnnounceTextBytes) + 1, 'a') +
                             "\"}";
  // Slots of the wrong type or with a fraction are refused, not converted: 2.5 does not become 2.
  // In the UTF-8 row the bad byte follows 22 good ones, so counting from 0 it is byte 22. The last
  // row is all blanks and still expects the size as its cause, so size must be checked before the
  // JSON is read.
  const struct {
    QByteArray payload;
    const char* cause;
  } cases[] = {
      {"not json", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {"", "not a JSON object"},
      {R"({"slot":1})", "no \"action\" string"},
      {R"({"action":5})", "no \"action\" string"},
      {R"({"action":"dance"})", "unknown action 'dance'"},
      {R"({"action":"play"})", "play needs a \"slot\""},
      {R"({"action":"play","slot":0})", "from 1 to 5"},
      {R"({"action":"play","slot":6})", "from 1 to 5"},
      {R"({"action":"play","slot":2.5})", "from 1 to 5"},
      {R"({"action":"play","slot":"2"})", "from 1 to 5"},
      {R"({"action":"announce"})", "needs a \"text\" string"},
      {R"({"action":"announce","text":"  "})", "blank"},
      {tooLong, "more than the 4000"},
      {R"({"action":"announce","text":"hi","chime":"yes"})", "\"chime\" must be true or false"},
      {R"({"action":"announce","text":"hi","voice":"en; rm -rf"})", "the voice may hold only"},
      {R"({"action":"sound","name":"../../etc/shadow"})", "plain file name"},
      {R"({"action":"sound","name":"/etc/shadow"})", "plain file name"},
      {R"({"action":"sound","name":".."})", "plain file name"},
      {R"({"action":"sound"})", "needs a \"name\" string"},
      {R"({"action":"stop","id":{"a":1}})", "\"id\" must be"},
      {R"({"action":"stop","id":1.5})", "\"id\" must be"},
      {"{\"action\":\"stop\",\"x\":\"\xff\"}", "not UTF-8 at byte 22"},
      {QByteArray(kMaxPayloadBytes + 1, ' '), "larger than"},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommand(c.payload);
    // A part of the message is enough, so wording around it may change. An accepted command has an
    // empty cause and fails here too. The payload is cut to 80 bytes because two rows are very
    // long.
    EXPECT_TRUE(command.refused.contains(QLatin1String(c.cause)))
        << c.payload.left(80).toStdString() << " -> " << command.refused.toStdString();
  }
}

// The site name must match exactly and an empty camera key names nothing. The agent's own reply
// topic must not be taken for a command either.
TEST(AgentCommand, TopicsNameOneCameraAGroupOrTheSite) {
  const SiteTopics t{QStringLiteral("shop-12")};
  const struct {
    const char* topic;
    TargetKind kind;
    const char* value;
  } cases[] = {
      {"sonvelle/shop-12/camera/001122aabbcc/set", TargetKind::Camera, "001122aabbcc"},
      {"sonvelle/shop-12/group/entrance/set", TargetKind::Group, "entrance"},
      {"sonvelle/shop-12/set", TargetKind::Site, ""},
      {"sonvelle/shop-13/set", TargetKind::None, ""},
      {"sonvelle/shop-12/camera//set", TargetKind::None, ""},
      {"sonvelle/shop-12/camera/x/get", TargetKind::None, ""},
      {"sonvelle/shop-12/reply", TargetKind::None, ""},
      {"nvr/events", TargetKind::None, ""},
  };
  for (const auto& c : cases) {
    const CommandTarget target = TargetOfTopic(t, QString::fromUtf8(c.topic));
    EXPECT_EQ(target.kind, c.kind) << c.topic;
    // The value has a meaning only when there is a target, so it is left unchecked for None.
    if (c.kind != TargetKind::None) {
      EXPECT_EQ(target.value, QString::fromUtf8(c.value)) << c.topic;
    }
  }
  EXPECT_EQ(MacFromKey(QStringLiteral("001122aabbcc")), u"00:11:22:AA:BB:CC");
  // Eleven digits, then twelve characters with one that is not hexadecimal: both give an empty MAC
  // instead of a partial one.
  EXPECT_TRUE(MacFromKey(QStringLiteral("00112233445")).isEmpty());
  EXPECT_TRUE(MacFromKey(QStringLiteral("00112233445g")).isEmpty());
  // The reverse of MacFromKey: colons go and letters turn to lower case, so a MAC survives the way
  // there and back.
  EXPECT_EQ(MacKey(QStringLiteral("00:11:22:AA:BB:CC")), u"001122aabbcc");
}

TEST(AgentReply, RepliesCarryIdActionAndOneRowPerCamera) {
  // One camera succeeded and one failed, so a single reply shows both forms of a row.
  const QByteArray ok =
      ResultsReply(QJsonValue(QStringLiteral("r1")), QStringLiteral("play"),
                   {{QStringLiteral("back"), QStringLiteral("001122aabbcc"), true, {}},
                    {QStringLiteral("front"), QStringLiteral("001122aabbcd"), false,
                     QStringLiteral("no answer")}});
  const QJsonObject o = QJsonDocument::fromJson(ok).object();
  EXPECT_EQ(o.value(QLatin1String("id")).toString(), u"r1");
  EXPECT_EQ(o.value(QLatin1String("action")).toString(), u"play");
  // Ends the test on a wrong count, before the rows are taken by index.
  ASSERT_EQ(o.value(QLatin1String("results")).toArray().size(), 2);
  const QJsonObject second = o.value(QLatin1String("results")).toArray()[1].toObject();
  EXPECT_EQ(second.value(QLatin1String("status")).toString(), u"failed");
  EXPECT_EQ(second.value(QLatin1String("cause")).toString(), u"no answer");
  EXPECT_EQ(second.value(QLatin1String("mac")).toString(), u"001122aabbcd");
  EXPECT_FALSE(
      o.value(QLatin1String("results")).toArray()[0].toObject().contains(QLatin1String("cause")));

  const QJsonObject refused =
      QJsonDocument::fromJson(
          RefusedReply(QJsonValue(QJsonValue::Null), QString(), QStringLiteral("bad")))
          .object();
  // Holds only if the reply contains "id" with a JSON null: a missing key would be undefined,
  // which isNull does not accept.
  EXPECT_TRUE(refused.value(QLatin1String("id")).isNull());
  EXPECT_EQ(refused.value(QLatin1String("status")).toString(), u"refused");
  EXPECT_EQ(refused.value(QLatin1String("cause")).toString(), u"bad");
}

TEST(RuleBook, TopicFiltersAndFieldMatches) {
  // '+' stands for exactly one level and '#' for all that follow, while a filter without wildcards
  // does not cover the topics below it.
  EXPECT_TRUE(TopicMatches(QStringLiteral("nvr/events"), QStringLiteral("nvr/events")));
  EXPECT_TRUE(TopicMatches(QStringLiteral("nvr/+/events"), QStringLiteral("nvr/back/events")));
  EXPECT_FALSE(TopicMatches(QStringLiteral("nvr/+/events"), QStringLiteral("nvr/a/b/events")));
  EXPECT_TRUE(TopicMatches(QStringLiteral("nvr/#"), QStringLiteral("nvr/a/b")));
  EXPECT_FALSE(TopicMatches(QStringLiteral("nvr/events"), QStringLiteral("nvr/events/x")));

  const QJsonObject event =
      QJsonDocument::fromJson(
          R"({"type":"new","before":{"label":"car"},"after":{"label":"person","camera":"back","score":0.75,"stationary":false,"zone":null}})")
          .object();
  // A path walks down through nested objects and the value found is compared as text: 0.75 equals
  // "0.75" but not "0.7", false and null equal their JSON spelling. A path that ends at an object,
  // goes on past a plain value or is missing does not match.
  const struct {
    std::vector<RuleMatch> matches;
    bool holds;
  } cases[] = {
      {{{{"type"}, "new"}, {{"after", "label"}, "person"}}, true},
      {{{{"after", "camera"}, "back"}}, true},
      {{{{"before", "label"}, "person"}}, false},
      {{{{"after", "score"}, "0.75"}}, true},
      {{{{"after", "score"}, "0.7"}}, false},
      {{{{"after", "stationary"}, "false"}}, true},
      {{{{"after", "zone"}, "null"}}, true},
      {{{{"after"}, "person"}}, false},  // an object equals no text
      {{{{"after", "label", "x"}, "person"}}, false},
      {{{{"missing"}, "new"}}, false},
      {{{{"type"}, "new"}, {{"after", "camera"}, "front"}}, false},  // all must hold
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesAll(c.matches, event), c.holds) << c.matches[0].path.join(u'.').toStdString();
}

// The other rule differs only in name and topic, so it would fire as well if the book ignored the
// topic.
TEST(RuleBook, AStormFiresOncePerCooldownAndOnlyOnMatchingJson) {
  Rule rule;
  rule.name = QStringLiteral("back");
  rule.topic = QStringLiteral("nvr/events");
  rule.matches = {{{QStringLiteral("after"), QStringLiteral("label")}, QStringLiteral("person")}};
  rule.cooldownSeconds = 30;
  Rule other = rule;
  other.name = QStringLiteral("other");
  other.topic = QStringLiteral("nvr/other");
  RuleBook book({rule, other});
  EXPECT_EQ(book.Filters(),
            (QStringList{QStringLiteral("nvr/events"), QStringLiteral("nvr/other")}));
  const QByteArray person = R"({"type":"new","after":{"label":"person","camera":"back"}})";
  // Time is passed in, so 30 seconds of cool-down take no real waiting and the result does not
  // depend on the machine's speed.
  const auto t0 = RuleBook::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_TRUE(book.Fire(QStringLiteral("nvr/events"), "not json", t0).empty());
  // Neither this event nor the broken one before it may start the cool-down, or the first matching
  // event at the same t0 would stay silent.
  EXPECT_TRUE(book.Fire(QStringLiteral("nvr/events"), R"({"after":{"label":"car"}})", t0).empty());
  int fired = 0;
  // A hundred events 100 ms apart, the last at 9.9 seconds, all lie within the 30 seconds, so only
  // the first one fires.
  for (int i = 0; i < 100; ++i)
    fired += static_cast<int>(
        book.Fire(QStringLiteral("nvr/events"), person, t0 + std::chrono::milliseconds(i * 100))
            .size());
  EXPECT_EQ(fired, 1);
  // Exactly 30 seconds after the firing is late enough. It also shows that suppressed events do
  // not extend the cool-down: counted from the last one, it would run until 39.9 seconds.
  const auto later = book.Fire(QStringLiteral("nvr/events"), person, t0 + std::chrono::seconds(30));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].name, u"back");
  // An hour on, the cool-down is long over, so it is the payload that keeps the rule from firing.
  EXPECT_TRUE(book.Fire(QStringLiteral("nvr/events"), QByteArray(kMaxPayloadBytes + 1, ' '),
                        t0 + std::chrono::hours(1))
                  .empty());
}

}  // namespace
}  // namespace agent
