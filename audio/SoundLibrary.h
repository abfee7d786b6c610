// SPDX-License-Identifier: MIT
#pragma once
// The sound library's entry points by their C names, so that a program can open the library
// only when it prepares a sound (its codecs cost every start of a program that links them). The
// names and argument lists are the contract between libsonvelle_audio.so and its openers.
#include <string>

#include "audio/PcmPrepare.h"
#include "audio/SoundPrepare.h"
#include "audio/Speech.h"

inline constexpr char kSoundLibraryFile[] = "libsonvelle_audio.so";
inline constexpr char kPrepareSoundEntry[] = "sonvelle_prepare_sound";
inline constexpr char kPrepareSpeechEntry[] = "sonvelle_prepare_speech";
// A sound as 16-bit mono PCM in memory, for sending live.
inline constexpr char kPreparePcmEntry[] = "sonvelle_prepare_pcm";

extern "C" {
using PrepareSoundEntry = void (*)(const std::string* in, const std::string* out,
                                   const audio::PrepareOptions* options,
                                   audio::PrepareResult* result);
using PrepareSpeechEntry = void (*)(const std::string* text, const std::string* out,
                                    const audio::SpeechOptions* speech,
                                    const audio::PrepareOptions* options,
                                    audio::PrepareResult* result);
using PreparePcmEntry = void (*)(const std::string* in, const audio::PcmOptions* options,
                                 audio::PcmResult* result);

void sonvelle_prepare_sound(const std::string* in, const std::string* out,
                            const audio::PrepareOptions* options, audio::PrepareResult* result);
void sonvelle_prepare_speech(const std::string* text, const std::string* out,
                             const audio::SpeechOptions* speech,
                             const audio::PrepareOptions* options, audio::PrepareResult* result);
void sonvelle_prepare_pcm(const std::string* in, const audio::PcmOptions* options,
                          audio::PcmResult* result);
}
