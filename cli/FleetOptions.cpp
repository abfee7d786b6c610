// SPDX-License-Identifier: MIT
#include "cli/FleetOptions.h"

namespace {

// Reads and explains the options that turn a music command into one for many cameras. IsFleetRun
// decides whether the command takes that path, ParseJobs checks the text given for --jobs, and
// FleetJobs picks the number of workers when none was given. The help text repeats this default as
// the literal "8", so the two have to change together.
constexpr int kDefaultJobs = 8;

}  // namespace

bool ParseJobs(const QString& text, int* jobs, QString* error) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  // toInt accepts a leading plus sign, so "+8" is refused separately; "0", "257" and "8x" fail the
  // other tests. *jobs is left alone on failure.
  if (!ok || text.startsWith(u'+') || value < 1 || value > kMaxJobs) {
    *error = QStringLiteral("jobs '%1' is not a number from 1 to %2").arg(text).arg(kMaxJobs);
    return false;
  }
  *jobs = value;
  return true;
}

bool IsFleetRun(const MusicOptions& options) {
  // No --camera at all counts as a fleet run too, since the cameras then come from a file or a
  // search.
  return options.cameras.size() != 1 || !options.cameraFiles.isEmpty() || options.allCameras ||
         options.json;
}

int FleetJobs(MusicCommand command, const MusicOptions& options) {
  // 0 or less stands for no --jobs. The result may exceed the number of cameras; RunFleet lowers
  // it.
  if (options.jobs > 0) return options.jobs;
  return command == MusicCommand::Play ? kMaxJobs : kDefaultJobs;
}

void PrintFleetUsage(MusicCommand command, FILE* out) {
  // The arguments follow the order of the placeholders: the highest job count, the default, the
  // extra JSON key for list, and the closing sentence for upload or play.
  std::fprintf(
      out,
      "\nMany cameras at once:\n"
      "  --camera HOST[:PORT]  given again, adds a camera (one named twice is served once)\n"
      "  --cameras FILE        adds the cameras of FILE: one HOST[:PORT] a line, '#' starts a\n"
      "                        comment, blank lines are skipped; FILE '-' is standard input\n"
      "  --all                 searches first, as 'sonvelle-cli discover' does, and adds every\n"
      "                        camera of the accepted vendor and models that answers\n"
      "  --any-model           with --all: every camera that answers, whatever its model\n"
      "  --jobs N              cameras served at a time, 1-%d (default %s)\n"
      "  --json                one JSON object per camera and line on standard output, with the\n"
      "                        keys camera, slot, status, bytes, ms and error%s\n"
      "Each camera gets requests of its own; one that fails or hangs (up to --time-limit per\n"
      "request) holds up no other. A line per camera as it ends (on a terminal: a live line per\n"
      "camera in flight and a total line); standard error names every camera that failed and\n"
      "why. Exit status 0 when every camera succeeded, 1 when any failed.\n%s",
      kMaxJobs, command == MusicCommand::Play ? "the whole set" : "8",
      command == MusicCommand::List ? ",\n                        and list, the camera's lines"
                                    : "",
      command == MusicCommand::Upload
          ? "Each file's upload body is read once and sent to every camera.\n"
      : command == MusicCommand::Play
          ? "Every camera's request is made ready first and all are let go together; standard\n"
            "error gives the spread between the first and the last answer.\n"
          : "");
}
