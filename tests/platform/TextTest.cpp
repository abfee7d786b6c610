// SPDX-License-Identifier: MIT
// Conversions between UTF-16 and the locale's 8-bit text.
#include <gtest/gtest.h>

#include "platform/text.h"

using platform::text::FromAnsi;
using platform::text::ToAnsi;

namespace {

// Converts samples to 8-bit text and back, then checks the two places where something is dropped:
// characters with no counterpart and bytes past the end of the text.
TEST(TextTest, RoundTripsWhatTheCodePageHolds) {
  const QString samples[] = {QString(), QStringLiteral("192.168.0.20"),
                             QStringLiteral("/home/u/Musik/Lied \u00e4\u00f6\u00fc.mp3"),
                             QString::fromUtf16(u"\U0001F3B5 note")};
  for (const QString& s : samples) {
    const QByteArray bytes = ToAnsi(s);
    EXPECT_EQ(FromAnsi(bytes.constData(), bytes.size()), s) << s.toStdString();
  }
}

TEST(TextTest, UnmappableCharactersBecomeTheDefaultCharacter) {
  // A surrogate without its partner is no character, so each of the two turns into one question
  // mark.
  const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
  EXPECT_EQ(ToAnsi(lone), QByteArray("a?b?"));
}

TEST(TextTest, ReadingStopsAtTheFirstNulOrTheLimit) {
  const char bytes[] = {'c', 'a', 'm', 0, 'x', 'y'};
  struct Case {
    qsizetype limit;
    const char* expected;
  };
  // The NUL sits at index 3, so limit 6 stops there, limit 3 ends just before it, and limits of 0
  // or less read nothing.
  const Case cases[] = {{6, "cam"}, {3, "cam"}, {2, "ca"}, {0, ""}, {-1, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(FromAnsi(bytes, c.limit), QString::fromLatin1(c.expected)) << c.limit;
  EXPECT_EQ(FromAnsi(nullptr, 10), QString());
}

}  // namespace
