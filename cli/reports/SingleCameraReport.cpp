// SPDX-License-Identifier: MIT
#include "cli/reports/SingleCameraReport.h"

#include <cstdio>

#include "cli/reports/FleetReport.h"
#include "cli/reports/Messages.h"
#include "cli/running/SignalWatch.h"
#include "fleet/OutcomeText.h"
#include "fleet/ShownText.h"
#include "music/MusicSlots.h"

// Prints the events of a one-camera job as they arrive and keeps the camera's final outcome until
// the command ends. Finish belongs after the job: it turns the stored outcome, or a signal that
// cut the job short, into the closing message and the exit status. The entry numbers in the events
// index the upload slots and files of the options, which are held by reference and must outlive
// this object. The outcome passes from OnCameraEnded to Finish under the mutex.
SingleCameraReport::SingleCameraReport(MusicCommand command, const MusicOptions& options,
                                       bool showProgress)
    : m_command(command), m_o(options), m_showProgress(showProgress) {}

void SingleCameraReport::OnEntryProgress(int, int entry, uint64_t sent, uint64_t total) {
  // An entry with a total of 0 bytes has no percentage, and the division below would fail on it.
  if (!m_showProgress || total == 0) return;
  std::fprintf(stderr, "\r[%d/%d] slot %u: %3d%% (%llu of %llu bytes)", entry + 1,
               static_cast<int>(m_o.uploadSlots.size()), m_o.uploadSlots[entry],
               int(sent * 100 / total), static_cast<unsigned long long>(sent),
               static_cast<unsigned long long>(total));
  std::fflush(stderr);
}

void SingleCameraReport::OnEntryEnded(int, int entry, bool uploaded) {
  // Wipes the progress line whether or not the upload worked, so the next text starts on an empty
  // line.
  if (m_showProgress) std::fputs("\r\033[K", stderr);
  // A failed upload prints nothing here; Finish names the slot and the reason once the outcome is
  // known.
  if (!uploaded) return;
  std::printf("slot %u: uploaded '%s' as %s\n", m_o.uploadSlots[entry],
              m_o.uploadFiles[entry].toLocal8Bit().constData(),
              SlotFileName(m_o.uploadSlots[entry]).toLatin1().constData());
  std::fflush(stdout);
}

void SingleCameraReport::OnEntryListed(int, int entry, bool fetched, const QString& why) {
  if (fetched) return;
  std::printf("slot %u: Play state unknown (music list: %s)\n", m_o.uploadSlots[entry],
              why.toLocal8Bit().constData());
  std::fflush(stdout);
}

void SingleCameraReport::OnPlayState(int, uint32_t slot, bool enabled) {
  std::printf(enabled ? "slot %u: Play enabled (%s is in the camera's list)\n"
                      : "slot %u: Play disabled (%s is not in the camera's list)\n",
              slot, SlotFileName(slot).toLatin1().constData());
  std::fflush(stdout);
}

void SingleCameraReport::OnCameraEnded(const CameraOutcome& outcome) {
  std::lock_guard lock(m_mutex);
  m_outcome = outcome;
}

// The order of the checks decides what is said: first a signal, then an upload's missing files,
// then the failure of another command, and only then the result of a success.
int SingleCameraReport::Finish(const SignalWatch& watch) {
  std::lock_guard lock(m_mutex);
  if (!m_outcome) return kExitFailed;  // the engine reports every camera; never so
  const CameraOutcome& o = *m_outcome;
  const bool succeeded = o.end == CameraOutcome::End::Succeeded;
  // An upload stopped by a signal says where it stood even when its last request got through.
  if (watch.Signal() != 0 && (m_command == MusicCommand::Upload || !succeeded)) {
    SayToUser(m_command, StoppedText(m_command, m_o.uploadSlots, o, watch.SignalName()));
    return watch.ExitCode();
  }
  if (m_command == MusicCommand::Upload) {
    // Files are taken in order, so the number uploaded is also the index of the first one that was
    // not. With 3 slots and 1 uploaded, failed is 1, the second file, and skipped is 3 - 1 - 1 =
    // 1.
    const int failed = static_cast<int>(o.uploaded.size());
    if (failed < m_o.uploadSlots.size()) {
      SayToUser(m_command, QStringLiteral("slot %1 ('%2') was not uploaded: %3")
                               .arg(m_o.uploadSlots[failed])
                               .arg(ShownText(m_o.uploadFiles[failed]), o.error));
      const int skipped = int(m_o.uploadSlots.size()) - failed - 1;
      if (skipped > 0)
        SayToUser(m_command, QStringLiteral("%1 later file(s) not attempted").arg(skipped));
      return kExitFailed;
    }
    return succeeded ? kExitOk : kExitFailed;  // a music list that could not be read
  }
  if (!succeeded) {
    SayToUser(m_command, o.error);
    return kExitFailed;
  }
  switch (m_command) {
    case MusicCommand::List:
      // The warning goes to standard error and the list to standard output, so piped output holds
      // only list lines. An incomplete list still ends with kExitOk.
      if (const QString warning = ListIncompleteText(o.camera, o.listCapped, o.listHadNul);
          !warning.isEmpty())
        SayToUser(m_command, warning);
      for (const QString& line : o.list)
        std::printf("%s\n", ShownText(line).toLocal8Bit().constData());
      break;
    case MusicCommand::Play:
      std::printf("playing slot %u (%s)\n", m_o.playSlot,
                  SlotFileName(m_o.playSlot).toLatin1().constData());
      break;
    case MusicCommand::Stop: std::printf("stopped\n"); break;
    // Uploads have returned above; the case is here so that the switch names each command.
    case MusicCommand::Upload: break;
  }
  return kExitOk;
}
