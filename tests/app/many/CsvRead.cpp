// SPDX-License-Identifier: MIT
#include "tests/app/many/CsvRead.h"

namespace sonvelle::test {

// One pass with a single flag: commas and CR LF split only while it is off.
bool ReadCsv(const QString& text, QList<QStringList>* records) {
  records->clear();
  QStringList record;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != QLatin1Char('"')) {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        // Of a doubled quote one is kept and the other skipped, so "a""b" reads as a"b.
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      record << field;
      field.clear();
    } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      // A CR or LF on its own falls through to the field's text.
      record << field;
      records->append(record);
      record.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // After a final CR LF both are empty and no extra record appears; "a," still gives two fields.
  if (!field.isEmpty() || !record.isEmpty()) {
    record << field;
    records->append(record);
  }
  return !quoted;
}

}  // namespace sonvelle::test
