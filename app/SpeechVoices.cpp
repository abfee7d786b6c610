// SPDX-License-Identifier: MIT
#include "app/SpeechVoices.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <mutex>

#include "audio/Speech.h"

namespace deskaudio {
namespace {

// The listing is short; a program that does not answer in this time is taken as absent.
constexpr int kListTimeLimitMs = 5000;

}  // namespace

QStringList ParseVoiceLanguages(const QByteArray& listing) {
  QStringList languages;
  QSet<QString> seen;
  for (const QByteArray& line : listing.split('\n')) {
    // "Pty Language Age/Gender VoiceName File Other Languages": priority first, a number.
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 2) continue;
    bool number = false;
    words[0].toInt(&number);
    if (!number) continue;
    const QString language = QString::fromUtf8(words[1]);
    if (language.isEmpty() || seen.contains(language)) continue;
    seen.insert(language);
    languages.append(language);
  }
  return languages;
}

QStringList SpeechLanguages(const QString& program) {
  static std::once_flag once;
  static QStringList languages;
  std::call_once(once, [&program] {
    QTemporaryDir scratch;
    QProcessEnvironment env;
    for (const std::string& entry :
         audio::SpeakerEnvironment((scratch.path() + QStringLiteral("/run")).toStdString())) {
      const QString text = QString::fromStdString(entry);
      const qsizetype equals = text.indexOf(u'=');
      if (equals > 0) env.insert(text.left(equals), text.mid(equals + 1));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--voices")}, QIODevice::ReadOnly);
    if (process.waitForFinished(kListTimeLimitMs) && process.exitStatus() == QProcess::NormalExit)
      languages = ParseVoiceLanguages(process.readAllStandardOutput());
    else
      process.kill();
    // The program takes the bare language too, and a list without it would start elsewhere.
    if (!languages.contains(FallbackVoice())) languages.prepend(FallbackVoice());
  });
  return languages;
}

}  // namespace deskaudio
