// SPDX-License-Identifier: MIT
#pragma once
// Comma-separated text as RFC 4180 has it: fields with a comma, quote, CR or LF are quoted
// and their quotes doubled; records end in CRLF. The reader also takes LF alone.
#include <QByteArray>
#include <QString>
#include <vector>

namespace inventory {

struct CsvRecord {
  int line = 0;  // where the record starts, from 1
  std::vector<QByteArray> fields;
};

// One record, CRLF included.
QByteArray CsvRecordText(const std::vector<QByteArray>& fields);

// Empty lines between records are skipped. False with the line and the cause when a quote is
// left open, a quoted field is followed by anything but a comma or the line's end, or a bare
// quote sits inside an unquoted field. Stops at maxRecords + 1 records (the caller refuses).
bool ReadCsv(const QByteArray& text, size_t maxRecords, std::vector<CsvRecord>* records,
             int* errorLine, QString* error);

}  // namespace inventory
