// SPDX-License-Identifier: MIT
// sonvelle-cli upload, list, play and stop: the desktop program's camera
// requests and upload job, run from a terminal or a script on one camera or many.
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "cli/commands/Commands.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/FileReadError.h"
#include "cli/reports/Messages.h"
#include "cli/running/FileInspection.h"
#include "cli/running/FleetInventory.h"
#include "cli/running/FleetRun.h"
#include "cli/running/PrepareRun.h"
#include "fleet/ShownText.h"
#include "music/CameraMusic.h"
#include "music/FileAdmission.h"

namespace {

// Reads the options; on help or a usage error, *exitCode is what to return.
std::optional<MusicOptions> Options(MusicCommand command, int argc, char** argv, int* exitCode) {
  MusicOptions options;
  QString error;
  if (!ParseMusicOptions(command, argc, argv, &options, &error)) {
    *exitCode = UsageError(command, error);
    return std::nullopt;
  }
  if (options.help) {
    PrintMusicUsage(command, stdout);
    *exitCode = kExitOk;
    return std::nullopt;
  }
  for (const QString& note : options.proxy.notes) SayToUser(command, note);
  return options;
}

}  // namespace

CameraMusic MusicFor(const MusicOptions& o) {
  CameraMusic music;
  music.m_settings.m_cameraHost = o.camera.host;
  music.m_settings.m_cameraPort = o.camera.port;
  music.m_settings.m_timeoutMs = o.timeLimitMs;
  ApplyProxy(o.proxy, &music.m_settings);
  return music;
}

// Each camera of a set gets the settings of MusicFor for its own address (whether the proxy is
// bypassed depends on the host).
MusicMaker MakerFor(const MusicOptions& o) {
  return [&o](const CameraAddress& camera) {
    MusicOptions one = o;
    one.camera = camera;
    return MusicFor(one);
  };
}

namespace {

int CheckReadable(const MusicOptions& o) {
  for (const QString& path : o.uploadFiles) {
    if (const QString why = FileReadError(path); !why.isEmpty()) {
      SayToUser(MusicCommand::Upload,
                QStringLiteral("cannot read '%1': %2").arg(ShownText(path), why));
      return kExitUsage;
    }
  }
  return kExitOk;
}

// Files are checked before anything is sent, so a job never stops halfway on a bad file; a
// prepared file is checked as it will be sent.
int CheckFiles(const MusicOptions& o) {
  if (const int rc = CheckReadable(o); rc != kExitOk) return rc;
  for (qsizetype i = 0; i < o.uploadFiles.size(); ++i) {
    const QString& named = o.uploadFiles[i];
    const QString& path = o.sentFiles.value(i).isEmpty() ? named : o.sentFiles[i];
    if (!o.force) {
      const AdmissionVerdict verdict = AdmitMusicFile(path, o.model, o.firmware);
      if (verdict.verdict != Admission::Admitted) {
        SayToUser(MusicCommand::Upload,
                  QStringLiteral("'%1': %2").arg(ShownText(named), verdict.reason));
        return kExitFailed;
      }
    }
    // Standard error only: standard output carries the upload's results alone.
    const FileInspection look = InspectMusicFile(path);
    if (look.audio)
      std::fprintf(stderr, "'%s': %s\n", ShownText(named).toLocal8Bit().constData(),
                   look.text.toLocal8Bit().constData());
    else
      SayToUser(MusicCommand::Upload, QStringLiteral("warning: '%1': %2; uploading it all the same")
                                          .arg(ShownText(named), look.text));
  }
  return kExitOk;
}

// The steps every music command shares: its options, its files, the settings each camera
// gets, and then one camera or many through the fleet engine.
int RunMusicCommand(MusicCommand command, int argc, char** argv) {
  int exitCode = kExitOk;
  std::optional<MusicOptions> o = Options(command, argc, argv, &exitCode);
  if (!o) return exitCode;
  // Prepared files live here until the command ends; the cache keeps its own copies.
  std::optional<QTemporaryDir> prepared;
  if (command == MusicCommand::Upload && o->prepare) {
    if (const int rc = CheckReadable(*o); rc != kExitOk) return rc;
    prepared.emplace(QDir::tempPath() + QStringLiteral("/sonvelle-upload-XXXXXX"));
    if (!prepared->isValid()) {
      SayToUser(command, QStringLiteral("cannot make a private folder for the prepared files: %1")
                             .arg(prepared->errorString()));
      return kExitFailed;
    }
    // One camera given by its address is prepared for its offset, as one named by name is.
    const int offset = IsFleetRun(*o) ? 0 : LoudnessOffsetAt(o->camera);
    if (offset != 0)
      SayToUser(command, QStringLiteral("1 camera(s) with a loudness offset of %1%2 dB")
                             .arg(offset > 0 ? QStringLiteral("+") : QString())
                             .arg(offset));
    if (const int rc = PrepareUploadFiles(&*o, *prepared, offset); rc != kExitOk) return rc;
  }
  if (command == MusicCommand::Upload) {
    if (const int rc = CheckFiles(*o); rc != kExitOk) return rc;
  }
  const MusicMaker maker = MakerFor(*o);
  return IsFleetRun(*o) ? RunFleet(command, *o, maker) : RunOneCamera(command, *o, maker);
}

// One camera's part of each usage line, with the proxy options every music command takes.
#define SONVELLE_CONNECTION \
  "[--time-limit S] [--proxy HOST[:PORT]|env [--proxy-bypass LIST] [--bypass-local]]"

template <MusicCommand command>
int Run(int argc, char** argv) {
  return RunMusicCommand(command, argc, argv);
}

template <MusicCommand command>
void Help(FILE* out) {
  PrintMusicUsage(command, out);
}

constexpr const char* kUploadExamples[] = {
    "sonvelle-cli upload --camera 192.0.2.7 --slot 1 a.mp3 --slot 3 b.mp3",
    "sonvelle-cli upload --camera 192.0.2.7 -- 1 -dash.mp3",
    "sonvelle-cli upload --cameras shop.txt --jobs 16 --json --slot 1 a.mp3",
    "sonvelle-cli upload --prepare --cameras shop.txt --slot 2 jingle.wav",
};
constexpr const char* kListExamples[] = {
    "sonvelle-cli list --camera 192.0.2.7",
    "sonvelle-cli list --camera=cam.example.org --proxy 192.0.2.1:3128",
};
constexpr const char* kPlayExamples[] = {
    "sonvelle-cli play --camera 192.0.2.7 --slot 1",
    "sonvelle-cli play --all --slot 1",
    "sonvelle-cli play --group lobby --slot 2 --json > run.json",
    "sonvelle-cli play --retry run.json --slot 2",
};
constexpr const char* kStopExamples[] = {"sonvelle-cli stop --camera 192.0.2.7"};

using S = HelpSection;
using R = OptionRow;

constexpr OptionRow kUploadOwnOptions[] = {
    {OptionId::Slot, "--slot", nullptr, "K FILE", S::Options,
     "put FILE into music slot K (1-{slot-max}); repeatable, each slot once", R::kOption},
    {OptionId::Model, "--model", nullptr, "M", S::Options,
     "the camera's model and firmware, for the tag check", R::kOption},
    {OptionId::Firmware, "--firmware", nullptr, "F", S::Options, nullptr, R::kJoinAbove},
    {OptionId::Force, "--force", nullptr, nullptr, S::Options,
     "upload files that the checks would refuse", R::kOption},
    {OptionId::PrepareFirst, "--prepare", nullptr, nullptr, S::Options,
     "make each FILE that is not a camera-ready MP3 into one first (as 'sonvelle-cli\n"
     "prepare' does, through its cache); a camera-ready MP3 is sent byte for byte",
     R::kOption},
};
constexpr OptionRow kPlaySlotOption[] = {
    {OptionId::Slot, "--slot", nullptr, "K", S::Options,
     "the music slot to play, from 1 to {slot-max}", R::kOption},
};

constexpr OptionGroup kUploadOptions[] = {kCameraOption, kUploadOwnOptions, kConnectionOptions,
                                          kHelpOptionWithAlias, kFleetOptions};
constexpr OptionGroup kListAndStopOptions[] = {kCameraOption, kConnectionOptions,
                                               kHelpOptionWithAlias, kFleetOptions};
constexpr OptionGroup kPlayOptions[] = {kCameraOption, kPlaySlotOption, kConnectionOptions,
                                        kHelpOptionWithAlias, kFleetOptions};

// Play lets the whole set go at once; list's JSON rows carry the camera's lines.
constexpr HelpWord kPlayWords[] = {{"{jobs-default}", "the whole set"}};
constexpr HelpWord kListWords[] = {{"{json-list}", ",\nand list, the camera's lines"}};

}  // namespace

constinit const CommandDescriptor kUploadCommand = {
    "upload",
    "upload MP3 files into numbered music slots",
    "upload --camera HOST[:PORT] --slot K FILE [--slot K FILE]... [--model M --firmware F] "
    "[--force] [--prepare] " SONVELLE_CONNECTION,
    kUploadOptions,
    {},
    kUploadExamples,
    true,
    Help<MusicCommand::Upload>,
    Run<MusicCommand::Upload>,
};

constinit const CommandDescriptor kListCommand = {
    "list",
    "print the camera's music list",
    "list --camera HOST[:PORT] " SONVELLE_CONNECTION,
    kListAndStopOptions,
    {},
    kListExamples,
    true,
    Help<MusicCommand::List>,
    Run<MusicCommand::List>,
    false,
    kListWords,
};

constinit const CommandDescriptor kPlayCommand = {
    "play",
    "play the music of one slot",
    "play --camera HOST[:PORT] --slot K " SONVELLE_CONNECTION,
    kPlayOptions,
    {},
    kPlayExamples,
    true,
    Help<MusicCommand::Play>,
    Run<MusicCommand::Play>,
    false,
    kPlayWords,
};

constinit const CommandDescriptor kStopCommand = {
    "stop",
    "stop playing",
    "stop --camera HOST[:PORT] " SONVELLE_CONNECTION,
    kListAndStopOptions,
    {},
    kStopExamples,
    true,
    Help<MusicCommand::Stop>,
    Run<MusicCommand::Stop>,
};
