// SPDX-License-Identifier: MIT
#include "agent/HaDiscovery.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string_view>

#include "agent/SiteCameras.h"

namespace agent {

namespace {

// Builds the topics and JSON that present a site, its groups and its cameras to Home Assistant,
// and returns them without publishing. CameraConfigs, GroupConfigs and SiteConfigs each describe a
// device, get its command entities from CommandEntities with their own command topic, and pass
// both to Configs, which turns each entity into one Retained. CameraConfigs also adds two sensors
// that read fields written by CameraStateJson, so those two functions have to change together.
// SiteIdentifier ties the devices to each other, and NodeId makes free text fit for ids.
const QString kOnline = QStringLiteral("online");
const QString kOffline = QStringLiteral("offline");

// One entity of a device: its component, its object id and its own members.
struct Entity {
  // The three pointers are not owned: they point at string literals, so text built at run time
  // cannot be put here unless something else keeps it alive.
  const char* component;
  const char* object;
  const char* name;
  QJsonObject members;
};

// The siren's tone is a slot's name; the duration becomes the command's "duration", after
// which the agent stops the slot.
QString SirenTemplate() {
  // Takes the last character of the tone as the slot number, with slot 1 when the tone is
  // undefined or empty. Tone "Slot 3" with duration 10 gives
  // {"action":"play","slot":3,"duration":10}; without a duration, or with 0, that member is left
  // out. The very last brace closes the JSON object, not the template.
  return QStringLiteral(
      "{\"action\":\"play\",\"slot\":{{ (tone | default('Slot 1', true) | string)[-1:] | int "
      "}}{% if duration is defined and duration %},\"duration\":{{ duration | int }}{% endif "
      "%}}");
}

std::vector<Entity> CommandEntities(const QString& commandTopic) {
  QJsonArray tones;
  // The names must end in a one-digit slot number, because SirenTemplate reads only the last
  // character: "Slot 5" gives 5, but a "Slot 10" would give 0.
  for (int slot = 1; slot <= kSirenTones; ++slot) tones.append(QStringLiteral("Slot %1").arg(slot));
  // There is no state topic for the siren, so "optimistic" lets Home Assistant take its own last
  // command as the state. Turning it off uses the second template on the same topic.
  const QJsonObject siren{
      {QStringLiteral("command_topic"), commandTopic},
      {QStringLiteral("available_tones"), tones},
      {QStringLiteral("support_duration"), true},
      {QStringLiteral("support_volume_set"), false},
      {QStringLiteral("optimistic"), true},
      {QStringLiteral("command_template"), SirenTemplate()},
      {QStringLiteral("command_off_template"), QStringLiteral("{\"action\":\"stop\"}")}};
  // The tojson filter adds the quotes and escapes the text, so a quote or line break in an
  // announcement cannot break the command's JSON.
  const QJsonObject notify{
      {QStringLiteral("command_topic"), commandTopic},
      {QStringLiteral("command_template"),
       QStringLiteral("{\"action\":\"announce\",\"text\":{{ value | tojson }}}")}};
  const QJsonObject button{
      {QStringLiteral("command_topic"), commandTopic},
      {QStringLiteral("payload_press"), QStringLiteral("{\"action\":\"stop\"}")}};
  return {{"siren", "music", "Music", siren},
          {"notify", "announce", "Announcement", notify},
          {"button", "stop", "Stop", button}};
}

// The node goes into the topic and uniqueBase into the entity's ids. A camera's siren, for
// example, lands on <prefix>/siren/sonvelle_<key>/music/config, and its unique_id ends in
// "_music". Object names must therefore differ within one device.
std::vector<Retained> Configs(const HaNames& names, const QString& node, const QString& uniqueBase,
                              const QJsonObject& device, const std::vector<Entity>& entities) {
  std::vector<Retained> out;
  for (const Entity& e : entities) {
    QJsonObject o = e.members;
    o.insert(QStringLiteral("name"), QString::fromLatin1(e.name));
    o.insert(QStringLiteral("unique_id"), uniqueBase + u'_' + QString::fromLatin1(e.object));
    o.insert(QStringLiteral("object_id"), uniqueBase + u'_' + QString::fromLatin1(e.object));
    o.insert(QStringLiteral("availability_topic"),
             QStringLiteral("sonvelle/%1/status").arg(names.site));
    // These must be the same texts as the ones published on the status topic; MqttLink sends
    // "online" and "offline" on the topic it is given.
    o.insert(QStringLiteral("payload_available"), kOnline);
    o.insert(QStringLiteral("payload_not_available"), kOffline);
    o.insert(QStringLiteral("device"), device);
    // The arguments go in with a single arg call, so a percent sign and digit inside one value are
    // not taken for a placeholder.
    out.push_back({QStringLiteral("%1/%2/%3/%4/config")
                       .arg(names.prefix, QString::fromLatin1(e.component), node,
                            QString::fromLatin1(e.object)),
                   QJsonDocument(o).toJson(QJsonDocument::Compact)});
  }
  return out;
}

QString SiteIdentifier(const HaNames& names) {
  return QStringLiteral("sonvelle_") + NodeId(names.site);
}

}  // namespace

QString CameraStateTopic(const QString& site, const QString& key) {
  return QStringLiteral("sonvelle/%1/camera/%2/state").arg(site, key);
}

// The reverse of CameraStateTopic. The topic must split into exactly five levels, so a site name
// containing a slash never matches.
QString KeyOfStateTopic(const QString& site, const QString& topic) {
  const QStringList levels = topic.split(u'/');
  if (levels.size() != 5 || levels[0] != u"sonvelle" || levels[1] != site ||
      levels[2] != u"camera" || levels[4] != u"state")
    return {};
  return levels[3];
}

QByteArray CameraStateJson(const inventory::Camera& c, const QString& lastResult) {
  const inventory::HealthState state = c.health.state;
  QString address = c.host;
  // The port is shown only when it differs from the default: host "cam1" on a non-default port
  // 8080 becomes "cam1:8080".
  if (c.port != inventory::kDefaultPort) address += u':' + QString::number(c.port);
  const QJsonObject o{
      {QStringLiteral("name"), c.name},
      {QStringLiteral("mac"), c.mac.toLower()},
      {QStringLiteral("address"), address},
      {QStringLiteral("state"), QString::fromLatin1(inventory::HealthStateName(state))},
      {QStringLiteral("cause"), c.health.cause},
      {QStringLiteral("since"), c.health.since},
      {QStringLiteral("last_seen"), c.lastSeen},
      {QStringLiteral("last_result"), lastResult.isEmpty() ? c.lastResult : lastResult}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Each UTF-16 unit outside the allowed set becomes one underscore. "Hall_1" stays as it is, while
// "Hall 1" becomes "Hall_1_" plus eight hex digits.
QString NodeId(const QString& text) {
  QString id;
  bool changed = text.isEmpty();
  for (const QChar c : text) {
    const bool fine = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    id += fine ? c : u'_';
    changed |= !fine;
  }
  // The hash is taken from the original text, which keeps "Hall 1" and "Hall/1" apart although
  // both are reduced to "Hall_1". Empty text counts as changed too, so the id is not empty.
  if (changed)
    id += u'_' +
          QString::fromLatin1(
              QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
  return id;
}

std::vector<Retained> CameraConfigs(const HaNames& names, const inventory::Camera& camera) {
  const QString key = MacKey(camera.mac);
  // The key is part of the topics and ids, so without one there is nothing to offer and the list
  // is empty.
  if (key.isEmpty()) return {};
  // via_device names the identifier that SiteConfigs gives its own device, which makes the site
  // the parent of the camera. Both have to come from SiteIdentifier.
  QJsonObject device{
      {QStringLiteral("identifiers"), QJsonArray{SiteIdentifier(names) + u'_' + key}},
      {QStringLiteral("connections"),
       QJsonArray{QJsonArray{QStringLiteral("mac"), camera.mac.toLower()}}},
      {QStringLiteral("name"), camera.name.isEmpty() ? camera.mac.toLower() : camera.name},
      {QStringLiteral("via_device"), SiteIdentifier(names)},
      {QStringLiteral("suggested_area"), names.site}};
  if (!camera.model.isEmpty()) device.insert(QStringLiteral("model"), camera.model);
  if (!camera.firmware.isEmpty()) device.insert(QStringLiteral("sw_version"), camera.firmware);
  std::vector<Entity> entities =
      CommandEntities(QStringLiteral("sonvelle/%1/camera/%2/set").arg(names.site, key));
  // A stream camera has no slots to play or stop: it is offered what it takes, announcements.
  if (inventory::IsStreamCamera(camera))
    std::erase_if(entities,
                  [](const Entity& e) { return std::string_view(e.component) != "notify"; });
  const QString state = CameraStateTopic(names.site, key);
  // The two sensors are added after the stream-camera filter, which would drop them, so stream
  // cameras get them as well. The "state" text in the camera's JSON has to equal one of the two
  // payloads for this entity to switch.
  entities.push_back(
      {"binary_sensor", "connectivity", "Connectivity",
       QJsonObject{{QStringLiteral("state_topic"), state},
                   {QStringLiteral("device_class"), QStringLiteral("connectivity")},
                   {QStringLiteral("entity_category"), QStringLiteral("diagnostic")},
                   {QStringLiteral("value_template"), QStringLiteral("{{ value_json.state }}")},
                   {QStringLiteral("payload_on"), kOnline},
                   {QStringLiteral("payload_off"), kOffline}}});
  entities.push_back({"sensor", "last_result", "Last result",
                      QJsonObject{{QStringLiteral("state_topic"), state},
                                  {QStringLiteral("entity_category"), QStringLiteral("diagnostic")},
                                  {QStringLiteral("value_template"),
                                   QStringLiteral("{{ value_json.last_result }}")}}});
  return Configs(names, QStringLiteral("sonvelle_") + key, SiteIdentifier(names) + u'_' + key,
                 device, entities);
}

std::vector<Retained> GroupConfigs(const HaNames& names, const QString& group) {
  // A group whose name cannot be a topic level has no command topic to offer.
  if (group.isEmpty() || group.contains(u'/') || group.contains(u'+') || group.contains(u'#'))
    return {};
  // The id uses the cleaned name, but the command topic below carries the group name as it is, so
  // a name with spaces still shows up unchanged there.
  const QString id = SiteIdentifier(names) + QStringLiteral("_group_") + NodeId(group);
  const QJsonObject device{
      {QStringLiteral("identifiers"), QJsonArray{id}},
      {QStringLiteral("name"), QStringLiteral("%1 %2: all cameras").arg(names.site, group)},
      {QStringLiteral("via_device"), SiteIdentifier(names)}};
  return Configs(
      names, id, id, device,
      CommandEntities(QStringLiteral("sonvelle/%1/group/%2/set").arg(names.site, group)));
}

std::vector<Retained> SiteConfigs(const HaNames& names) {
  // This is the identifier that cameras and groups name in via_device; changing it here alone
  // would detach them from the site.
  const QString id = SiteIdentifier(names);
  const QJsonObject device{
      {QStringLiteral("identifiers"), QJsonArray{id}},
      {QStringLiteral("name"), QStringLiteral("%1: all cameras").arg(names.site)}};
  return Configs(names, QStringLiteral("sonvelle_site_") + NodeId(names.site), id, device,
                 CommandEntities(QStringLiteral("sonvelle/%1/set").arg(names.site)));
}

std::vector<Retained> Cleared(std::vector<Retained> configs) {
  // The topics must match those published before. A camera's topics depend on the prefix, its key
  // and the entities, so a renamed camera can still be cleared, but after a change of prefix the
  // old names are needed.
  for (Retained& r : configs) r.payload.clear();
  return configs;
}

}  // namespace agent
