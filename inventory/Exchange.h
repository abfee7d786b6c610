// SPDX-License-Identifier: MIT
#pragma once
// Export and import of cameras: CSV with a header line (columns name, mac, host, port, model,
// firmware, groups, last_seen, last_result; groups joined with ';'; rtsp and credentialsFile
// after them when a stream camera is among those exported) or a JSON array of objects with the
// same keys. Values are written as they are, so an export always reads back the same.
#include <QByteArray>
#include <vector>

#include "inventory/Camera.h"
#include "inventory/InventoryError.h"

namespace inventory {

QByteArray ExportCsv(const std::vector<Camera>& cameras);
QByteArray ExportJson(const std::vector<Camera>& cameras);

// Either form, told apart by the first byte that is not space: '[' is a JSON export, '{' an
// inventory file, anything else CSV. All or nothing: the first bad line is an error that
// names the line and why, and *cameras is then left empty. A camera listed twice is an error.
Error ParseImport(const QByteArray& text, std::vector<Camera>* cameras);

}  // namespace inventory
