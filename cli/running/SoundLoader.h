// SPDX-License-Identifier: MIT
#pragma once
// The sound preparation, from the sound library opened on first use: most commands never
// prepare a sound, and its codecs would cost every start. A library that cannot be opened is
// a failed result whose error says why.
#include <string>

#include "audio/PcmPrepare.h"
#include "audio/SoundPrepare.h"
#include "audio/Speech.h"

audio::PrepareResult LoadedPrepareSound(const std::string& in, const std::string& out,
                                        const audio::PrepareOptions& options);
audio::PrepareResult LoadedPrepareSpeech(const std::string& text, const std::string& out,
                                         const audio::SpeechOptions& speech,
                                         const audio::PrepareOptions& options);
// The sound as 16-bit mono PCM in memory, for sending live.
audio::PcmResult LoadedPreparePcm(const std::string& in, const audio::PcmOptions& options);
