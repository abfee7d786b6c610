// SPDX-License-Identifier: MIT
#pragma once
// The agent's log: one line a message on standard error, led by the journal's priority
// ("<3>" error ... "<7>" debug), so that the journal keeps each line's level.
#include <QString>

namespace agent {

enum class LogLevel { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

// Thread-safe; line breaks in text are written as spaces so one message stays one line.
void Log(LogLevel level, const QString& text);

}  // namespace agent
