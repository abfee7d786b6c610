// SPDX-License-Identifier: MIT
#pragma once
// Every JSON line sonvelle-cli writes, made in one place: compact, and with the characters
// that steer a terminal's layout or direction written as \uXXXX escapes, so that camera text
// read on a screen cannot reorder or hide what stands beside it.
#include <QByteArray>
#include <QJsonObject>

// The object as one line of compact JSON, without the newline.
QByteArray JsonLine(const QJsonObject& object);
