// SPDX-License-Identifier: MIT
#pragma once
// A preparation as the commands run it: a progress bar on a terminal, Ctrl-C (or SIGTERM,
// SIGHUP) as its cancel; and upload --prepare's files made camera-ready before they are sent.
#include <QString>
#include <QTemporaryDir>
#include <functional>

#include "audio/SoundPrepare.h"
#include "cli/options/MusicOptions.h"

class SignalWatch;

using Preparation = std::function<audio::PrepareResult(const audio::PrepareOptions&)>;

audio::PrepareResult RunPreparation(const QString& label, audio::PrepareOptions options,
                                    SignalWatch& watch, const Preparation& prepare);

// Each upload FILE that is not camera-ready is prepared into folder (the cache is filled
// and used), and o->sentFiles names what is sent instead; each is said on standard error.
// kExitOk, or the exit status to end with (the file's problem said).
// With offsetDb, for cameras whose loudness offset it is: every FILE is prepared to the
// target moved by it (a camera-ready MP3 is levelled too), and loudness takes what each sent
// file measures (NaN for one sent as it is).
int PrepareUploadFiles(MusicOptions* o, const QTemporaryDir& folder, int offsetDb = 0,
                       QList<double>* loudness = nullptr);
