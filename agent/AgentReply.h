// SPDX-License-Identifier: MIT
#pragma once
// The one answer a command gets on the site's reply topic, as compact JSON.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <vector>

#include "agent/Dispatcher.h"

namespace agent {

// {"id", "action", "results": [{"camera", "mac", "status": "ok"|"failed", "cause"}]}.
QByteArray ResultsReply(const QJsonValue& id, const QString& action,
                        const std::vector<CameraResult>& rows);
// {"id", "action", "status": "refused", "cause"}: nothing was done.
QByteArray RefusedReply(const QJsonValue& id, const QString& action, const QString& cause);

}  // namespace agent
