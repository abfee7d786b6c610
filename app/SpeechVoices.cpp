// SPDX-License-Identifier: MIT
#include "app/SpeechVoices.h"

#include <mutex>

#include "audio/Voices.h"

namespace deskaudio {

// Turns the installed voices into Qt strings for a dialog: the system is asked on the first call,
// under a once flag, and later calls return the stored list.
QList<VoiceGroup> SpeechVoiceGroups() {
  static std::once_flag once;
  static QList<VoiceGroup> groups;
  std::call_once(once, [] {
    for (const audio::LanguageVoices& language : audio::InstalledVoices(audio::EspeakListing())) {
      VoiceGroup group{QString::fromStdString(language.language), {}};
      for (const std::string& voice : language.voices)
        group.voices.append(QString::fromStdString(voice));
      groups.append(group);
    }
  });
  return groups;
}

QString DefaultVoice() {
  audio::ChosenVoice chosen;
  std::string ignored;
  // The reason for a failure is dropped here, and the caller gets the unresolved fallback name.
  if (!audio::ResolveVoice(FallbackVoice().toStdString(), &chosen, &ignored))
    return FallbackVoice();
  return QString::fromStdString(chosen.id);
}

}  // namespace deskaudio
