// Conversion between UTF-16 and the locale's 8-bit text, in one place so that
// every caller agrees on what a character the code page lacks turns into.
#include "platform/text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace platform::text {

namespace {
constexpr char kDefaultChar = '?';
}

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

QString FromAnsi(const char* bytes, qsizetype maxBytes) {
  if (bytes == nullptr || maxBytes <= 0) return QString();
  const void* nul = std::memchr(bytes, 0, static_cast<size_t>(maxBytes));
  const qsizetype length = nul ? static_cast<const char*>(nul) - bytes : maxBytes;
  QStringDecoder decoder(QStringConverter::System);
  QString out = decoder.decode(QByteArrayView(bytes, length));
  return out;
}

}  // namespace platform::text
