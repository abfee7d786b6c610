// SPDX-License-Identifier: MIT
#pragma once
// A reader of the report's CSV for tests, written from the format's rules alone (quoted
// fields, doubled quotes, CR LF records), so that a report is checked by reading it back.
#include <QList>
#include <QString>
#include <QStringList>

namespace sonvelle::test {

// The records of text; false when a quote is left open.
bool ReadCsv(const QString& text, QList<QStringList>* records);

}  // namespace sonvelle::test
