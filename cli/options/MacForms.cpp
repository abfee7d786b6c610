// SPDX-License-Identifier: MIT
#include "cli/options/MacForms.h"

namespace {

bool IsTwelveHexDigits(const QString& text) {
  if (text.size() != 12) return false;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  return true;
}

}  // namespace

QString JoinedMac(const QString& mac) {
  if (!IsTwelveHexDigits(mac)) return mac;
  QString joined = mac.toUpper();
  for (int at = 10; at > 0; at -= 2) joined.insert(at, u':');
  return joined;
}

QString CameraWordWithJoinedMac(const QString& word) {
  if (!word.startsWith(QLatin1String("mac:"))) return word;
  return QStringLiteral("mac:") + JoinedMac(word.mid(4));
}
