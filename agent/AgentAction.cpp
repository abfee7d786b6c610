// SPDX-License-Identifier: MIT
#include "agent/AgentAction.h"

#include <QByteArray>

#include "res/Limits.h"
#include "res/TextRules.h"

namespace agent {

// Checks the values of an action and turns a rule's action text into an Action. The checks return
// an empty string for a good value and otherwise the reason as text, so callers test isEmpty() and
// pass the string on. ParseActionText splits its text into a first word and the rest, applies the
// check that fits the word, and writes the result only when everything passed.
QString ActionName(ActionKind kind) {
  switch (kind) {
    case ActionKind::Play: return QStringLiteral("play");
    case ActionKind::Stop: return QStringLiteral("stop");
    case ActionKind::Announce: return QStringLiteral("announce");
    case ActionKind::Sound: return QStringLiteral("sound");
  }
  return {};
}

QString SlotProblem(int64_t slot) {
  if (slot >= 1 && slot <= kSlotCount) return {};
  return QStringLiteral("the slot must be a whole number from 1 to %1").arg(kSlotCount);
}

QString AnnounceProblem(const QByteArray& utf8) {
  const std::string problem = textrules::AnnounceTextProblem(utf8.toStdString());
  if (!problem.empty()) return QString::fromStdString(problem);
  if (utf8.trimmed().isEmpty()) return QStringLiteral("the announcement text is blank");
  return {};
}

QString SoundNameProblem(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("the sound name is empty");
  // The limit counts UTF-8 bytes, not characters: 128 letters 'é' make 256 bytes and are refused.
  const QByteArray bytes = name.toUtf8();
  if (bytes.size() > 255) return QStringLiteral("the sound name is longer than 255 bytes");
  if (name.contains(u'/') || name.contains(QChar(0)))
    return QStringLiteral("the sound name must be a plain file name, without '/'");
  // One look at the first character covers ".", ".." and hidden files alike.
  if (name.startsWith(u'.'))
    return QStringLiteral("the sound name must be a plain file name, not starting with '.'");
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return QStringLiteral("the sound name holds a control character");
  }
  return {};
}

QString VoiceProblem(const QString& voice) {
  if (voice.isEmpty() || voice.size() > 64)
    return QStringLiteral("the voice must be 1 to 64 characters");
  for (const QChar c : voice) {
    const bool fine = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' ||
                      c == u'.' || c == u'+';
    if (!fine)
      return QStringLiteral("the voice may hold only letters, digits and '-', '_', ':', '.', '+'");
  }
  return {};
}

bool ParseActionText(const QString& text, Action* out, QString* why) {
  const QString word = text.section(u' ', 0, 0);
  // Everything after the first space: "play  5" leaves " 5", trimmed to "5". A leading space would
  // make word empty, and the action would be refused.
  const QString rest = text.section(u' ', 1).trimmed();
  Action action;
  if (word == u"play") {
    bool ok = false;
    const int slot = rest.toInt(&ok);
    // toInt takes "+5" as 5, so the sign is refused by hand. SlotProblem(0) always fails, which
    // yields the range message even when rest is no number at all.
    if (!ok || rest.startsWith(u'+') || !SlotProblem(slot).isEmpty()) {
      *why = SlotProblem(0);
      return false;
    }
    action.kind = ActionKind::Play;
    action.slot = static_cast<uint32_t>(slot);
  } else if (word == u"stop") {
    if (!rest.isEmpty()) {
      *why = QStringLiteral("stop takes nothing after it");
      return false;
    }
    action.kind = ActionKind::Stop;
  } else if (word == u"announce") {
    if (const QString p = AnnounceProblem(rest.toUtf8()); !p.isEmpty()) {
      *why = p;
      return false;
    }
    action.kind = ActionKind::Announce;
    // This form has no place for voice and chime, so they keep their defaults.
    action.text = rest;
  } else if (word == u"sound") {
    if (const QString p = SoundNameProblem(rest); !p.isEmpty()) {
      *why = p;
      return false;
    }
    action.kind = ActionKind::Sound;
    action.sound = rest;
  } else {
    *why = QStringLiteral("the action must be one of: play SLOT, stop, announce TEXT, sound NAME");
    return false;
  }
  *out = action;
  return true;
}

}  // namespace agent
