// SPDX-License-Identifier: MIT
// Command-line words as a unit file holds them: what is written reads back as the same
// word, lines that systemd would read differently from us are refused.
#include <gtest/gtest.h>

#include "tests/support/TestApplication.h"

#include "schedule/ExecQuoting.h"

namespace {

using schedule::JoinExecWords;
using schedule::QuoteExecWord;
using schedule::SplitExecWords;

// Words that systemd would otherwise split, unescape, expand or take as a separator.
const char16_t* const kHardWords[] = {
    u"plain",
    u"two words",
    u"",
    u" ",
    u"\"quoted\"",
    u"it's",
    u"100%",
    u"%n%%",
    u"$HOME",
    u"${HOME}",
    u"$$",
    u"back\\slash",
    u"\\",
    u"ends with \\",
    u"\\x41 stays",
    u"Grüße, ☕ 日本",
    u"-leading-dash",
    u"--",
    u";",
    u"\\;",
    u"line\nbreak\ttab\rreturn",
    u"bell\a\x1b[31mred\x7f",
    u"'single' \"double\"",
};

TEST(ExecQuotingTest, HardWordsReadBackUnchanged) {
  for (const char16_t* raw : kHardWords) {
    const QString word = QString::fromUtf16(raw);
    const QStringList words{QStringLiteral("/usr/bin/sonvelle-cli"), word, QStringLiteral("tail")};
    const QString line = JoinExecWords(words);
    QStringList back;
    QString error;
    ASSERT_TRUE(SplitExecWords(line, &back, &error))
        << qPrintable(line) << ": " << qPrintable(error);
    EXPECT_EQ(back, words) << qPrintable(line);
    // One line in the unit file, with no bare sign that systemd would expand.
    EXPECT_FALSE(line.contains(u'\n')) << qPrintable(line);
    EXPECT_FALSE(QString(line).remove(QStringLiteral("%%")).contains(u'%')) << qPrintable(line);
    EXPECT_FALSE(QString(line).remove(QStringLiteral("$$")).contains(u'$')) << qPrintable(line);
  }
}

struct Quoted {
  const char16_t* word;
  const char16_t* written;
};

// Where the form matters to systemd: doubled signs, escapes it knows, bare safe words.
const Quoted kQuoted[] = {
    {u"--slot", u"--slot"},   {u"name:Hall", u"name:Hall"},
    {u"50%", u"\"50%%\""},    {u"$USER", u"\"$$USER\""},
    {u"a\"b", u"\"a\\\"b\""}, {u"a\\b", u"\"a\\\\b\""},
    {u"a\nb", u"\"a\\nb\""},  {u"\x01", u"\"\\x01\""},
    {u";", u"\";\""},         {u"", u"\"\""},
};

TEST(ExecQuotingTest, WritesWhatSystemdReadsAsTheWord) {
  for (const Quoted& c : kQuoted) {
    EXPECT_EQ(QuoteExecWord(QString::fromUtf16(c.word)), QString::fromUtf16(c.written));
  }
}

struct Split {
  const char16_t* line;
  QStringList words;
};

// Lines in forms another writer (or a person) might use, read as systemd reads them.
const Split kReadable[] = {
    {u"  a\t b  ", {QStringLiteral("a"), QStringLiteral("b")}},
    {u"a\"b c\"d", {QStringLiteral("ab cd")}},
    {u"'x \"y\"' z", {QStringLiteral("x \"y\""), QStringLiteral("z")}},
    {u"\\x41\\102 \\u00e9", {QStringLiteral("AB"), QStringLiteral("é")}},
    {u"\"\\303\\251t\\xc3\\xa9\"", {QStringLiteral("été")}},
    {u"\\;", {QStringLiteral(";")}},
    {u"a\\sb", {QStringLiteral("a b")}},
    {u"\"%%\" $$X", {QStringLiteral("%"), QStringLiteral("$X")}},
};

TEST(ExecQuotingTest, ReadsLinesAsSystemdDoes) {
  for (const Split& c : kReadable) {
    QStringList words;
    QString error;
    ASSERT_TRUE(SplitExecWords(QString::fromUtf16(c.line), &words, &error))
        << qPrintable(QString::fromUtf16(c.line)) << ": " << qPrintable(error);
    EXPECT_EQ(words, c.words) << qPrintable(QString::fromUtf16(c.line));
  }
}

// Lines that systemd reads with specifiers, variables, several commands or its own repairs.
const char16_t* const kRefused[] = {
    u"a %n",      u"\"%h/x\"", u"$HOME", u"a${X}b", u"a ; b", u"\"open",
    u"bad\\qesc", u"\\x4",     u"\\x00", u"\\u12",  u"\\",
};

TEST(ExecQuotingTest, RefusesLinesItWouldNotWrite) {
  for (const char16_t* line : kRefused) {
    QStringList words;
    QString error;
    EXPECT_FALSE(SplitExecWords(QString::fromUtf16(line), &words, &error))
        << qPrintable(QString::fromUtf16(line));
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
