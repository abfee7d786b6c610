// SPDX-License-Identifier: MIT
// Reading the music commands' options; which option a command takes is its descriptor's,
// and the password is never among them.
#include "cli/options/MusicOptions.h"
#include "fleet/ShownText.h"

#include <string>

#include "cli/commands/Commands.h"
#include "cli/options/MacForms.h"
#include "cli/options/OptionTable.h"
#include "inventory/CameraReference.h"
#include "music/MusicSlots.h"

namespace {

// Turns the arguments of a music command, or of a command that borrows these options, into a
// MusicOptions. ParseMusicOptions takes steps from an OptionReader, passes values to the small
// parsers and gathers the results in a local copy, so *out changes on success or, for help, in its
// flag alone. With an OwnOptions it sends that command's operands and own options to the callbacks
// and leaves the demands for cameras, slots and files to that command. Checks that involve several
// options wait until the whole line is read, since options may come in any order.
bool ParseJobs(const QString& text, int* jobs, QString* error) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok || text.startsWith(u'+') || value < 1 || value > kMaxJobs) {
    *error =
        QStringLiteral("jobs '%1' is not a number from 1 to %2").arg(ShownText(text)).arg(kMaxJobs);
    return false;
  }
  *jobs = value;
  return true;
}

// toUInt accepts a leading plus, so it is refused by hand. Refusing 0 matters to callers as well:
// a playSlot of 0 can then stand for "no --slot given", as announce reads it. *slot is written on
// success alone.
bool ParseSlot(const QString& text, uint32_t* slot, QString* error) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  if (!ok || text.startsWith(u'+') || value < 1 || value > uint(kSlotCount)) {
    *error = QStringLiteral("slot '%1' is not a number from 1 to %2")
                 .arg(ShownText(text))
                 .arg(kSlotCount);
    return false;
  }
  *slot = value;
  return true;
}

// Takes seconds and stores milliseconds, so 5 becomes 5000. The range is checked before the
// multiplication.
bool ParseTimeLimit(const QString& text, int32_t* ms, QString* error) {
  bool ok = false;
  const int seconds = text.toInt(&ok, 10);
  if (!ok || seconds < 1 || seconds > kMaxTimeLimitSeconds) {
    *error = QStringLiteral("time limit '%1' is not a number of seconds from 1 to %2")
                 .arg(ShownText(text))
                 .arg(kMaxTimeLimitSeconds);
    return false;
  }
  *ms = seconds * 1000;
  return true;
}

// "name:N" and "mac:M" name a camera of the inventory; anything else is HOST[:PORT].
bool IsInventoryReference(const QString& text) {
  return text.startsWith(QLatin1String("name:")) || text.startsWith(QLatin1String("mac:"));
}

// Parsing here serves as a check, so that a malformed reference is already a usage error; the
// parsed form is dropped and the text is kept. A group is checked as a bare name and stored with a
// prefix, hall as group:hall, which keeps groups and cameras apart in one list.
bool AddReference(const QString& given, bool group, QStringList* into, QString* error) {
  const QString text = group ? given : CameraWordWithJoinedMac(given);
  inventory::CameraReference reference;
  const inventory::Error checked = group ? inventory::GroupReference(text, &reference)
                                         : inventory::ParseCameraReference(text, &reference);
  if (!checked.ok()) {
    *error = checked.text;
    return false;
  }
  into->append(group ? QStringLiteral("group:") + text : text);
  return true;
}

}  // namespace

// Stop leaves the switch and shares the final return, so the function has a descriptor to return
// whatever the value.
const CommandDescriptor& MusicDescriptor(MusicCommand command) {
  switch (command) {
    case MusicCommand::Upload: return kUploadCommand;
    case MusicCommand::List: return kListCommand;
    case MusicCommand::Play: return kPlayCommand;
    case MusicCommand::Stop: break;
  }
  return kStopCommand;
}

const char* MusicCommandName(MusicCommand command) { return MusicDescriptor(command).name; }

// A plain run has exactly one --camera address and no other source of cameras. No address at all
// counts as a fleet run too, since the cameras then come from elsewhere, and --json makes even a
// single camera one.
bool IsFleetRun(const MusicOptions& options) {
  return options.cameras.size() != 1 || !options.cameraFiles.isEmpty() || options.allCameras ||
         options.json || !options.cameraReferences.isEmpty() || !options.retryReport.isEmpty();
}

bool ParseMusicOptions(MusicCommand command, int argc, char** argv, MusicOptions* out,
                       QString* error, const OwnOptions* own) {
  MusicOptions options;
  bool haveCamera = false;
  bool haveModel = false;
  bool haveFirmware = false;
  bool havePlaySlot = false;
  // An upload's slot and file, from --slot K FILE or from a K FILE pair after "--".
  const auto addUpload = [&](const QString& slotText, OptionReader& args) {
    uint32_t slot = 0;
    if (!ParseSlot(slotText, &slot, error)) return false;
    std::string file;
    // The FILE is fetched as the next argument instead of being read as an option, so its name may
    // begin with '-'.
    if (!args.Following(&file)) {
      *error = QStringLiteral("--slot %1 needs a FILE after it").arg(slot);
      return false;
    }
    if (options.uploadSlots.contains(slot)) {
      *error = QStringLiteral("slot %1 is given twice").arg(slot);
      return false;
    }
    // The two lists grow together: the file at an index belongs to the slot at the same index.
    options.uploadSlots.append(slot);
    options.uploadFiles.append(QString::fromLocal8Bit(file));
    return true;
  };
  // With own, the borrowing command's descriptor decides which options are accepted. The command
  // argument then still settles how --slot is read: announce passes Play, so its --slot takes a
  // number and no file.
  OptionReader args(own != nullptr ? own->command : MusicDescriptor(command), argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) {
      *error = args.Problem();
      return false;
    }
    if (step == OptionReader::Step::Operand) {
      if (own != nullptr) {
        if (!own->operand(args.Text(), error)) return false;
        continue;
      }
      // The operand is the slot and addUpload fetches the file after it, so "-- 3 a.mp3" puts
      // a.mp3 into slot 3.
      if (command == MusicCommand::Upload && args.OptionsEnded()) {
        if (!addUpload(args.Text(), args)) return false;
        continue;
      }
      *error = QStringLiteral("unexpected argument '%1'").arg(args.Text());
      return false;
    }
    const QString& value = args.Value();
    // Ids from OwnOptionId(0) upward are defined by the borrowing command. They go to its callback
    // here because the switch below has no case for them.
    if (own != nullptr && static_cast<int>(args.Row().id) >= static_cast<int>(OwnOptionId(0))) {
      if (!own->option(args.Row().id, value, error)) return false;  // the command's own option
      continue;
    }
    switch (args.Row().id) {
      // Reading stops here: later arguments are not looked at, and the options gathered so far are
      // not copied out. Callers have to test help before they use anything else.
      case OptionId::Help: out->help = true; return true;
      case OptionId::Camera:
        if (IsInventoryReference(value)) {
          if (!AddReference(value, false, &options.cameraReferences, error)) return false;
          break;
        }
        if (!ParseCameraAddress(value, &options.camera, error)) return false;
        // The cameras list keeps the addresses in the order given, while options.camera ends up as
        // the last one.
        options.cameras.append(options.camera);
        haveCamera = true;
        break;
      case OptionId::Cameras:
        // Standard input can be read just once, so a second "-" is refused; a repeated file name
        // is let through.
        if (value == QLatin1String("-") && options.cameraFiles.contains(value)) {
          *error = QStringLiteral("--cameras - is given twice (standard input is read once)");
          return false;
        }
        options.cameraFiles.append(value);
        break;
      case OptionId::Group:
        if (!AddReference(value, true, &options.cameraReferences, error)) return false;
        break;
      case OptionId::Retry:
        if (!options.retryReport.isEmpty()) {
          *error = QStringLiteral("--retry is given twice");
          return false;
        }
        options.retryReport = value;
        break;
      case OptionId::AllCameras: options.allCameras = true; break;
      case OptionId::AnyModel: options.anyModel = true; break;
      case OptionId::Jobs:
        if (!ParseJobs(value, &options.jobs, error)) return false;
        break;
      case OptionId::Json: options.json = true; break;
      case OptionId::Slot: {
        // Upload gathers its slots, each with a file. For other commands a later --slot replaces
        // the earlier one.
        if (command == MusicCommand::Upload) {
          if (!addUpload(value, args)) return false;
          break;
        }
        if (!ParseSlot(value, &options.playSlot, error)) return false;
        havePlaySlot = true;
        break;
      }
      case OptionId::Model:
        options.model = value;
        haveModel = true;
        break;
      case OptionId::Firmware:
        options.firmware = value;
        haveFirmware = true;
        break;
      case OptionId::Force: options.force = true; break;
      case OptionId::PrepareFirst: options.prepare = true; break;
      case OptionId::TimeLimit:
        if (!ParseTimeLimit(value, &options.timeLimitMs, error)) return false;
        // Tells a limit the user typed from the default, even when the two numbers are equal; the
        // help promises that the stall limit applies unless --time-limit is given.
        options.timeLimitGiven = true;
        break;
      case OptionId::Proxy:
        if (!ParseProxyArgument(value, &options.proxy, error)) return false;
        break;
      case OptionId::ProxyBypass:
        if (!AddProxyBypass(value, &options.proxy, error)) return false;
        break;
      case OptionId::BypassLocal: options.proxy.bypassLocal = true; break;
      case OptionId::AnyVendor:
      case OptionId::Target:
      case OptionId::Save:
      case OptionId::Name:
      case OptionId::Mac:
      case OptionId::Csv:
      case OptionId::At:
      case OptionId::PlayAction:
      case OptionId::StopAfter:
      case OptionId::Announce:
      case OptionId::CatchUp:
      case OptionId::AllowUnknown:
      case OptionId::Replace: break;  // other commands'; FindOption never gives them here
      case OptionId::Loudness:
      case OptionId::Stereo:
      case OptionId::Rate:
      case OptionId::Trim:
      case OptionId::Output:
      case OptionId::Voice:
      case OptionId::Chime:
      case OptionId::Repeat:
        // The sound and speech options mean something to the borrowing command alone, so they go
        // to its callback, although their ids are below OwnOptionId(0).
        if (own == nullptr || !own->option(args.Row().id, value, error)) return false;
        break;
    }
  }
  // A borrowing command makes its own demands after this returns. Announce, for one, may run with
  // --output and no camera, which the check for cameras further down would refuse.
  if (own != nullptr) {
    if (options.anyModel && !options.allCameras) {
      *error = QStringLiteral("--any-model goes with --all");
      return false;
    }
    if (!FinishProxyOptions(&options.proxy, error)) return false;
    *out = options;
    return true;
  }
  if (!haveCamera && options.cameraFiles.isEmpty() && !options.allCameras &&
      options.cameraReferences.isEmpty() && options.retryReport.isEmpty()) {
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
  // The flags record that an option was given, whatever its value, so an empty model still counts.
  // The ID3 tag check described in the help needs both.
  if (haveModel != haveFirmware) {
    *error = QStringLiteral("--model and --firmware go together");
    return false;
  }
  // Comes after the loop, once the proxy options have all been gathered in whatever order they
  // were given, and before *out is written, so a failure leaves *out unchanged.
  if (!FinishProxyOptions(&options.proxy, error)) return false;
  *out = options;
  return true;
}
