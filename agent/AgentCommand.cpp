// SPDX-License-Identifier: MIT
#include "agent/AgentCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

#include "res/TextRules.h"

namespace agent {

// Reads an incoming MQTT message in two halves: TargetOfTopic takes the topic apart to find whom
// it addresses, and ParseCommand turns the payload into a Command. ParseCommand checks size,
// encoding, JSON form, id and action in that order and stops at the first failure, leaving the
// cause in refused. The slot, text and sound name pass the same checks as in a rule's action text.
// The filters and TargetOfTopic must agree on the topic layout: a filter's '+' stands for the one
// level returned as the target's value.
QStringList SiteTopics::CommandFilters() const {
  return {QStringLiteral("sonvelle/%1/camera/+/set").arg(site),
          QStringLiteral("sonvelle/%1/group/+/set").arg(site),
          QStringLiteral("sonvelle/%1/set").arg(site)};
}

CommandTarget TargetOfTopic(const SiteTopics& topics, const QString& topic) {
  const QStringList levels = topic.split(u'/');
  // For the site "home", "sonvelle/home/group/hall/set" splits into five levels and gives Group
  // with "hall", while "sonvelle/home/set" has three and gives Site.
  if (levels.size() < 3 || levels[0] != u"sonvelle" || levels[1] != topics.site) return {};
  if (levels.size() == 3 && levels[2] == u"set") return {TargetKind::Site, {}};
  if (levels.size() == 5 && levels[4] == u"set" && !levels[3].isEmpty()) {
    if (levels[2] == u"camera") return {TargetKind::Camera, levels[3]};
    if (levels[2] == u"group") return {TargetKind::Group, levels[3]};
  }
  return {};
}

namespace {

// A whole number held by a JSON number, or nothing.
bool WholeNumber(const QJsonValue& v, int64_t* out) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // Up to 1e15 a double holds every whole number exactly and the cast cannot overflow. 5.0 passes
  // as 5; 5.5 differs from its floor and is refused.
  if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15) return false;
  *out = static_cast<int64_t>(d);
  return true;
}

QString ReadAction(const QJsonObject& o, const QString& name, Action* action) {
  if (name == u"play") {
    int64_t slot = 0;
    if (!o.contains(QLatin1String("slot"))) return QStringLiteral("play needs a \"slot\"");
    if (!WholeNumber(o.value(QLatin1String("slot")), &slot) || !SlotProblem(slot).isEmpty())
      return SlotProblem(0);
    action->kind = ActionKind::Play;
    action->slot = static_cast<uint32_t>(slot);
  } else if (name == u"stop") {
    action->kind = ActionKind::Stop;
  } else if (name == u"announce") {
    const QJsonValue text = o.value(QLatin1String("text"));
    if (!text.isString()) return QStringLiteral("announce needs a \"text\" string");
    if (const QString p = AnnounceProblem(text.toString().toUtf8()); !p.isEmpty()) return p;
    action->kind = ActionKind::Announce;
    // Stored as sent, outer spaces included, whereas ParseActionText trims its text.
    action->text = text.toString();
    if (o.contains(QLatin1String("voice"))) {
      const QJsonValue voice = o.value(QLatin1String("voice"));
      if (!voice.isString()) return QStringLiteral("\"voice\" must be a string");
      // A refusal here or at chime comes after kind and text were set, so the action can be half
      // filled: callers must look at refused before they use it.
      if (const QString p = VoiceProblem(voice.toString()); !p.isEmpty()) return p;
      action->voice = voice.toString();
    }
    if (o.contains(QLatin1String("chime"))) {
      const QJsonValue chime = o.value(QLatin1String("chime"));
      if (!chime.isBool()) return QStringLiteral("\"chime\" must be true or false");
      action->chime = chime.toBool();
    }
  } else if (name == u"sound") {
    const QJsonValue sound = o.value(QLatin1String("name"));
    if (!sound.isString()) return QStringLiteral("sound needs a \"name\" string");
    if (const QString p = SoundNameProblem(sound.toString()); !p.isEmpty()) return p;
    action->kind = ActionKind::Sound;
    action->sound = sound.toString();
  } else {
    return QStringLiteral("unknown action '%1' (play, stop, announce, sound)").arg(name.left(64));
  }
  return {};
}

}  // namespace

Command ParseCommand(const QByteArray& payload) {
  Command c;
  // Refusals that come before the id is read carry this null.
  c.id = QJsonValue(QJsonValue::Null);
  if (payload.size() > kMaxPayloadBytes) {
    c.refused = QStringLiteral("the message is larger than %1 bytes").arg(kMaxPayloadBytes);
    return c;
  }
  const std::string_view bytes(payload.constData(), static_cast<size_t>(payload.size()));
  // Tested ahead of the JSON parser so that the cause is built from the position of the bad byte.
  if (const size_t bad = textrules::FirstNonUtf8Byte(bytes); bad != std::string_view::npos) {
    c.refused = QString::fromStdString(textrules::NotUtf8Problem("the message", bad));
    return c;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    c.refused = QStringLiteral("the message is not a JSON object");
    return c;
  }
  const QJsonObject o = doc.object();
  // The id is read before the action so that a command refused for its action still carries its
  // id. A missing id is fine, but an explicit null is neither string nor number and is refused.
  if (o.contains(QLatin1String("id"))) {
    const QJsonValue id = o.value(QLatin1String("id"));
    int64_t n = 0;
    if (id.isString() && id.toString().size() <= kMaxIdLength) {
      c.id = id;
    } else if (WholeNumber(id, &n)) {
      c.id = id;
    } else {
      c.refused =
          QStringLiteral("\"id\" must be a string of at most %1 characters or a whole number")
              .arg(kMaxIdLength);
      return c;
    }
  }
  const QJsonValue action = o.value(QLatin1String("action"));
  if (!action.isString()) {
    c.refused = QStringLiteral("the message has no \"action\" string");
    return c;
  }
  // Cut to 64 characters for the reply, while ReadAction matches the whole name.
  c.actionName = action.toString().left(64);
  c.refused = ReadAction(o, action.toString(), &c.action);
  return c;
}

}  // namespace agent
