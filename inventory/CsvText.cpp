// SPDX-License-Identifier: MIT
#include "inventory/CsvText.h"

#include <cstring>

namespace inventory {
namespace {

// What a spreadsheet reads as the start of a formula or of a cell's control text.
bool StartsFormula(char c) { return c != '\0' && std::strchr("=+-@\t\r", c) != nullptr; }

// A leading character the writer puts an apostrophe before.
bool Guarded(char c) { return c == '\'' || StartsFormula(c); }

// The field as the reader gives it back: a guard apostrophe dropped.
void Unguard(QByteArray* field) {
  if (field->size() >= 2 && field->at(0) == '\'' && Guarded(field->at(1))) field->remove(0, 1);
}

}  // namespace

QByteArray CsvRecordText(const std::vector<QByteArray>& fields) {
  QByteArray out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const QByteArray& field = fields[i];
    const bool guard = !field.isEmpty() && Guarded(field.at(0));
    const bool quote = guard || field.contains(',') || field.contains('"') ||
                       field.contains('\r') || field.contains('\n');
    if (!quote) {
      out += field;
      continue;
    }
    QByteArray doubled = field;
    doubled.replace("\"", "\"\"");
    out += (guard ? "\"'" : "\"") + doubled + '"';
  }
  out += "\r\n";
  return out;
}

QString CsvRecordString(const QStringList& fields) {
  std::vector<QByteArray> bytes;
  bytes.reserve(size_t(fields.size()));
  for (const QString& field : fields) bytes.push_back(field.toUtf8());
  return QString::fromUtf8(CsvRecordText(bytes));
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
      Unguard(&field);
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
