// SPDX-License-Identifier: MIT
// Reading the music commands' options. Which option a command takes is a table;
// the password is never among them.
#include "cli/MusicOptions.h"

#include <string>

#include "cli/ArgReader.h"
#include "cli/FleetOptions.h"
#include "music/MusicSlots.h"

namespace {

// Turns a command line into a MusicOptions. Each option is looked up in one table that says
// whether it takes a value and which commands accept it; a switch then stores it, using small
// parsers that check ranges. Rules that join several options wait until all arguments are read,
// since options may come in any order. The result is built in a local copy and handed over only
// when everything has passed.
enum OptionId {
  kCamera,
  kSlot,
  kModel,
  kFirmware,
  kForce,
  kTimeLimit,
  kProxy,
  kProxyBypass,
  kBypassLocal,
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
  // When false, a value given with an equals sign is an error.
  bool takesValue;
  uint32_t commands;  // bit per MusicCommand
};

constexpr uint32_t Bit(MusicCommand c) { return 1u << static_cast<int>(c); }
constexpr uint32_t kAll = Bit(MusicCommand::Upload) | Bit(MusicCommand::List) |
                          Bit(MusicCommand::Play) | Bit(MusicCommand::Stop);

// Two names may share an id, as --help and -h do. Lookup is by name, so the order of rows does not
// matter. A new option needs a row here and a case in the switch of ParseMusicOptions.
constexpr OptionSpec kOptions[] = {
    {kCamera, "--camera", true, kAll},
    {kSlot, "--slot", true, Bit(MusicCommand::Upload) | Bit(MusicCommand::Play)},
    {kModel, "--model", true, Bit(MusicCommand::Upload)},
    {kFirmware, "--firmware", true, Bit(MusicCommand::Upload)},
    {kForce, "--force", false, Bit(MusicCommand::Upload)},
    {kTimeLimit, "--time-limit", true, kAll},
    {kProxy, "--proxy", true, kAll},
    {kProxyBypass, "--proxy-bypass", true, kAll},
    {kBypassLocal, "--bypass-local", false, kAll},
    {kHelp, "--help", false, kAll},
    {kHelp, "-h", false, kAll},
    {kCameras, "--cameras", true, kAll},
    {kAllCameras, "--all", false, kAll},
    {kAnyModel, "--any-model", false, kAll},
    {kJobs, "--jobs", true, kAll},
    {kJson, "--json", false, kAll},
};

// One day. In milliseconds it is 86,400,000, well inside the 2,147,483,647 a 32-bit integer can
// hold, so the multiplication in ParseTimeLimit cannot overflow.
constexpr int kMaxTimeLimitSeconds = 86400;

// Whole names only: a shortened form such as --cam is not found and gives null.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

bool ParseSlot(const QString& text, uint32_t* slot, QString* error) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  // The number parser would accept a leading plus, so that is refused separately: "3" passes,
  // while "+3", "0" and "abc" do not. The caller's slot is written only on success.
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
  // Empty or non-numeric text fails through ok, 0 and negative numbers through the lower bound.
  // "5" passes and is stored as 5000.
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
  // In the order of MusicCommand, whose number is the index.
  static constexpr const char* kNames[] = {"upload", "list", "play", "stop"};
  return kNames[static_cast<int>(command)];
}

// On failure *out is left as it was and false is returned. On success *out is replaced whole,
// except for help, which sets just its flag.
bool ParseMusicOptions(MusicCommand command, int argc, char** argv, MusicOptions* out,
                       QString* error) {
  MusicOptions options;
  bool haveCamera = false;
  bool haveModel = false;
  bool haveFirmware = false;
  bool havePlaySlot = false;
  // An upload's slot and file, from --slot K FILE or from a K FILE pair after "--".
  const auto addUpload = [&](const QString& slotText, ArgReader& args) {
    uint32_t slot = 0;
    if (!ParseSlot(slotText, &slot, error)) return false;
    std::string file;
    // The file is the next argument after the slot number, so it is taken here and the main loop
    // does not see it.
    if (!args.Following(&file)) {
      *error = QStringLiteral("--slot %1 needs a FILE after it").arg(slot);
      return false;
    }
    // A second file for the same slot would overwrite the first on the camera, so it is refused.
    if (options.uploadSlots.contains(slot)) {
      *error = QStringLiteral("slot %1 is given twice").arg(slot);
      return false;
    }
    // The two lists grow together: entry i of one belongs to entry i of the other, which the file
    // checks and the job's reports rely on.
    options.uploadSlots.append(slot);
    options.uploadFiles.append(QString::fromLocal8Bit(file));
    return true;
  };
  ArgReader args(argc, argv);
  for (ArgReader::Kind kind; (kind = args.Next()) != ArgReader::Kind::End;) {
    if (kind == ArgReader::Kind::Operand) {
      // After a lone "--" an upload's operands come in pairs. In "-- 3 a.mp3" the operand is 3,
      // and addUpload takes a.mp3 itself, so the next operand is again a slot.
      if (command == MusicCommand::Upload && args.OptionsEnded()) {
        if (!addUpload(QString::fromLocal8Bit(args.Text()), args)) return false;
        continue;
      }
      *error = QStringLiteral("unexpected argument '%1'").arg(QString::fromLocal8Bit(args.Text()));
      return false;
    }
    // Only the name is ever echoed: what follows '=' may be a secret.
    const QString name = QString::fromLocal8Bit(args.Name());
    // Tested before the table, so that --password and its like get this explanation and not
    // "unknown option".
    if (name.startsWith(QLatin1String("--pass"))) {
      *error = QStringLiteral(
          "passwords are never taken from the command line (and the music requests need "
          "none)");
      return false;
    }
    const OptionSpec* spec = FindOption(args.Name());
    // An option of another command is treated as unknown too: list does not take --force.
    if (spec == nullptr || !(spec->commands & Bit(command))) {
      *error = QStringLiteral("unknown option '%1'").arg(name);
      return false;
    }
    QString value;
    if (spec->takesValue) {
      std::string text;
      if (!args.Value(&text)) {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return false;
      }
      value = QString::fromLocal8Bit(text);
    } else if (args.HasInlineValue()) {
      *error = QStringLiteral("%1 takes no value").arg(name);
      return false;
    }
    switch (spec->id) {
      // Returns at once, so later arguments are not read and the rules after the loop do not
      // apply: help works without a camera. A mistake before it is still reported first.
      case kHelp: out->help = true; return true;
      case kCamera:
        if (!ParseCameraAddress(value, &options.camera, error)) return false;
        // Repeated cameras are gathered in the list, while options.camera keeps the last one
        // given.
        options.cameras.append(options.camera);
        haveCamera = true;
        break;
      case kCameras:
        // Only "-" is held to one use; an ordinary file name may be repeated.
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
        // For upload the value starts a slot and file pair, and may be repeated. For play it is
        // the one slot, and a later one replaces an earlier.
        if (command == MusicCommand::Upload) {
          if (!addUpload(value, args)) return false;
          break;
        }
        if (!ParseSlot(value, &options.playSlot, error)) return false;
        havePlaySlot = true;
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
      case kProxy:
        if (!ParseProxyArgument(value, &options.proxy, error)) return false;
        break;
      case kProxyBypass:
        if (!AddProxyBypass(value, &options.proxy, error)) return false;
        break;
      case kBypassLocal: options.proxy.bypassLocal = true; break;
    }
  }
  // One source of cameras is enough, and they may be combined as far as this check goes.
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
  // True when exactly one of the two was given. Flags are used and not the texts, so an empty
  // value still counts as given.
  if (haveModel != haveFirmware) {
    *error = QStringLiteral("--model and --firmware go together");
    return false;
  }
  // Runs after the loop because --proxy-bypass may stand before --proxy, and the proxy options are
  // complete only now.
  if (!FinishProxyOptions(&options.proxy, error)) return false;
  *out = options;
  return true;
}
