// SPDX-License-Identifier: MIT
#pragma once
// Command lines in unit files as systemd reads them: words unquoted and C-unescaped, then
// "%%" read as '%' (specifiers) and "$$" as '$' (environment). Writing a word quotes it so
// that systemd hands the program exactly that word; reading takes back only what this
// writer can produce, so a hand-edited line with specifiers or variables is refused rather
// than guessed at.
#include <QString>
#include <QStringList>

namespace schedule {

QString QuoteExecWord(const QString& word);
// The words quoted and joined by single spaces.
QString JoinExecWords(const QStringList& words);
// False, with why, for a line this writer would not have made.
bool SplitExecWords(const QString& line, QStringList* words, QString* error);

// The same for Environment= lines, whose values take specifiers but no variables: "%" is
// doubled, "$" is kept as it is.
QString QuoteEnvironmentWord(const QString& assignment);
bool SplitEnvironmentWords(const QString& line, QStringList* words, QString* error);

}  // namespace schedule
