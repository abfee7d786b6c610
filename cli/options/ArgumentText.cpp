// SPDX-License-Identifier: MIT
#include "cli/options/ArgumentText.h"

#include <QStringDecoder>

#include "res/TextRules.h"

// Checks the bytes before decoding them, so that the decoder meets no malformed sequence it would
// have to replace; when the check fails, *text is left as it was.
bool ArgumentText(std::string_view bytes, const QString& what, QString* text, QString* problem) {
  if (const size_t bad = textrules::FirstNonUtf8Byte(bytes); bad != std::string_view::npos) {
    *problem = QString::fromStdString(textrules::NotUtf8Problem(what.toStdString(), bad));
    return false;
  }
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  *text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return true;
}
