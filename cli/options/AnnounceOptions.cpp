// SPDX-License-Identifier: MIT
#include "cli/options/AnnounceOptions.h"

#include <QStringList>

#include "cli/commands/Commands.h"
#include "cli/options/SoundOptions.h"
#include "res/TextRules.h"

// Reads announce's command line by lending its options and operands to the music parser, then
// judges the combination. ParseMusicOptions walks argv and calls back the two lambdas in own,
// which fill the local a and words. Help and the voice listing are answered next, then come the
// checks on the text and on --output beside the camera options. *out is replaced as a whole at the
// end; help and --voices set just their own flag in it, and a usage error leaves it untouched.
bool ParseAnnounceOptions(int argc, char** argv, AnnounceOptions* out, QString* error) {
  AnnounceOptions a;
  QStringList words;
  bool haveOutput = false;
  OwnOptions own{
      kAnnounceCommand,
      [&](OptionId id, const QString& value, QString* why) {
        bool taken = false;
        if (!TakeSoundOption(id, value, &a.prepare, why, &taken)) return false;
        if (taken) return true;
        if (id == kVoicesOption) {
          a.listVoices = true;
          return true;
        }
        // The value assigned is whether the id is kUrgentOption, so --urgent sets urgent to true
        // and --no-resume sets resume to false.
        if (id == kNoResumeOption || id == kUrgentOption) {
          (id == kNoResumeOption ? a.resume : a.urgent) = id == kUrgentOption;
          return true;
        }
        if (id == kLockWaitOption) {
          bool ok = false;
          const int seconds = value.toInt(&ok, 10);
          // toInt accepts a leading plus, so that is refused by hand. The bound of 3600 seconds
          // keeps the product below at 3,600,000 ms, well within an int.
          if (!ok || value.startsWith(u'+') || seconds < 0 || seconds > kMaxLockWaitSeconds) {
            *why =
                QStringLiteral("--lock-wait takes seconds from 0 to %1").arg(kMaxLockWaitSeconds);
            return false;
          }
          a.lockWaitMs = seconds * 1000;
          return true;
        }
        switch (id) {
          case OptionId::Voice: return ParseVoice(value, &a.speech.voice, why);
          case OptionId::Repeat: return ParseRepeat(value, &a.speech.repeat, why);
          case OptionId::Chime: a.speech.chime = true; return true;
          case OptionId::Output:
            if (haveOutput) {
              *why = QStringLiteral("--output is given twice");
              return false;
            }
            a.output = value;
            haveOutput = true;
            return true;
          default: return true;  // the table gives announce no other option
        }
      },
      [&](const QString& operand, QString*) {
        words.append(operand);
        return true;
      }};
  // Play is the fleet command announce ends with: --slot K is read as play's.
  if (!ParseMusicOptions(MusicCommand::Play, argc, argv, &a.music, error, &own)) return false;
  // ParseMusicOptions returns true as soon as it meets help, before its closing checks, so this
  // comes before anything is demanded of the rest.
  if (a.music.help) {
    out->help = true;
    return true;
  }
  if (a.listVoices) {  // nothing else is needed, and nothing else is done
    out->listVoices = true;
    return true;
  }
  a.text = words.join(u' ');
  if (a.text.trimmed().isEmpty()) {
    *error = QStringLiteral("nothing to say: give the TEXT (after -- when it starts with '-')");
    return false;
  }
  if (const std::string problem = textrules::AnnounceTextProblem(a.text.toStdString());
      !problem.empty()) {
    *error = QString::fromStdString(problem);
    return false;
  }
  // The ways to name cameras that ParseMusicOptions asks for from its own commands; it skips that
  // check for a borrowing command.
  const bool cameras = !a.music.cameras.isEmpty() || !a.music.cameraFiles.isEmpty() ||
                       a.music.allCameras || !a.music.cameraReferences.isEmpty() ||
                       !a.music.retryReport.isEmpty();
  if (haveOutput && a.output.isEmpty()) {
    *error = QStringLiteral("--output needs a file name");
    return false;
  }
  if (haveOutput && (!a.resume || a.urgent || a.lockWaitMs != kAnnounceLockWaitMs)) {
    *error = QStringLiteral(
        "--output only writes the file: --no-resume, --urgent and "
        "--lock-wait go with cameras");
    return false;
  }
  if (haveOutput && (cameras || a.music.json || a.music.playSlot != 0)) {
    *error = QStringLiteral(
        "--output only writes the file: give it without cameras, --slot "
        "or --json");
    return false;
  }
  if (!haveOutput && !cameras) {
    *error = QStringLiteral(
        "--camera HOST[:PORT] is needed (or --cameras FILE, or --all; or --output FILE)");
    return false;
  }
  // Zero means that no --slot was read, since ParseSlot takes nothing below 1. A run that only
  // writes the file keeps the zero.
  if (!haveOutput && a.music.playSlot == 0) a.music.playSlot = kDefaultAnnounceSlot;
  *out = a;
  return true;
}
