// SPDX-License-Identifier: MIT
// The CSV reader on quoted fields that hold commas, quotes and line ends, on either line end,
// and on the faults it must name by line; the writer's guard against spreadsheet formulas, and
// the reader taking it off again.
#include <gtest/gtest.h>

#include "inventory/CsvText.h"

using namespace inventory;

namespace {

using Fields = std::vector<QByteArray>;

struct ReadCase {
  const char* text;
  std::vector<std::pair<int, Fields>> records;  // line and fields
};

const ReadCase kReadCases[] = {
    {"a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
    {"a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},  // LF, no final line end
    {"a\rb\r", {{1, {"a"}}, {2, {"b"}}}},              // CR alone ends a line too
    {"\"x,y\",\"say \"\"hi\"\"\"\r\n", {{1, {"x,y", "say \"hi\""}}}},
    {"\"two\r\nlines\",z\r\nnext\r\n", {{1, {"two\r\nlines", "z"}}, {3, {"next"}}}},
    {"\"l1\nl2\nl3\"\nafter", {{1, {"l1\nl2\nl3"}}, {4, {"after"}}}},
    {",,\r\n", {{1, {"", "", ""}}}},
    {"\"\",a,\r\n", {{1, {"", "a", ""}}}},
    {"\r\n\r\na\r\n\r\nb", {{3, {"a"}}, {5, {"b"}}}},  // blank lines skipped, still counted
    {" a , b ", {{1, {" a ", " b "}}}},                // spaces are data
    {"\xC3\xA9t\xC3\xA9,\"=1+1\"", {{1, {"\xC3\xA9t\xC3\xA9", "=1+1"}}}},
    {"", {}},
};

TEST(CsvTextTest, ReadsRecordsAndTheirLines) {
  for (const ReadCase& c : kReadCases) {
    std::vector<CsvRecord> records;
    int line = 0;
    QString error;
    ASSERT_TRUE(ReadCsv(QByteArray(c.text), 100, &records, &line, &error))
        << c.text << ": " << error.toStdString();
    ASSERT_EQ(records.size(), c.records.size()) << c.text;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].line, c.records[i].first) << c.text << " record " << i;
      EXPECT_EQ(records[i].fields, c.records[i].second) << c.text << " record " << i;
    }
  }
}

TEST(CsvTextTest, NamesTheLineOfEachFault) {
  const struct {
    const char* text;
    int line;
    const char* cause;
  } cases[] = {
      {"a\r\n\"open,b\r\nc\r\n", 2, "not closed"},
      {"a\r\n\"x\"y,b\r\n", 2, "after a quoted field"},
      {"a\r\n\"multi\r\nline\" ,b\r\n", 3, "after a quoted field"},
      {"a\r\nb\"c\r\n", 2, "quote inside an unquoted field"},
  };
  for (const auto& c : cases) {
    std::vector<CsvRecord> records;
    int line = 0;
    QString error;
    EXPECT_FALSE(ReadCsv(QByteArray(c.text), 100, &records, &line, &error)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_TRUE(error.contains(QLatin1String(c.cause))) << c.text << ": " << error.toStdString();
  }
}

TEST(CsvTextTest, WritesQuotesOnlyWhereNeededWithCrlf) {
  EXPECT_EQ(CsvRecordText(Fields{"plain", "a,b", "say \"hi\"", "cr\rlf\n", "", "=1", " sp "}),
            QByteArray("plain,\"a,b\",\"say \"\"hi\"\"\",\"cr\rlf\n\",,\"'=1\", sp \r\n"));
}

// Text cameras and users send (a camera's name and firmware are its own to choose): how each
// is written, so that a spreadsheet evaluates none of it.
struct HostileCase {
  const char* what;
  QByteArray field;
  QByteArray written;
};

const HostileCase kHostile[] = {
    {"formula", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
    {"plus", "+1+1", "\"'+1+1\""},
    {"minus", "-2", "\"'-2\""},
    {"at", "@SUM(A1)", "\"'@SUM(A1)\""},
    {"tab", "\t=1", "\"'\t=1\""},
    {"carriage return", "\r=1", "\"'\r=1\""},
    {"leading apostrophe", "'kept", "\"''kept\""},
    {"apostrophe and formula", "'=1", "\"''=1\""},
    {"apostrophe alone", "'", "\"''\""},
    {"two apostrophes", "''", "\"'''\""},
    {"guarded and quoted", "-\"a\",b", "\"'-\"\"a\"\",b\""},
    {"commas", "a,b", "\"a,b\""},
    {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"line ends inside", "one\r\ntwo\nthree", "\"one\r\ntwo\nthree\""},
    {"line feed first", "\n=1", "\"\n=1\""},
    {"signs later", "a=1+2-3@4", "a=1+2-3@4"},
    {"apostrophe later", "it's", "it's"},
    {"space first", " =1", " =1"},
    {"empty", "", ""},
    {"not ASCII", "\xC3\xA9=1", "\xC3\xA9=1"},
};

// What a spreadsheet takes for a formula or control text at a cell's start.
bool Evaluated(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

TEST(CsvTextTest, HostileFieldsAreGuardedAndReadBackAsTheyWere) {
  std::vector<QByteArray> all;
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.what);
    const QByteArray text = CsvRecordText(Fields{c.field});
    EXPECT_EQ(text, c.written + "\r\n");
    // The cell a spreadsheet shows: inside the quotes, when quoted; the record's end is none.
    const QByteArray cell = text.startsWith('"') ? text.mid(1) : text.chopped(2);
    EXPECT_FALSE(!cell.isEmpty() && Evaluated(cell.at(0))) << text.toStdString();

    std::vector<CsvRecord> records;
    int line = 0;
    QString error;
    ASSERT_TRUE(ReadCsv(text, 10, &records, &line, &error)) << error.toStdString();
    // An empty line is no record; any other field reads back whole.
    if (c.field.isEmpty()) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].fields, Fields{c.field});
    }
    all.push_back(c.field);
  }
  // All of them in one record, then a second record: fields and records stay apart.
  const QByteArray text = CsvRecordText(all) + CsvRecordText(Fields{"next", "=2"});
  std::vector<CsvRecord> records;
  int line = 0;
  QString error;
  ASSERT_TRUE(ReadCsv(text, 10, &records, &line, &error)) << error.toStdString();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, all);
  EXPECT_EQ(records[1].fields, (Fields{"next", "=2"}));
}

TEST(CsvTextTest, TheTextFormWritesTheSameBytes) {
  QStringList texts;
  Fields bytes;
  for (const HostileCase& c : kHostile) {
    texts << QString::fromUtf8(c.field);
    bytes.push_back(c.field);
  }
  texts << QStringLiteral("Caf\u00e9 \u5317\u9580");
  bytes.push_back(QStringLiteral("Caf\u00e9 \u5317\u9580").toUtf8());
  EXPECT_EQ(CsvRecordString(texts).toUtf8(), CsvRecordText(bytes));
}

// A file written by hand or by another program: only an apostrophe before a character the
// writer guards is taken for the guard.
TEST(CsvTextTest, AnApostropheIsDroppedOnlyBeforeAGuardedCharacter) {
  const struct {
    const char* text;
    Fields fields;
  } cases[] = {
      {"'abc,'1,it's", {"'abc", "'1", "it's"}},
      {"'=1,\"'-2\",'+3,'@4", {"=1", "-2", "+3", "@4"}},
      {"\"'\t\",\"'\r\"", {"\t", "\r"}},
      {"'','''", {"'", "''"}},
      {"',\"'\"", {"'", "'"}},
      {"''=1", {"'=1"}},
  };
  for (const auto& c : cases) {
    std::vector<CsvRecord> records;
    int line = 0;
    QString error;
    ASSERT_TRUE(ReadCsv(QByteArray(c.text), 10, &records, &line, &error)) << c.text;
    ASSERT_EQ(records.size(), 1u) << c.text;
    EXPECT_EQ(records[0].fields, c.fields) << c.text;
  }
}

TEST(CsvTextTest, StopsReadingPastTheRecordLimit) {
  QByteArray text;
  for (int i = 0; i < 1000; ++i) text += "x\r\n";
  std::vector<CsvRecord> records;
  int line = 0;
  QString error;
  ASSERT_TRUE(ReadCsv(text, 10, &records, &line, &error));
  EXPECT_EQ(records.size(), 11u);
}

}  // namespace
