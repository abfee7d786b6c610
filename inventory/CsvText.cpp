// SPDX-License-Identifier: MIT
#include "inventory/CsvText.h"

namespace inventory {

QByteArray CsvRecordText(const std::vector<QByteArray>& fields) {
  QByteArray out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const QByteArray& field = fields[i];
    const bool quote =
        field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n');
    if (!quote) {
      out += field;
      continue;
    }
    QByteArray doubled = field;
    doubled.replace("\"", "\"\"");
    out += '"' + doubled + '"';
  }
  out += "\r\n";
  return out;
}

bool ReadCsv(const QByteArray& text, size_t maxRecords, std::vector<CsvRecord>* records,
             int* errorLine, QString* error) {
  records->clear();
  int line = 1;
  qsizetype pos = 0;
  const qsizetype size = text.size();
  auto fail = [&](int at, const QString& why) {
    *errorLine = at;
    *error = why;
    return false;
  };
  // A line end at pos: CRLF, LF or CR alone; returns its length, 0 when there is none.
  auto lineEnd = [&](qsizetype at) -> int {
    if (at >= size) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] == '\r') return at + 1 < size && text[at + 1] == '\n' ? 2 : 1;
    return 0;
  };
  while (pos < size) {
    if (const int end = lineEnd(pos)) {
      pos += end;
      ++line;
      continue;
    }
    if (records->size() > maxRecords) return true;
    CsvRecord record;
    record.line = line;
    for (;;) {
      QByteArray field;
      if (pos < size && text[pos] == '"') {
        const int opened = line;
        ++pos;
        for (;;) {
          if (pos >= size) return fail(opened, QStringLiteral("a quoted field is not closed"));
          const char c = text[pos];
          if (c == '"') {
            if (pos + 1 < size && text[pos + 1] == '"') {
              field += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (c == '\n' || (c == '\r' && !(pos + 1 < size && text[pos + 1] == '\n'))) ++line;
          field += c;
          ++pos;
        }
        if (pos < size && text[pos] != ',' && !lineEnd(pos))
          return fail(line, QStringLiteral("text after a quoted field's closing quote"));
      } else {
        while (pos < size && text[pos] != ',' && !lineEnd(pos)) {
          if (text[pos] == '"')
            return fail(line, QStringLiteral("a quote inside an unquoted field"));
          field += text[pos++];
        }
      }
      record.fields.push_back(field);
      if (pos < size && text[pos] == ',') {
        ++pos;
        continue;
      }
      break;
    }
    records->push_back(std::move(record));
    if (const int end = lineEnd(pos)) {
      pos += end;
      ++line;
    }
  }
  return true;
}

}  // namespace inventory
