// SPDX-License-Identifier: MIT
// Reading the music commands' options. Which option a command takes is a table;
// the password is never among them.
#include "cli/MusicOptions.h"

#include <cstring>

#include "cli/FleetOptions.h"
#include "music/MusicSlots.h"

namespace {

enum OptionId {
  kCamera,
  kSlot,
  kModel,
  kFirmware,
  kForce,
  kTimeLimit,
  kHelp,
  kCameras,
  kAllCameras,
  kAnyModel,
  kJobs,
  kJson
};

struct OptionSpec {
  OptionId id;
  const char* name;
  bool takesValue;
  uint32_t commands;  // bit per MusicCommand
};

constexpr uint32_t Bit(MusicCommand c) { return 1u << static_cast<int>(c); }
constexpr uint32_t kAll = Bit(MusicCommand::Upload) | Bit(MusicCommand::List) |
                          Bit(MusicCommand::Play) | Bit(MusicCommand::Stop);

constexpr OptionSpec kOptions[] = {
    {kCamera, "--camera", true, kAll},
    {kSlot, "--slot", true, Bit(MusicCommand::Upload) | Bit(MusicCommand::Play)},
    {kModel, "--model", true, Bit(MusicCommand::Upload)},
    {kFirmware, "--firmware", true, Bit(MusicCommand::Upload)},
    {kForce, "--force", false, Bit(MusicCommand::Upload)},
    {kTimeLimit, "--time-limit", true, kAll},
    {kHelp, "--help", false, kAll},
    {kHelp, "-h", false, kAll},
    {kCameras, "--cameras", true, kAll},
    {kAllCameras, "--all", false, kAll},
    {kAnyModel, "--any-model", false, kAll},
    {kJobs, "--jobs", true, kAll},
    {kJson, "--json", false, kAll},
};

constexpr int kMaxTimeLimitSeconds = 86400;

struct Usage {
  const char* synopsis;
  const char* description;
};

constexpr Usage kUsages[] = {
    {"upload --camera HOST[:PORT] --slot K FILE [--slot K FILE]... [--model M --firmware F] "
     "[--force] [--time-limit S]",
     "Uploads each FILE into music slot K (1-5) of the camera, in the order given, stopping at\n"
     "the first failed upload; after each upload the camera's music list tells whether the\n"
     "slot can be played. Files over 10485760 bytes are refused; with --model and --firmware,\n"
     "older firmware of QVM-410T and QVM-415T also needs an ID3 tag. --force skips both checks.\n"
     "The camera's music requests carry no credentials, so none are asked for."},
    {"list --camera HOST[:PORT] [--time-limit S]",
     "Prints the camera's music list as the camera sends it."},
    {"play --camera HOST[:PORT] --slot K [--time-limit S]",
     "Plays the music of slot K (1-5) on the camera."},
    {"stop --camera HOST[:PORT] [--time-limit S]", "Stops playing."},
};

const OptionSpec* FindOption(const char* arg) {
  for (const OptionSpec& spec : kOptions) {
    if (std::strcmp(arg, spec.name) == 0) return &spec;
  }
  return nullptr;
}

bool ParseSlot(const QString& text, uint32_t* slot, QString* error) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  if (!ok || text.startsWith(u'+') || value < 1 || value > uint(kSlotCount)) {
    *error = QStringLiteral("slot '%1' is not a number from 1 to %2").arg(text).arg(kSlotCount);
    return false;
  }
  *slot = value;
  return true;
}

bool ParseTimeLimit(const QString& text, int32_t* ms, QString* error) {
  bool ok = false;
  const int seconds = text.toInt(&ok, 10);
  if (!ok || seconds < 1 || seconds > kMaxTimeLimitSeconds) {
    *error = QStringLiteral("time limit '%1' is not a number of seconds from 1 to %2")
                 .arg(text)
                 .arg(kMaxTimeLimitSeconds);
    return false;
  }
  *ms = seconds * 1000;
  return true;
}

}  // namespace

const char* MusicCommandName(MusicCommand command) {
  static constexpr const char* kNames[] = {"upload", "list", "play", "stop"};
  return kNames[static_cast<int>(command)];
}

void PrintMusicUsage(MusicCommand command, FILE* out) {
  const Usage& usage = kUsages[static_cast<int>(command)];
  std::fprintf(out,
               "usage: sonvelle-cli %s\n\n%s\n\nExit status: 0 when every request got status 200; "
               "1 when a file was refused or the camera refused or could not be reached; "
               "2 for a usage error.\n",
               usage.synopsis, usage.description);
  PrintFleetUsage(command, out);
}

bool ParseMusicOptions(MusicCommand command, int argc, char** argv, MusicOptions* out,
                       QString* error) {
  MusicOptions options;
  bool haveCamera = false;
  bool haveModel = false;
  bool haveFirmware = false;
  bool havePlaySlot = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--password", 10) == 0 || std::strncmp(arg, "--pass", 6) == 0) {
      *error = QStringLiteral(
          "passwords are never taken from the command line (and the music requests need "
          "none)");
      return false;
    }
    const OptionSpec* spec = FindOption(arg);
    if (spec == nullptr || !(spec->commands & Bit(command))) {
      *error = arg[0] == '-'
                   ? QStringLiteral("unknown option '%1'").arg(QString::fromLocal8Bit(arg))
                   : QStringLiteral("unexpected argument '%1'").arg(QString::fromLocal8Bit(arg));
      return false;
    }
    QString value;
    if (spec->takesValue) {
      if (i + 1 >= argc) {
        *error = QStringLiteral("%1 needs a value").arg(QString::fromLatin1(spec->name));
        return false;
      }
      value = QString::fromLocal8Bit(argv[++i]);
    }
    switch (spec->id) {
      case kHelp: out->help = true; return true;
      case kCamera:
        if (!ParseCameraAddress(value, &options.camera, error)) return false;
        options.cameras.append(options.camera);
        haveCamera = true;
        break;
      case kCameras:
        if (value == QLatin1String("-") && options.cameraFiles.contains(value)) {
          *error = QStringLiteral("--cameras - is given twice (standard input is read once)");
          return false;
        }
        options.cameraFiles.append(value);
        break;
      case kAllCameras: options.allCameras = true; break;
      case kAnyModel: options.anyModel = true; break;
      case kJobs:
        if (!ParseJobs(value, &options.jobs, error)) return false;
        break;
      case kJson: options.json = true; break;
      case kSlot: {
        uint32_t slot = 0;
        if (!ParseSlot(value, &slot, error)) return false;
        if (command == MusicCommand::Play) {
          options.playSlot = slot;
          havePlaySlot = true;
          break;
        }
        if (i + 1 >= argc) {
          *error = QStringLiteral("--slot %1 needs a FILE after it").arg(slot);
          return false;
        }
        if (options.uploadSlots.contains(slot)) {
          *error = QStringLiteral("slot %1 is given twice").arg(slot);
          return false;
        }
        options.uploadSlots.append(slot);
        options.uploadFiles.append(QString::fromLocal8Bit(argv[++i]));
        break;
      }
      case kModel:
        options.model = value;
        haveModel = true;
        break;
      case kFirmware:
        options.firmware = value;
        haveFirmware = true;
        break;
      case kForce: options.force = true; break;
      case kTimeLimit:
        if (!ParseTimeLimit(value, &options.timeLimitMs, error)) return false;
        break;
    }
  }
  if (!haveCamera && options.cameraFiles.isEmpty() && !options.allCameras) {
    *error = QStringLiteral("--camera HOST[:PORT] is needed (or --cameras FILE, or --all)");
    return false;
  }
  if (options.anyModel && !options.allCameras) {
    *error = QStringLiteral("--any-model goes with --all");
    return false;
  }
  if (command == MusicCommand::Upload && options.uploadSlots.isEmpty()) {
    *error = QStringLiteral("nothing to upload: give --slot K FILE");
    return false;
  }
  if (command == MusicCommand::Play && !havePlaySlot) {
    *error = QStringLiteral("--slot K is needed");
    return false;
  }
  if (haveModel != haveFirmware) {
    *error = QStringLiteral("--model and --firmware go together");
    return false;
  }
  *out = options;
  return true;
}
