// SPDX-License-Identifier: MIT
// The Base64 encoder: line layout by input length, and the text without its
// line feeds against an independent encoder.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <vector>

#include "http/Base64.h"

namespace {

// Checks the encoder from three sides: a table of line layouts at chosen lengths, a table of short
// texts with known output, and a sweep over lengths 0 to 600 compared with Qt's own encoder. Each
// test goes through Encode, which asks for the room, encodes and looks at the guard byte, so an
// overrun shows in whichever test causes it. Input's bytes depend only on the length, so a failing
// length fails again.
QByteArray Input(uint32_t n) {
  QByteArray in(static_cast<qsizetype>(n), '\0');
  // 131 is odd, so 256 bytes in a row take 256 different values; the first three are 7, 138 and 13
  // (269 & 0xFF).
  for (uint32_t i = 0; i < n; ++i) in[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return in;
}

// Encodes into a buffer with a guard byte behind the promised room.
QByteArray Encode(const QByteArray& in, int32_t* result) {
  const uint32_t room = http::Base64EncodedRoom(static_cast<uint32_t>(in.size()));
  std::vector<char> out(room + 1, '\x7f');
  *result = http::Base64Encode(reinterpret_cast<const uint8_t*>(in.constData()),
                               static_cast<uint32_t>(in.size()), out.data());
  EXPECT_EQ(out[room], '\x7f') << "wrote past the room for " << in.size() << " bytes";
  // The length comes from the terminating zero, not from the returned count, so comparing
  // text.size() with the result checks one against the other.
  return QByteArray(out.data());
}

TEST(Base64Test, LineLayoutByInputLength) {
  struct Case {
    uint32_t length;
    std::vector<int> lineLengths;  // lengths of the pieces between line feeds
    bool endsWithLineFeed;
    int32_t result;
  };
  // A line feed follows 57 input bytes, not 76 characters: 56 bytes already fill a line through
  // padding but get none. For 193 bytes, three groups of 57 leave 22, which make 32 characters: 3
  // * 77 + 32 = 263.
  const Case cases[] = {
      {0, {0}, false, 0},
      {1, {4}, false, 4},
      {2, {4}, false, 4},
      {3, {4}, false, 4},
      {56, {76}, false, 76},
      {57, {76, 0}, true, 77},
      {58, {76, 4}, false, 81},
      {113, {76, 76}, false, 153},
      {114, {76, 76, 0}, true, 154},
      {192, {76, 76, 76, 28}, false, 259},
      {193, {76, 76, 76, 32}, false, 263},
  };
  for (const Case& c : cases) {
    int32_t result = -1;
    const QByteArray text = Encode(Input(c.length), &result);
    EXPECT_EQ(result, c.result) << c.length;
    EXPECT_EQ(text.size(), c.result) << c.length;
    std::vector<int> lines;
    for (const QByteArray& line : text.split('\n')) lines.push_back(int(line.size()));
    EXPECT_EQ(lines, c.lineLengths) << c.length;
    EXPECT_EQ(text.endsWith('\n'), c.endsWithLineFeed) << c.length;
  }
}

TEST(Base64Test, TailPaddingAndKnownTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"user:pass", "dXNlcjpwYXNz"},
                        {"\xff\xfe\xfd", "//79"}};
  for (const Case& c : cases) {
    int32_t result = -1;
    EXPECT_EQ(Encode(QByteArray(c.in), &result), QByteArray(c.out)) << c.in;
  }
}

TEST(Base64Test, WithoutLineFeedsItIsStandardBase64) {
  for (uint32_t n = 0; n <= 600; ++n) {
    const QByteArray in = Input(n);
    int32_t result = -1;
    QByteArray text = Encode(in, &result);
    for (const QByteArray& line : text.split('\n')) ASSERT_LE(line.size(), 76) << n;
    ASSERT_EQ(text.count('\n'), qsizetype(n / 57)) << n;
    text.replace("\n", "");
    ASSERT_EQ(text, in.toBase64()) << n;
  }
}

}  // namespace
