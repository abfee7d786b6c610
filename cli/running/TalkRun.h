// SPDX-License-Identifier: MIT
#pragma once
// talk from a terminal: the stream cameras named, a sound (a file prepared as for an upload,
// standard input, or the microphone) sent live to all of them at once through the fleet's
// StreamTalk, a row per camera, and SIGINT/SIGTERM/SIGHUP ending every session cleanly.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "audio/SoundPrepare.h"
#include "talk/TalkGroup.h"

// Raw PCM on standard input unless it is a WAV: its rate and channels when not given.
inline constexpr int kDefaultRawRate = 16000;
inline constexpr int kMinRawRate = 8000;
inline constexpr int kMaxRawRate = 96000;
inline constexpr int kMaxTalkTimeLimitSeconds = 300;

struct TalkOptions {
  bool help = false;
  QStringList references;  // name:N, mac:M, group:G, rtsp://..., or a camera's name
  QString file;            // a sound file, or "-": standard input
  bool mic = false;
  int rawRate = kDefaultRawRate;
  int rawChannels = 1;
  bool rateGiven = false;
  bool channelsGiven = false;
  audio::PrepareOptions prepare;  // the loudness of a file's preparation
  talk::Transport transport = talk::Transport::Tcp;
  int32_t requestMs = talk::kDefaultRequestMs;
  bool json = false;
};

// argv[0] is the command's name. False, with a reason, on a usage error.
bool ParseTalkOptions(int argc, char** argv, TalkOptions* out, QString* error);
// The whole talk; returns the exit status (0 every camera took the sound, 1 one did not or
// none was found, 128 + the signal that stopped it).
int TalkOnCameras(const TalkOptions& o);
