// SPDX-License-Identifier: MIT
#include "cli/options/MacForms.h"

// Rewrites just what follows the four characters of "mac:", using JoinedMac.
QString CameraWordWithJoinedMac(const QString& word) {
  if (!word.startsWith(QLatin1String("mac:"))) return word;
  return QStringLiteral("mac:") + JoinedMac(word.mid(4));
}
