// SPDX-License-Identifier: MIT
#pragma once
// Comma-separated text as RFC 4180 has it: fields with a comma, quote, CR or LF are quoted
// and their quotes doubled; records end in CRLF. The reader also takes LF alone.
// Text from cameras and users reaches spreadsheets: a field that begins with = + - @, a tab or
// a CR is written quoted behind one apostrophe, so that no spreadsheet evaluates it. A field
// that begins with an apostrophe gets one more in front too, so the reader tells the two
// apart: a field read that begins with an apostrophe followed by one of = + - @ ' tab CR loses
// that first apostrophe, and every field reads back as it was written. Any other field that
// begins with an apostrophe (a hand-written "'abc") is kept whole.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace inventory {

struct CsvRecord {
  int line = 0;  // where the record starts, from 1
  std::vector<QByteArray> fields;
};

// One record, CRLF included, each field guarded as above.
QByteArray CsvRecordText(const std::vector<QByteArray>& fields);
// The same for text (UTF-8 on the way), as a report that is saved whole.
QString CsvRecordString(const QStringList& fields);

// Empty lines between records are skipped. False with the line and the cause when a quote is
// left open, a quoted field is followed by anything but a comma or the line's end, or a bare
// quote sits inside an unquoted field. Stops at maxRecords + 1 records (the caller refuses).
bool ReadCsv(const QByteArray& text, size_t maxRecords, std::vector<CsvRecord>* records,
             int* errorLine, QString* error);

}  // namespace inventory
