// SPDX-License-Identifier: MIT
// The CSV reader on quoted fields that hold commas, quotes and line ends, on either line end,
// and on the faults it must name by line.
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
  EXPECT_EQ(CsvRecordText({"plain", "a,b", "say \"hi\"", "cr\rlf\n", "", "=1", " sp "}),
            QByteArray("plain,\"a,b\",\"say \"\"hi\"\"\",\"cr\rlf\n\",,=1, sp \r\n"));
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
