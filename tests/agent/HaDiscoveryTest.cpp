// SPDX-License-Identifier: MIT
// The discovery configs as Home Assistant reads them, their templates rendered by a real Jinja2
// into commands the agent takes, and the publisher's retained view as the inventory changes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <condition_variable>
#include <map>
#include <mutex>

#include "agent/AgentCommand.h"
#include "agent/HaDiscovery.h"
#include "agent/SitePublisher.h"
#include "agent/StopAfter.h"

namespace {

using agent::HaNames;
using agent::Retained;

// Checks the path from a camera to what Home Assistant sees, and back again. Config builders turn
// cameras, groups and the site into retained messages, which the tests index by topic and compare
// field by field; rendered templates go through the agent's own command parser. The publisher
// tests give SitePublisher a recorder for its sends and a callback for its inventory, then look at
// what each step added, so the order of steps within a test matters. The last tests cover
// durations in commands and delayed stops, which arrive while the test thread waits and so share
// their list under a mutex.
const HaNames kNames{QStringLiteral("shop-12"), QStringLiteral("homeassistant")};

inventory::Camera Cam(const char* name, const char* mac, std::set<QString> groups = {}) {
  inventory::Camera c;
  c.name = QString::fromUtf8(name);
  c.mac = QString::fromLatin1(mac);
  c.host = QStringLiteral("127.0.0.1");
  c.port = 8080;
  c.model = QStringLiteral("SD-40");
  c.groups = std::move(groups);
  return c;
}

// Bytes that are not a JSON object, an empty payload included, give an empty object, so a bad
// payload shows up as failed field checks and not as a crash.
QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// Two configs with one topic would collapse into a single entry, so the size checks on the result
// also prove that the topics differ.
std::map<QString, QJsonObject> ByTopic(const std::vector<Retained>& configs) {
  std::map<QString, QJsonObject> out;
  for (const Retained& r : configs) out[r.topic] = Json(r.payload);
  return out;
}

// The MAC goes in with upper-case letters: topics and ids must carry it as the bare lower-case key
// 02abcd000001, the device's connections in lower case with its colons.
TEST(HaDiscovery, CameraConfigsFollowTheDiscoverySchema) {
  const auto configs = ByTopic(agent::CameraConfigs(kNames, Cam("back door", "02:AB:CD:00:00:01")));
  const QString set = QStringLiteral("sonvelle/shop-12/camera/02abcd000001/set");
  const QString state = QStringLiteral("sonvelle/shop-12/camera/02abcd000001/state");
  struct Case {
    const char* topic;
    const char* commandTopic;  // empty: none
    const char* stateTopic;
  } cases[] = {
      {"homeassistant/siren/sonvelle_02abcd000001/music/config", "set", ""},
      {"homeassistant/notify/sonvelle_02abcd000001/announce/config", "set", ""},
      {"homeassistant/button/sonvelle_02abcd000001/stop/config", "set", ""},
      {"homeassistant/binary_sensor/sonvelle_02abcd000001/connectivity/config", "", "state"},
      {"homeassistant/sensor/sonvelle_02abcd000001/last_result/config", "", "state"},
  };
  // Together with the look-up of each topic below, an equal count means there is no config beyond
  // the five listed.
  ASSERT_EQ(configs.size(), std::size(cases));
  std::set<QString> uniqueIds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    // Stops the test here when the topic is missing, since at() on the next line would throw.
    ASSERT_TRUE(configs.count(QString::fromLatin1(c.topic)));
    const QJsonObject o = configs.at(QString::fromLatin1(c.topic));
    // A field that is absent reads as an empty string, so an empty column in the table demands
    // that the config offers no such topic.
    EXPECT_EQ(o.value("command_topic").toString(), *c.commandTopic ? set : QString());
    EXPECT_EQ(o.value("state_topic").toString(), *c.stateTopic ? state : QString());
    EXPECT_EQ(o.value("availability_topic").toString(), QStringLiteral("sonvelle/shop-12/status"));
    EXPECT_EQ(o.value("payload_available").toString(), QStringLiteral("online"));
    EXPECT_EQ(o.value("payload_not_available").toString(), QStringLiteral("offline"));
    EXPECT_FALSE(o.value("name").toString().isEmpty());
    const QString id = o.value("unique_id").toString();
    EXPECT_TRUE(id.startsWith(QStringLiteral("sonvelle_shop-12_02abcd000001_")))
        << id.toStdString();
    uniqueIds.insert(id);
    const QJsonObject device = o.value("device").toObject();
    EXPECT_EQ(device.value("identifiers").toArray(),
              QJsonArray{QStringLiteral("sonvelle_shop-12_02abcd000001")});
    // Connections are a list of type and value pairs, hence the array within an array. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(device.value("connections").toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("mac"), QStringLiteral("02:ab:cd:00:00:01")}}));
    EXPECT_EQ(device.value("name").toString(), QStringLiteral("back door"));
    EXPECT_EQ(device.value("model").toString(), QStringLiteral("SD-40"));
    EXPECT_EQ(device.value("via_device").toString(), QStringLiteral("sonvelle_shop-12"));
  }
  EXPECT_EQ(uniqueIds.size(), std::size(cases));  // one entity each, never two with one id

  const QJsonObject siren = configs.at("homeassistant/siren/sonvelle_02abcd000001/music/config");
  // These names are also what the siren's command template gets back as its tone, where "Slot 3"
  // has to become slot 3.
  EXPECT_EQ(siren.value("available_tones").toArray(),
            (QJsonArray{"Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5"}));
  EXPECT_TRUE(siren.value("support_duration").toBool());
  const QJsonObject link =
      configs.at("homeassistant/binary_sensor/sonvelle_02abcd000001/connectivity/config");
  EXPECT_EQ(link.value("device_class").toString(), QStringLiteral("connectivity"));
  EXPECT_EQ(link.value("payload_on").toString(), QStringLiteral("online"));
  EXPECT_EQ(link.value("payload_off").toString(), QStringLiteral("offline"));
  EXPECT_EQ(link.value("value_template").toString(), QStringLiteral("{{ value_json.state }}"));

  // The same camera at another site is another device with other ids.
  const auto other = ByTopic(agent::CameraConfigs({QStringLiteral("shop-7"), kNames.prefix},
                                                  Cam("back door", "02:ab:cd:00:00:01")));
  // The MAC is the same address as above, only in lower case, so the site name alone has to keep
  // the ids apart.
  for (const auto& [topic, o] : other)
    EXPECT_FALSE(uniqueIds.count(o.value("unique_id").toString()));
  // No MAC, no key: nothing to offer.
  EXPECT_TRUE(agent::CameraConfigs(kNames, Cam("new", "")).empty());
}

// A stream camera takes announcements but has no slots: no siren of slot tones, no stop.
TEST(HaDiscovery, AStreamCameraIsOfferedAnnouncementsAndItsDiagnosticsOnly) {
  // The stream address is the one thing that sets this camera apart from the others built by Cam,
  // so the shorter list of configs must come from it.
  inventory::Camera stream = Cam("door", "02:ab:cd:00:00:09");
  stream.rtsp = QStringLiteral("rtsp://127.0.0.1:8554/stream1");
  std::set<QString> topics;
  for (const Retained& r : agent::CameraConfigs(kNames, stream)) topics.insert(r.topic);
  // Comparing whole sets fails on an extra topic as well as on a missing one, so a siren or stop
  // button offered by mistake is caught.
  EXPECT_EQ(topics, (std::set<QString>{
                        "homeassistant/notify/sonvelle_02abcd000009/announce/config",
                        "homeassistant/binary_sensor/sonvelle_02abcd000009/connectivity/config",
                        "homeassistant/sensor/sonvelle_02abcd000009/last_result/config"}));
}

// Uses a site name with a dot and a group name with a space: both must stay as they are in command
// topics, while node ids in the discovery topics may hold neither.
TEST(HaDiscovery, GroupAndSiteDevicesCommandAllTheirCameras) {
  HaNames custom{QStringLiteral("shop.12"), QStringLiteral("ha")};
  const auto site = ByTopic(agent::SiteConfigs(custom));
  const auto group = ByTopic(agent::GroupConfigs(custom, QStringLiteral("front door")));
  ASSERT_EQ(site.size(), 3u);
  ASSERT_EQ(group.size(), 3u);
  for (const auto& [topic, o] : site) {
    // The slash matters: the default prefix "homeassistant" would not pass, so this proves the
    // custom prefix is used.
    EXPECT_TRUE(topic.startsWith(QStringLiteral("ha/"))) << topic.toStdString();
    EXPECT_EQ(o.value("command_topic").toString(), QStringLiteral("sonvelle/shop.12/set"));
  }
  for (const auto& [topic, o] : group) {
    // A node id holds letters, digits, '_' and '-' only.
    EXPECT_EQ(
        topic.split(u'/').value(2).contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]"))),
        false)
        << topic.toStdString();
    EXPECT_EQ(o.value("command_topic").toString(),
              QStringLiteral("sonvelle/shop.12/group/front door/set"));
    // The group's parent must be the very identifier the site device announces, or Home Assistant
    // could not link the two. Reading the first site entry is fine after the size check above.
    EXPECT_EQ(o.value("device").toObject().value("via_device").toString(),
              site.begin()
                  ->second.value("device")
                  .toObject()
                  .value("identifiers")
                  .toArray()
                  .at(0)
                  .toString());
  }
  // Names that differ only where a node id cannot hold them stay apart.
  EXPECT_NE(agent::NodeId(QStringLiteral("a b")), agent::NodeId(QStringLiteral("a.b")));
  // A name made up of permitted characters comes through unchanged; others are altered in a way
  // that keeps "a b" and "a.b" distinct.
  EXPECT_EQ(agent::NodeId(QStringLiteral("till_2-x")), QStringLiteral("till_2-x"));
  // A slash would add a level to the command topic and '#' is an MQTT wildcard, so such groups get
  // no configs instead of broken topics.
  EXPECT_TRUE(agent::GroupConfigs(custom, QStringLiteral("a/b")).empty());
  EXPECT_TRUE(agent::GroupConfigs(custom, QStringLiteral("#")).empty());
  // An empty retained payload makes a broker drop what it holds for that topic, so clearing must
  // use exactly the topics that were published.
  for (const Retained& r : agent::Cleared(agent::SiteConfigs(custom))) {
    EXPECT_TRUE(site.count(r.topic));
    EXPECT_TRUE(r.payload.isEmpty());
  }
}

// Renders a template as Home Assistant does (Jinja2) with the variables given as JSON.
QByteArray Render(const QString& text, const QJsonObject& variables) {
  // Template and variables travel as one JSON array over standard input, so quotes, backslashes
  // and accents need no escaping for a command line.
  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, json, jinja2\n"
                      "t, v = json.load(sys.stdin)\n"
                      "sys.stdout.write(jinja2.Environment().from_string(t).render(**v))\n")});
  python.write(QJsonDocument(QJsonArray{text, variables}).toJson());
  // json.load reads up to the end of the input; without closing the channel the script would wait
  // until the time limit below.
  python.closeWriteChannel();
  // The text returned on failure is not JSON, so ParseCommand refuses it and the caller's failure
  // message prints the Python error along with it.
  if (!python.waitForFinished(20000) || python.exitCode() != 0)
    return "render failed: " + python.readAllStandardError();
  return python.readAllStandardOutput();
}

TEST(HaDiscovery, TemplatesTurnHomeAssistantCallsIntoAgentCommands) {
  const auto configs = ByTopic(agent::CameraConfigs(kNames, Cam("till", "02:ab:cd:00:00:03")));
  const QJsonObject siren = configs.at("homeassistant/siren/sonvelle_02abcd000003/music/config");
  const QJsonObject notify =
      configs.at("homeassistant/notify/sonvelle_02abcd000003/announce/config");
  const QJsonObject button = configs.at("homeassistant/button/sonvelle_02abcd000003/stop/config");
  const QString on = siren.value("command_template").toString();
  // Each row pairs a template and its variables with the command expected from them. The stop
  // button sends its payload_press as it stands, so its row uses a template that just passes the
  // value through.
  struct Case {
    const char* what;
    QString text;
    QJsonObject variables;
    agent::ActionKind kind;
    uint32_t slot;
    QString said;
    int duration;  // -1: none in the command
  } cases[] = {
      {"a tone and a duration",
       on,
       {{"value", "ON"}, {"tone", "Slot 3"}, {"duration", 12}},
       agent::ActionKind::Play,
       3,
       {},
       12},
      {"no tone: slot 1", on, {{"value", "ON"}}, agent::ActionKind::Play, 1, {}, -1},
      {"the last slot, no duration",
       on,
       {{"value", "ON"}, {"tone", "Slot 5"}},
       agent::ActionKind::Play,
       5,
       {},
       -1},
      {"turned off",
       siren.value("command_off_template").toString(),
       {{"value", "OFF"}},
       agent::ActionKind::Stop,
       0,
       {},
       -1},
      {"an announcement with quotes and accents",
       notify.value("command_template").toString(),
       {{"value", QString::fromUtf8("Caf\u00e9 \"closing\" \\ now")}},
       agent::ActionKind::Announce,
       0,
       QString::fromUtf8("Caf\u00e9 \"closing\" \\ now"),
       -1},
      {"the stop button",
       QStringLiteral("{{ value }}"),
       {{"value", button.value("payload_press")}},
       agent::ActionKind::Stop,
       0,
       {},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray payload = Render(c.text, c.variables);
    const agent::Command command = agent::ParseCommand(payload);
    // The checks below mean nothing for a refused command, so the row's payload is printed and the
    // test ends.
    ASSERT_TRUE(command.refused.isEmpty())
        << command.refused.toStdString() << ": " << payload.toStdString();
    EXPECT_EQ(command.action.kind, c.kind);
    EXPECT_EQ(command.action.slot, c.slot);
    EXPECT_EQ(command.action.text, c.said);
    // Read from the payload itself, where a missing key is undefined and becomes -1. A duration
    // rendered as a string would read as 0 and fail against 12.
    const QJsonValue duration = Json(payload).value("duration");
    EXPECT_EQ(duration.isUndefined() ? -1 : duration.toInt(), c.duration);
  }
}

// What the publisher sent, in order.
struct Sent {
  // Holds what was sent since the last Take, in order, so a step can be judged by its own messages
  // alone.
  std::vector<Retained> messages;
  // The newest payload for each topic, which Take leaves in place; it stands in for what a broker
  // would have retained.
  std::map<QString, QByteArray> last;
  // Stands in for the MQTT client: it reports success each time and fails the test if a message is
  // not marked as retained.
  bool Publish(const QString& t, const QByteArray& p, bool retain) {
    EXPECT_TRUE(retain) << t.toStdString();
    messages.push_back({t, p});
    last[t] = p;
    return true;
  }
  // Hands over the list and leaves it empty in one step, so the next Take starts from nothing.
  std::vector<Retained> Take() { return std::exchange(messages, {}); }
};

inventory::Inventory InventoryOf(const std::vector<inventory::Camera>& cameras) {
  inventory::Inventory out;
  for (const inventory::Camera& c : cameras) out.AppendEntry({c, {}, {}});
  return out;
}

// With empty set to true this counts cleared topics, with false those that carry content. Each
// comparison adds 0 or 1 to the sum.
size_t Count(const std::vector<Retained>& messages, const QString& part, bool empty) {
  size_t n = 0;
  for (const Retained& m : messages) n += m.topic.contains(part) && m.payload.isEmpty() == empty;
  return n;
}

TEST(SitePublisher, SendsWhatChangedAndClearsWhatLeft) {
  Sent sent;
  std::vector<inventory::Camera> cameras{
      Cam("front", "02:ab:cd:00:00:01", {QStringLiteral("entrance")}),
      Cam("till", "02:ab:cd:00:00:02")};
  // Both callbacks capture by reference: changing cameras below is all it takes for the next Sync
  // to see another inventory.
  agent::SitePublisher publisher(
      kNames, [&](const QString& t, const QByteArray& p, bool r) { return sent.Publish(t, p, r); },
      [&] { return InventoryOf(cameras); });
  const QString frontState = QStringLiteral("sonvelle/shop-12/camera/02abcd000001/state");

  // The first round has nothing to compare with, so everything goes out: three configs each for
  // the site and the group, five for each camera, and the states.
  publisher.Sync(false, false);
  std::vector<Retained> first = sent.Take();
  EXPECT_EQ(Count(first, QStringLiteral("/sonvelle_site_shop-12/"), false), 3u);
  EXPECT_EQ(Count(first, QStringLiteral("_group_entrance/"), false), 3u);
  // The leading "/sonvelle_" limits the count to discovery topics; the state topic has the bare
  // key after its slash and does not match.
  EXPECT_EQ(Count(first, QStringLiteral("/sonvelle_02abcd000001/"), false), 5u);
  EXPECT_EQ(Count(first, QStringLiteral("/sonvelle_02abcd000002/"), false), 5u);
  // Must come before the subscript below, which would otherwise insert an empty payload for a
  // missing topic.
  ASSERT_TRUE(sent.last.count(frontState));
  const QJsonObject state = Json(sent.last[frontState]);
  // No health was set on the camera yet, and the publisher says so openly instead of claiming
  // online or offline.
  EXPECT_EQ(state.value("state").toString(), QStringLiteral("unknown"));
  EXPECT_EQ(state.value("address").toString(), QStringLiteral("127.0.0.1:8080"));
  EXPECT_EQ(state.value("mac").toString(), QStringLiteral("02:ab:cd:00:00:01"));

  publisher.Sync(false, false);
  EXPECT_TRUE(sent.Take().empty()) << "nothing changed, nothing is sent";

  cameras[0].health = {inventory::HealthState::Offline, QStringLiteral("refused"),
                       QStringLiteral("2027-01-04T02:00:00Z"), 3};
  publisher.Sync(false, false);
  std::vector<Retained> change = sent.Take();
  // Health appears in the state alone, so one changed camera costs one message and no config is
  // sent again.
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(change[0].topic, frontState);
  const QJsonObject offline = Json(change[0].payload);
  EXPECT_EQ(offline.value("state").toString(), QStringLiteral("offline"));
  EXPECT_EQ(offline.value("cause").toString(), QStringLiteral("refused"));
  EXPECT_EQ(offline.value("since").toString(), QStringLiteral("2027-01-04T02:00:00Z"));

  // The result goes out at once, without waiting for a Sync, and the camera is named by its key,
  // not by its colon-separated MAC.
  publisher.NoteResult(QStringLiteral("02abcd000002"), QStringLiteral("play: ok"));
  change = sent.Take();
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(Json(change[0].payload).value("last_result").toString(), QStringLiteral("play: ok"));

  // Home Assistant came back: every config again, no state.
  EXPECT_TRUE(publisher.OnMessage(QStringLiteral("homeassistant/status"), "online"));
  change = sent.Take();
  // Three for the site, three for the group and five for each of two cameras: 16 messages in all.
  EXPECT_EQ(change.size(), 3u + 3u + 2u * 5u);
  EXPECT_EQ(Count(change, QStringLiteral("/state"), false), 0u);
  // The agent reconnected: configs and states.
  EXPECT_TRUE(publisher.OnMessage(QStringLiteral("sonvelle/shop-12/status"), "online"));
  EXPECT_EQ(Count(sent.Take(), QStringLiteral("/state"), false), 2u);

  // The front camera left, and with it the only camera of its group.
  cameras.erase(cameras.begin());
  publisher.Sync(false, false);
  change = sent.Take();
  // The camera's five configs, its group's three and its one state must each be cleared with an
  // empty payload, or Home Assistant would keep showing devices that are gone.
  EXPECT_EQ(Count(change, QStringLiteral("/sonvelle_02abcd000001/"), true), 5u);
  EXPECT_EQ(Count(change, QStringLiteral("_group_entrance/"), true), 3u);
  EXPECT_EQ(Count(change, frontState, true), 1u);
  EXPECT_EQ(Count(change, QStringLiteral("02abcd000002"), false), 0u);
}

// Sync is not called here, so the publisher has sent nothing itself and must judge each retained
// state by the inventory alone.
TEST(SitePublisher, AStateLeftByAnEarlierRunIsClearedOnlyForCamerasThatLeft) {
  Sent sent;
  agent::SitePublisher publisher(
      kNames, [&](const QString& t, const QByteArray& p, bool r) { return sent.Publish(t, p, r); },
      [&] { return InventoryOf({Cam("till", "02:ab:cd:00:00:02")}); });
  struct Case {
    const char* topic;
    QByteArray payload;
    bool handled;
    // Six stands for the five configs of a camera plus its state. An empty payload must clear
    // nothing: the publisher's own clearings come back that way, and answering them would never
    // end.
    size_t cleared;
  } cases[] = {
      {"sonvelle/shop-12/camera/02abcd0000ff/state", "{\"state\":\"online\"}", true, 6},
      {"sonvelle/shop-12/camera/02abcd000002/state", "{\"state\":\"online\"}", true, 0},
      {"sonvelle/shop-12/camera/02abcd0000ff/state", "", true, 0},  // cleared already
      {"sonvelle/shop-12/camera/not-a-key/state", "{}", true, 0},
      {"sonvelle/shop-7/camera/02abcd0000ff/state", "{}", false, 0},  // another site's
      {"sonvelle/shop-12/camera/02abcd000002/set", "{}", false, 0},   // a command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(publisher.OnMessage(QString::fromLatin1(c.topic), c.payload), c.handled);
    const std::vector<Retained> out = sent.Take();
    EXPECT_EQ(out.size(), c.cleared);
    // Equal to the total above, so everything sent is a clearing for the camera that left and the
    // one still present is untouched.
    EXPECT_EQ(Count(out, QStringLiteral("02abcd0000ff"), true), c.cleared);
  }
}

// Every state sent comes back from the broker; reading the inventory for each would read it once
// per camera every round.
TEST(SitePublisher, ItsOwnStatesComingBackAreTakenWithoutReadingTheInventory) {
  Sent sent;
  int reads = 0;
  agent::SitePublisher publisher(
      kNames, [&](const QString& t, const QByteArray& p, bool r) { return sent.Publish(t, p, r); },
      [&] {
        ++reads;
        return InventoryOf({Cam("till", "02:ab:cd:00:00:02"), Cam("back", "02:ab:cd:00:00:03")});
      });
  publisher.Sync(false, false);
  // Taken as the baseline, so the test does not depend on how often Sync itself reads the
  // inventory.
  const int synced = reads;
  // Drops the messages of the Sync; the payloads to echo are still in sent.last.
  sent.Take();
  int echoes = 0;
  for (const auto& [topic, payload] : sent.last) {
    if (!topic.endsWith(QStringLiteral("/state"))) continue;
    ++echoes;
    EXPECT_TRUE(publisher.OnMessage(topic, payload)) << topic.toStdString();
  }
  // One state per camera, which proves the loop above did send echoes and did not pass by skipping
  // everything.
  EXPECT_EQ(echoes, 2);
  EXPECT_EQ(reads, synced);
  EXPECT_TRUE(sent.Take().empty());
  // A state this run never sent is still looked up, and cleared when its camera left.
  EXPECT_TRUE(publisher.OnMessage(QStringLiteral("sonvelle/shop-12/camera/02abcd0000ff/state"),
                                  "{\"state\":\"online\"}"));
  // Only the unknown state costs a read: the echoes were recognised by what this run had sent.
  EXPECT_EQ(reads, synced + 1);
  EXPECT_EQ(Count(sent.Take(), QStringLiteral("02abcd0000ff"), true), 6u);
}

}  // namespace

namespace {

// Zero means that no stop is to be timed. Whole numbers from 1 to 86400 seconds, one day, count;
// 1.5, the string "12" and 86401 all give 0 and are neither rounded nor cut to the limit.
TEST(StopAfter, ReadsTheDurationOfACommand) {
  struct Case {
    QByteArray payload;
    int seconds;
  } cases[] = {
      {R"({"action":"play","slot":2,"duration":12})", 12},
      {R"({"action":"play","slot":2})", 0},
      {R"({"action":"play","duration":0})", 0},
      {R"({"action":"play","duration":-5})", 0},
      {R"({"action":"play","duration":1.5})", 0},
      {R"({"action":"play","duration":"12"})", 0},
      {R"({"action":"play","duration":86400})", 86400},
      {R"({"action":"play","duration":86401})", 0},
      {"not json", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(agent::DurationOf(c.payload), c.seconds) << c.payload.toStdString();
}

// Camera a is scheduled with b for 300 ms and then forgotten, c follows at 600 ms, so the expected
// order is b, then c. Had a been kept, it would show up in the list.
TEST(StopAfter, StopsWhatIsDueAndForgetsCamerasALaterCommandTook) {
  std::mutex mutex;
  std::condition_variable told;
  std::vector<QString> stopped;  // the MACs, in the order their stops came
  agent::StopAfter stops([&](const std::vector<inventory::Camera>& cameras) {
    const std::lock_guard<std::mutex> lock(mutex);
    for (const inventory::Camera& c : cameras) stopped.push_back(c.mac);
    // Wakes the waiting test, which then checks the size of the list again under the same mutex.
    told.notify_all();
  });
  const inventory::Camera a = Cam("a", "02:00:00:00:00:0a"), b = Cam("b", "02:00:00:00:00:0b"),
                          c = Cam("c", "02:00:00:00:00:0c");
  stops.Schedule({a, b}, std::chrono::milliseconds(300));
  stops.Forget({a});  // a took a later command
  stops.Schedule({c}, std::chrono::milliseconds(600));
  std::unique_lock<std::mutex> lock(mutex);
  // The 30 seconds are only an upper bound for a slow machine. The predicate is checked before
  // waiting too, so stops that came earlier are not missed.
  ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return stopped.size() >= 2; }));
  EXPECT_EQ(stopped, (std::vector<QString>{b.mac, c.mac}));
  // The callback needs this mutex, so holding it during Stop could block a callback that is still
  // running.
  lock.unlock();
  // Ended with stops still waiting: none is made afterwards.
  stops.Schedule({a}, std::chrono::seconds(5));
  // Comes well before the five seconds are up, so a third entry could only mean that ending makes
  // the stops still waiting.
  stops.Stop();
  const std::lock_guard<std::mutex> after(mutex);
  EXPECT_EQ(stopped.size(), 2u);
}

}  // namespace
