// SPDX-License-Identifier: MIT
// Every JSON line of sonvelle-cli writes the characters that steer a terminal's layout or
// direction as \uXXXX, stays valid JSON that reads back as the same text, and leaves their
// neighbours alone.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cli/reports/JsonLine.h"

namespace {

TEST(JsonLineTest, SteeringCharactersAreEscapedAndTheirNeighboursAreNot) {
  const struct {
    char16_t code;
    bool escaped;
  } cases[] = {
      {0x007E, false}, {0x0080, true}, {0x0085, true},  {0x009F, true},  {0x00A0, false},
      {0x200A, false}, {0x200B, true}, {0x200F, true},  {0x2010, false}, {0x2027, false},
      {0x2028, true},  {0x2029, true}, {0x202E, true},  {0x202F, false}, {0x2065, false},
      {0x2066, true},  {0x2069, true}, {0x206A, false}, {0xFEFE, false}, {0xFEFF, true},
      {0x00E9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code));
    const QString text = QStringLiteral("a") + QChar(c.code) + QStringLiteral("b");
    const QByteArray line = JsonLine({{"name", text}});
    const QByteArray escape = QStringLiteral("\\u%1").arg(int(c.code), 4, 16, QChar(u'0')).toUtf8();
    EXPECT_EQ(line.contains(escape), c.escaped) << line.constData();
    EXPECT_EQ(line.contains(QString(QChar(c.code)).toUtf8()), !c.escaped) << line.constData();
    QJsonParseError error{};
    const QJsonDocument back = QJsonDocument::fromJson(line, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    EXPECT_EQ(back.object()["name"].toString(), text);
    EXPECT_FALSE(line.contains('\n'));
  }
}

}  // namespace
