// SPDX-License-Identifier: MIT
#pragma once
// What the agent does on cameras, whether a rule or a command asked: play a slot, stop, speak
// a text, or play a file of the sounds folder. Both ways in check their values the same way.
#include <QString>
#include <cstdint>

namespace agent {

enum class ActionKind { Play, Stop, Announce, Sound };

struct Action {
  ActionKind kind = ActionKind::Stop;
  uint32_t slot = 0;   // play
  QString text;        // announce
  QString voice;       // announce; empty: the configured voice
  bool chime = false;  // announce
  QString sound;       // sound: a plain file name of the sounds folder
  bool operator==(const Action&) const = default;
};

// "play", "stop", "announce", "sound".
QString ActionName(ActionKind kind);

// Empty when the slot is one of the camera's, else why not.
QString SlotProblem(int64_t slot);
// Empty when text may be announced (not blank, UTF-8, within the byte limit), else why not.
QString AnnounceProblem(const QByteArray& utf8);
// Empty when name is a plain file name (no '/', not "." or "..", no NUL, not hidden, at most
// 255 bytes): nothing a message names can reach outside the sounds folder.
QString SoundNameProblem(const QString& name);
// Empty when voice is a voice name as the speech takes it ("engine:voice" or a language).
QString VoiceProblem(const QString& voice);

// "play SLOT" | "stop" | "announce TEXT" | "sound NAME", as a rule's action line has it.
bool ParseActionText(const QString& text, Action* out, QString* why);

}  // namespace agent
