// SPDX-License-Identifier: MIT
#include "audio/SoundLibrary.h"

extern "C" {

// The pointers are dereferenced unchecked, so none may be null, options included; whatever result
// held before is replaced whole.
void sonvelle_prepare_sound(const std::string* in, const std::string* out,
                            const audio::PrepareOptions* options, audio::PrepareResult* result) {
  *result = audio::PrepareSound(*in, *out, *options);
}

void sonvelle_prepare_speech(const std::string* text, const std::string* out,
                             const audio::SpeechOptions* speech,
                             const audio::PrepareOptions* options, audio::PrepareResult* result) {
  *result = audio::PrepareSpeech(*text, *out, *speech, *options);
}

// The samples vector crosses the library boundary inside result, so opener and library must agree
// on PcmResult's layout and the C++ runtime.
void sonvelle_prepare_pcm(const std::string* in, const audio::PcmOptions* options,
                          audio::PcmResult* result) {
  *result = audio::PreparePcm(*in, *options);
}
}
