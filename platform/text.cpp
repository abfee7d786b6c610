// SPDX-License-Identifier: MIT
// Conversion between UTF-16 and the locale's 8-bit text, in one place so that
// every caller agrees on what a character the code page lacks turns into.
#include "platform/text.h"

#include <string.h>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace platform::text {

namespace {

constexpr char kDefaultChar = '?';

// Whether the locale's encoding writes UTF-8, told by what it makes of two characters.
bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    QStringEncoder encoder(QStringConverter::System);
    return QByteArray(encoder.encode(u"\u00e9\u20ac")) == QByteArray("\xc3\xa9\xe2\x82\xac");
  }();
  return utf8;
}

// UTF-16 to UTF-8 straight into out, which has room for three bytes a unit. A lone
// surrogate becomes the default character, as in ToAnsi.
char* Utf8Into(char* out, QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
    } else if (QChar::isSurrogate(c)) {
      *out++ = kDefaultChar;
      continue;
    }
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

QByteArray ToAnsi(const QString& text) {
  QStringEncoder encoder(QStringConverter::System);
  QByteArray out = encoder.encode(text);
  if (!encoder.hasError()) return out;
  // Slow path only for text with unmappable characters: each becomes the default character.
  out.clear();
  for (qsizetype i = 0; i < text.size();) {
    const bool pair =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const qsizetype width = pair ? 2 : 1;
    QStringEncoder one(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QByteArray bytes = one.encode(QStringView(text).mid(i, width));
    const bool lone = !pair && text[i].isSurrogate();
    out += (lone || one.hasError()) ? QByteArray(1, kDefaultChar) : bytes;
    i += width;
  }
  return out;
}

std::string ToAnsiString(QStringView text) {
  std::string out(static_cast<size_t>(text.size()) * 3, '\0');
  if (LocaleIsUtf8()) {
    // Qt's converters go through temporary buffers of their own, which would keep copies.
    out.resize(static_cast<size_t>(Utf8Into(out.data(), text) - out.data()));
    return out;
  }
  // Other encodings (rare on this platform): Qt's conversion, whose own temporaries are not wiped.
  QByteArray bytes = ToAnsi(text.toString());
  out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
  return out;
}

QString FromAnsi(const char* bytes, qsizetype maxBytes) {
  if (bytes == nullptr || maxBytes <= 0) return QString();
  const void* nul = std::memchr(bytes, 0, static_cast<size_t>(maxBytes));
  const qsizetype length = nul ? static_cast<const char*>(nul) - bytes : maxBytes;
  QStringDecoder decoder(QStringConverter::System);
  QString out = decoder.decode(QByteArrayView(bytes, length));
  return out;
}

QString FromAnsiOrLatin1(const char* bytes, qsizetype maxBytes) {
  if (bytes == nullptr || maxBytes <= 0) return QString();
  const void* nul = std::memchr(bytes, 0, static_cast<size_t>(maxBytes));
  const qsizetype length = nul ? static_cast<const char*>(nul) - bytes : maxBytes;
  QStringDecoder whole(QStringConverter::System, QStringConverter::Flag::Stateless);
  QString out = whole.decode(QByteArrayView(bytes, length));
  if (!whole.hasError()) return out;
  // Slow path only for text with invalid bytes: the longest valid sequence at each
  // place (no locale encoding needs more than four bytes a character), else one Latin-1 byte.
  constexpr qsizetype kLongestSequence = 4;
  out.clear();
  for (qsizetype i = 0; i < length;) {
    qsizetype taken = 0;
    for (qsizetype n = std::min(kLongestSequence, length - i); n > 0 && taken == 0; --n) {
      QStringDecoder one(QStringConverter::System, QStringConverter::Flag::Stateless);
      const QString piece = one.decode(QByteArrayView(bytes + i, n));
      if (!one.hasError() && !piece.isEmpty()) {
        out += piece;
        taken = n;
      }
    }
    if (taken == 0) {
      out += QChar(static_cast<uchar>(bytes[i]));
      taken = 1;
    }
    i += taken;
  }
  return out;
}

}  // namespace platform::text
