// SPDX-License-Identifier: MIT
#pragma once
// The sound push to talk sends: the default microphone through talk's live source (or, for
// tests and demonstrations, the GStreamer source SONVELLE_MIC_PIPELINE names).
#include "app/ManyTalk.h"

// Made on the session's thread, since opening a microphone may wait on the sound server.
ManyTalk::SourceMaker MicSourceMaker();
