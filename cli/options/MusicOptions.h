// SPDX-License-Identifier: MIT
#pragma once
// The options of the music commands (upload, list, play, stop), read from argv.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "cli/options/OptionTable.h"
#include "cli/options/ProxyOptions.h"
#include "fleet/CameraAddress.h"
#include "fleet/FleetRequest.h"
#include "music/ConnectionSettings.h"

// The music commands are the fleet engine's commands.
using MusicCommand = FleetCommand;

inline constexpr int kMaxTimeLimitSeconds = 86400;

struct MusicOptions {
  bool help = false;
  CameraAddress camera;
  QList<uint32_t> uploadSlots;  // upload: parallel to uploadFiles, in the order given
  QStringList uploadFiles;
  uint32_t playSlot = 0;
  QString model;
  QString firmware;
  bool force = false;
  bool prepare = false;  // upload --prepare
  // Parallel to uploadFiles when some were prepared: the file sent instead (empty: the file
  // itself). Messages keep naming the file as the user gave it.
  QStringList sentFiles;
  int32_t timeLimitMs = kDefaultTimeoutMs;
  // A limit the user gave is the whole wait they allow: no shorter no-progress limit then.
  bool timeLimitGiven = false;
  ProxyOptions proxy;

  // Many cameras at once: every --camera in the order given (camera is the last of them), the
  // --cameras files, the search, cameras at a time and JSON lines.
  QList<CameraAddress> cameras;
  QStringList cameraFiles;
  // --camera name:N / mac:M and --group NAME (as group:NAME), in the order given: cameras of
  // the inventory, looked up once the set is gathered.
  QStringList cameraReferences;
  QString retryReport;  // --retry: a JSON report whose failed rows are served again
  bool allCameras = false;
  bool anyModel = false;
  int jobs = 0;  // 0: the command's default
  bool json = false;
};

// A command that reaches cameras as a music command does, with options of its own (announce):
// its descriptor's rows are read, and what the music options do not know goes to it.
struct OwnOptions {
  const CommandDescriptor& command;
  std::function<bool(OptionId id, const QString& value, QString* error)> option;
  std::function<bool(const QString& operand, QString* error)> operand;
};

// argv[0] is the command's name. False, with a reason, on a usage error. With own, the
// checks of what must be given (cameras, slots) are left to the caller.
bool ParseMusicOptions(MusicCommand command, int argc, char** argv, MusicOptions* out,
                       QString* error, const OwnOptions* own = nullptr);
// Whether the options name a set of cameras rather than the one camera of a single --camera;
// a single --camera HOST[:PORT] without --json keeps the single-camera output.
bool IsFleetRun(const MusicOptions& options);
void PrintMusicUsage(MusicCommand command, FILE* out);
// The settings of the camera the options name (time limit, proxy), and for each camera of a
// set the same settings for its own address (whether the proxy is bypassed depends on it).
class CameraMusic;
CameraMusic MusicFor(const MusicOptions& options);
MusicMaker MakerFor(const MusicOptions& options);
const char* MusicCommandName(MusicCommand command);
// The descriptor of the music command (upload, list, play, stop).
const CommandDescriptor& MusicDescriptor(MusicCommand command);
