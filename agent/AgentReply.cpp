// SPDX-License-Identifier: MIT
#include "agent/AgentReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace agent {

namespace {
// Builds the JSON answers to a command: one form with a row per camera, one for a command that was
// turned down as a whole. Both echo the id as it was given and write an empty action name as null,
// so the action key is present either way.
QJsonValue ActionValue(const QString& action) {
  return action.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(action);
}
}  // namespace

QByteArray ResultsReply(const QJsonValue& id, const QString& action,
                        const std::vector<CameraResult>& rows) {
  QJsonArray results;
  // Rows keep the order they came in, and no rows give an empty results array.
  for (const CameraResult& r : rows) {
    QJsonObject o{
        {QStringLiteral("camera"), r.camera},
        {QStringLiteral("mac"), r.mac},
        {QStringLiteral("status"), r.ok ? QStringLiteral("ok") : QStringLiteral("failed")}};
    // Only a failed row carries a cause, so a reader has to look at status first.
    if (!r.ok) o.insert(QStringLiteral("cause"), r.cause);
    results.append(o);
  }
  const QJsonObject reply{{QStringLiteral("id"), id},
                          {QStringLiteral("action"), ActionValue(action)},
                          {QStringLiteral("results"), results}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray RefusedReply(const QJsonValue& id, const QString& action, const QString& cause) {
  const QJsonObject reply{{QStringLiteral("id"), id},
                          {QStringLiteral("action"), ActionValue(action)},
                          {QStringLiteral("status"), QStringLiteral("refused")},
                          {QStringLiteral("cause"), cause}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

}  // namespace agent
