// SPDX-License-Identifier: MIT
#include "agent/RuleBook.h"

#include <mosquitto.h>

#include <QJsonDocument>
#include <QJsonParseError>

#include "agent/AgentCommand.h"

namespace agent {

bool TopicMatches(const QString& filter, const QString& topic) {
  const QByteArray f = filter.toUtf8();
  const QByteArray t = topic.toUtf8();
  bool result = false;
  if (mosquitto_topic_matches_sub2(f.constData(), f.size(), t.constData(), t.size(), &result) !=
      MOSQ_ERR_SUCCESS)
    return false;
  return result;
}

namespace {

bool Holds(const RuleMatch& m, const QJsonObject& event) {
  QJsonValue at = event;
  for (const QString& step : m.path) {
    if (!at.isObject()) return false;
    const QJsonObject o = at.toObject();
    if (!o.contains(step)) return false;
    at = o.value(step);
  }
  switch (at.type()) {
    case QJsonValue::String: return at.toString() == m.value;
    case QJsonValue::Double: {
      bool ok = false;
      const double wanted = m.value.toDouble(&ok);
      return ok && wanted == at.toDouble();
    }
    case QJsonValue::Bool: return m.value == (at.toBool() ? u"true" : u"false");
    case QJsonValue::Null: return m.value == u"null";
    default: return false;
  }
}

}  // namespace

bool MatchesAll(const std::vector<RuleMatch>& matches, const QJsonObject& event) {
  for (const RuleMatch& m : matches)
    if (!Holds(m, event)) return false;
  return true;
}

RuleBook::RuleBook(std::vector<Rule> rules) {
  for (Rule& r : rules) m_entries.push_back({std::move(r), false, {}});
}

QStringList RuleBook::Filters() const {
  QStringList filters;
  for (const Entry& e : m_entries)
    if (!filters.contains(e.rule.topic)) filters.append(e.rule.topic);
  return filters;
}

std::vector<Rule> RuleBook::Fire(const QString& topic, const QByteArray& payload,
                                 Clock::time_point now) {
  std::vector<Rule> fired;
  if (payload.size() > kMaxPayloadBytes) return fired;
  bool parsed = false;
  QJsonObject event;
  const std::lock_guard<std::mutex> lock(m_mutex);
  for (Entry& e : m_entries) {
    if (!TopicMatches(e.rule.topic, topic)) continue;
    if (!parsed) {
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
      if (error.error != QJsonParseError::NoError || !doc.isObject()) return fired;
      event = doc.object();
      parsed = true;
    }
    if (!MatchesAll(e.rule.matches, event)) continue;
    if (e.fired && now - e.last < std::chrono::seconds(e.rule.cooldownSeconds)) continue;
    e.fired = true;
    e.last = now;
    fired.push_back(e.rule);
  }
  return fired;
}

}  // namespace agent
