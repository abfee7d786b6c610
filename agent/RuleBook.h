// SPDX-License-Identifier: MIT
#pragma once
// The rules against the messages that come: a rule fires when the topic matches its filter and
// every match line holds on the payload's JSON, at most once per its cool-down, so an event
// storm plays once.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <mutex>
#include <vector>

#include "agent/AgentConfig.h"

namespace agent {

// Whether the topic falls under the filter ('+' one level, '#' the rest).
bool TopicMatches(const QString& filter, const QString& topic);
// Whether every match holds on the object: the member at the dotted path is a string equal to
// the value, a number equal to it read as a number, true/false, or null for "null".
bool MatchesAll(const std::vector<RuleMatch>& matches, const QJsonObject& event);

class RuleBook {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RuleBook(std::vector<Rule> rules);

  // The topic filters the rules listen to, each once.
  QStringList Filters() const;
  // The rules the message fires now (those in their cool-down are left out, and those that
  // fire start theirs). A payload that is not a JSON object, or too large, fires none.
  std::vector<Rule> Fire(const QString& topic, const QByteArray& payload, Clock::time_point now);

 private:
  struct Entry {
    Rule rule;
    bool fired = false;
    Clock::time_point last;
  };
  std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace agent
