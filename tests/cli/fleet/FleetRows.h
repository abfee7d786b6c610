// SPDX-License-Identifier: MIT
#pragma once
// What the fleet tests share: the JSON rows of a run, and a cameras file of simulators.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <string>

#include "tests/support/CamSimProcess.h"

// One object per line of out, by "camera"; a line that is not a JSON object fails the test.
std::map<std::string, QJsonObject> RowsByCamera(const QByteArray& out);
// "127.0.0.1:PORT" of camera index of sim.
std::string CameraOf(const sonvelle::test::CamSimProcess& sim, size_t index = 0);
// Every camera of the simulator, one a line.
QByteArray CameraLines(const sonvelle::test::CamSimProcess& sim);
// Writes text to a file in folder; returns its path.
QString WriteFile(const QString& folder, const QString& name, const QByteArray& text);
