// SPDX-License-Identifier: MIT
// The configuration file and the command line, in-process: what a good file gives, and the
// line and reason of every kind of bad line.
#include <gtest/gtest.h>

#include "agent/AgentConfig.h"
#include "agent/AgentOptions.h"

namespace agent {
namespace {

const char kGood[] =
    "# the shop's agent\n"
    "site = shop-12\n"
    "broker = 127.0.0.1:1884\n"
    "check-interval = 30\n"
    "inventory = cameras.json\n"
    "sounds = /srv/sounds\n"
    "\n"
    "[rule back-door-person]\n"
    "topic = nvr/+/events\n"
    "match.type = new\n"
    "match.after.label = person\n"
    "match.after.camera = back\n"
    "# action is one of: play SLOT | stop | announce TEXT | sound NAME\n"
    "action = play 2\n"
    "cameras = back-door, group:entrance\n"
    "cooldown = 45\n"
    "[rule closing]\r\n"
    "topic = shop/closing\r\n"
    "action = announce The shop closes in ten minutes\r\n"
    "cameras = mac:00-11-22-aa-bb-cc\r\n";

// Covers defaults as well as given values: the sample has no discovery-prefix and its second rule
// no cooldown, so the values expected for those two are what the parser supplies by itself.
TEST(AgentConfig, GoodFileGivesEveryKeyAndRule) {
  AgentConfig c;
  ConfigError e;
  ASSERT_TRUE(ParseAgentConfig(kGood, QStringLiteral("/etc/sonvelle/agent.conf"), &c, &e))
      << e.Text().toStdString();
  EXPECT_EQ(c.site, u"shop-12");
  EXPECT_EQ(c.brokerHost, u"127.0.0.1");
  EXPECT_EQ(c.brokerPort, 1884);
  EXPECT_EQ(c.inventory, u"/etc/sonvelle/cameras.json");  // relative to the file's folder
  EXPECT_EQ(c.sounds, u"/srv/sounds");
  EXPECT_EQ(c.discoveryPrefix, u"homeassistant");
  ASSERT_EQ(c.rules.size(), 2u);
  const Rule& r = c.rules[0];
  EXPECT_EQ(r.name, u"back-door-person");
  EXPECT_EQ(r.line, 8);
  EXPECT_EQ(r.topic, u"nvr/+/events");
  // Matches keep the file's order, so index 1 is match.after.label: the leading "match" is dropped
  // and the rest splits at the dot into "after" and "label".
  ASSERT_EQ(r.matches.size(), 3u);
  EXPECT_EQ(r.matches[1].path, (QStringList{QStringLiteral("after"), QStringLiteral("label")}));
  EXPECT_EQ(r.matches[1].value, u"person");
  EXPECT_EQ(r.action.kind, ActionKind::Play);
  EXPECT_EQ(r.action.slot, 2u);
  // The list splits at the comma and loses the blank after it, while the "group:" prefix stays in
  // the entry.
  EXPECT_EQ(r.cameras,
            (QStringList{QStringLiteral("back-door"), QStringLiteral("group:entrance")}));
  EXPECT_EQ(r.cooldownSeconds, 45);
  EXPECT_EQ(c.rules[1].action.kind, ActionKind::Announce);
  // This line ends in CR LF, so equality also proves that no CR is left at the end of the text.
  EXPECT_EQ(c.rules[1].action.text, u"The shop closes in ten minutes");
  EXPECT_EQ(c.rules[1].cooldownSeconds, 30);
}

struct BadLine {
  const char* text;
  int line;
  const char* reason;  // a part of the reason
};

TEST(AgentConfig, BadLinesNameTheirLineAndReason) {
  const BadLine cases[] = {
      {"site = a\nsite = b\n", 2, "'site' is given twice"},
      {"site = shop/12\n", 1, "the site name may hold only"},
      {"site = +\n", 1, "the site name may hold only"},
      {"sight = shop\n", 1, "unknown key 'sight'"},
      {"site\n", 1, "expected 'key = value'"},
      {"site =\n", 1, "'site' has no value"},
      {"= shop\n", 1, "a value without a key"},
      {"broker = 127.0.0.1:0\n", 1, "port must be a number from 1 to 65535"},
      {"broker = 127.0.0.1:99999\n", 1, "port must be a number"},
      {"broker = bad host:1883\n", 1, "the broker:"},
      {"check-interval = 0\n", 1, "expected whole seconds from 1"},
      {"search-interval = 3.5\n", 1, "expected whole seconds"},
      {"sound-slot = 6\n", 1, "the slot must be a whole number from 1 to 5"},
      {"discovery-prefix = home/assistant\n", 1, "the discovery prefix may hold only"},
      {"site = x\n[rule]\n", 2, "a section must read [rule NAME]"},
      {"site = x\n[rule a/b]\n", 2, "a rule's name may hold only"},
      {"site = x\n[group a]\n", 2, "a section must read [rule NAME]"},
      {"[rule a]\ntopic = t\naction = stop\ncameras = a\n[rule a]\n", 5, "a second rule named 'a'"},
      {"[rule a]\ntopic = nvr/#/x\n", 2, "is no MQTT topic filter"},
      {"[rule a]\ntopic = nvr/ev+\n", 2, "is no MQTT topic filter"},
      {"[rule a]\naction = play 0\n", 2, "the slot must be a whole number from 1 to 5"},
      {"[rule a]\naction = play two\n", 2, "the slot must be"},
      {"[rule a]\naction = dance\n", 2, "the action must be one of"},
      {"[rule a]\naction = stop now\n", 2, "stop takes nothing after it"},
      {"[rule a]\naction = announce   \n", 2, "the announcement text is blank"},
      {"[rule a]\naction = sound ../etc/passwd\n", 2, "plain file name"},
      {"[rule a]\naction = sound .hidden\n", 2, "plain file name"},
      {"[rule a]\ncameras = a,,b\n", 2, "an empty camera in the list"},
      {"[rule a]\ncameras = group:two words\n", 2, "is no group name"},
      {"[rule a]\ncameras = mac:00:11\n", 2, "is no MAC address"},
      {"[rule a]\nmatch.after..label = x\n", 2, "is no field path"},
      {"[rule a]\nmatch.type = a\nmatch.type = b\n", 3, "'match.type' is given twice"},
      {"[rule a]\ntopic = a\ntopic = b\n", 3, "'topic' is given twice in rule 'a'"},
      {"[rule a]\ncooldown = -1\n", 2, "expected whole seconds from 0"},
      {"[rule a]\ncolour = red\n", 2, "unknown key 'colour' in a rule"},
      {"[rule a]\ntopic = t\naction = stop\n", 1, "rule 'a' has no cameras"},
      {"[rule a]\ntopic = t\ncameras = x\n[rule b]\n", 1, "rule 'a' has no action"},
      {"[rule a]\naction = stop\ncameras = x\n", 1, "rule 'a' has no topic"},
      {"site = caf\xc3\n", 1, "the line is not UTF-8 at byte 10"},
  };
  for (const BadLine& c : cases) {
    // Config and error are new for each case, so nothing left over from one text can satisfy the
    // checks on the next.
    AgentConfig config;
    ConfigError e;
    EXPECT_FALSE(ParseAgentConfig(c.text, QStringLiteral("agent.conf"), &config, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.Text().toStdString();
    EXPECT_TRUE(e.reason.contains(QLatin1String(c.reason)))
        << c.text << " -> " << e.Text().toStdString();
    EXPECT_TRUE(e.Text().startsWith(QStringLiteral("agent.conf:%1: ").arg(c.line)))
        << e.Text().toStdString();
  }
}

TEST(AgentConfig, OversizedFileAndLineAreRefused) {
  AgentConfig c;
  ConfigError e;
  // The seven bytes of "site = " come on top of a full line's worth of letters, so the line is
  // over the limit even without its newline.
  const QByteArray longLine = "site = " + QByteArray(kMaxConfigLineBytes, 'a') + "\n";
  EXPECT_FALSE(ParseAgentConfig("# ok\n" + longLine, QStringLiteral("f"), &c, &e));
  EXPECT_EQ(e.line, 2);
  EXPECT_TRUE(e.reason.contains(QLatin1String("longer than")));
  EXPECT_FALSE(ParseAgentConfig(QByteArray(kMaxConfigBytes + 1, '#'), QStringLiteral("f"), &c, &e));
  EXPECT_EQ(e.line, 0);
  EXPECT_EQ(e.Text(), QStringLiteral("f: larger than %1 bytes").arg(kMaxConfigBytes));
}

TEST(AgentOptions, OptionsOverrideAndCredentialsNeverComeFromArgv) {
  AgentOptions o;
  QString why;
  ASSERT_TRUE(ParseAgentOptions(
      {QStringLiteral("--config"), QStringLiteral("a.conf"), QStringLiteral("--site"),
       QStringLiteral("other"), QStringLiteral("--broker=h:1")},
      &o, &why));
  EXPECT_EQ(o.config, u"a.conf");
  EXPECT_FALSE(o.check);
  // Both spellings, "--site other" and "--broker=h:1", end up here in the order given; --config
  // has its own field and is not counted.
  ASSERT_EQ(o.overrides.size(), 2u);
  EXPECT_EQ(o.overrides[1].first, u"broker");
  EXPECT_EQ(o.overrides[1].second, u"h:1");

  // In the third case "--check a" already names the configuration file, so "--config b" is the
  // second naming.
  const struct {
    QStringList args;
    const char* why;
  } bad[] = {
      {{QStringLiteral("--password"), QStringLiteral("x")}, "unknown option '--password'"},
      {{QStringLiteral("--site")}, "--site needs a value"},
      {{QStringLiteral("--check"), QStringLiteral("a"), QStringLiteral("--config"),
        QStringLiteral("b")},
       "named twice"},
      {{QStringLiteral("stray")}, "unknown option 'stray'"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseAgentOptions(c.args, &o, &why)) << c.why;
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
  }
}

TEST(AgentOptions, EveryKeyHasItsOptionInTheHelp) {
  const QString help = AgentHelp();
  // The blank after the key keeps a short key from being found merely as the start of a longer
  // option.
  for (const QString& key : ConfigKeys())
    EXPECT_TRUE(help.contains(QStringLiteral("--") + key + u' ')) << key.toStdString();
  AgentConfig c;
  QString why;
  EXPECT_TRUE(SetConfigKey(&c, QStringLiteral("check-interval"), QStringLiteral("12"), &why));
  EXPECT_EQ(c.checkIntervalSeconds, 12);
  EXPECT_FALSE(SetConfigKey(&c, QStringLiteral("check-interval"), QStringLiteral("x"), &why));
  EXPECT_EQ(c.checkIntervalSeconds, 12);  // a bad value changes nothing
}

}  // namespace
}  // namespace agent
