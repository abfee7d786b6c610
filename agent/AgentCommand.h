// SPDX-License-Identifier: MIT
#pragma once
// A command message: where it came (one camera by MAC, a group, or the whole site) and what it
// asks, checked field by field. Unknown fields are ignored; anything else that is off refuses
// the command as a whole, with a cause for the reply.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include "agent/AgentAction.h"

namespace agent {

inline constexpr qsizetype kMaxPayloadBytes = 64 * 1024;
inline constexpr qsizetype kMaxIdLength = 256;

// The topics of one site.
struct SiteTopics {
  QString site;
  QString Status() const { return QStringLiteral("sonvelle/%1/status").arg(site); }
  QString Reply() const { return QStringLiteral("sonvelle/%1/reply").arg(site); }
  // The three command filters, subscribed to at QoS 1.
  QStringList CommandFilters() const;
};

enum class TargetKind { None, Camera, Group, Site };

struct CommandTarget {
  TargetKind kind = TargetKind::None;
  QString value;  // the MAC key of a camera, the group's name
};

// What a command topic of the site names; None for any other topic.
CommandTarget TargetOfTopic(const SiteTopics& topics, const QString& topic);

struct Command {
  QJsonValue id;       // as given (a string or a number); null when absent or unusable
  QString actionName;  // as given, for the reply; empty when absent
  Action action;
  QString refused;  // empty: the command may run
};

// Reads the payload as a command; the result's refused says why when it may not run.
Command ParseCommand(const QByteArray& payload);

}  // namespace agent
