// SPDX-License-Identifier: MIT
#include "app/SlotSound.h"

#include <QDir>
#include <QFileInfo>

#include "app/PrepareRun.h"
#include "audio/SoundPrepare.h"
#include "audio/SoundReader.h"
#include "platform/ui/DialogSeam.h"

using namespace platform::ui;

namespace slotsound {
namespace {

const char* const kPrepareDialogTitle = "Select a sound file to prepare";
// The suffixes only narrow the dialog's list; whether a file can be read is decided later by
// opening it, so the second filter may show everything.
const char* const kPrepareFilters[] = {
    "Sound files (*.wav *.aiff *.aif *.flac *.ogg *.oga *.opus *.mp3)", "All files(*.*)"};
const char* const kPrepareOffer =
    "Sonvelle can make a camera-ready MP3 from \"%1\".\nPrepare sound file now?";

}  // namespace

QString ChooseSoundToPrepare(QWidget* owner) {
  FileOpenRequest request;
  request.owner = owner;
  request.title = QString::fromUtf8(kPrepareDialogTitle);
  for (const char* filter : kPrepareFilters) request.filters.append(QString::fromUtf8(filter));
  QString path;
  if (!GetOpenFileName(request, &path)) return QString();
  return path;
}

bool OfferPreparing(const QString& refused) {
  // Empty when the user cancelled the file dialog: ChooseMusicFile remembers a path only when it
  // refused one.
  if (refused.isEmpty()) return false;
  // Only a sound the preparation can read is worth the question.
  audio::SoundReader probe;
  // The reason is dropped on purpose: the user has already been told why the file was refused.
  std::string unreadable;
  if (!probe.Open(refused.toStdString(), &unreadable)) return false;
  const QString offer = QString::fromUtf8(kPrepareOffer).arg(QFileInfo(refused).fileName());
  return AppMessageBox(offer, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString PrepareForSlot(QWidget* owner, const QString& input, const Admit& admit) {
  const QString output = deskaudio::PreparedPathFor(input);
  // mkpath also succeeds when the folder exists, so a failure means that it could not be made.
  if (output.isEmpty() || !QDir().mkpath(QFileInfo(output).absolutePath())) {
    AppMessageBox(QStringLiteral("There is no folder to keep prepared files in: set "
                                 "XDG_CACHE_HOME or HOME."),
                  MB_OK | MB_ICONERROR);
    return QString();
  }
  const std::string in = input.toStdString();
  const std::string out = output.toStdString();
  // RunWithProgress supplies the options and returns the result. Both strings live in this frame
  // until then, which is why the lambda may hold them by reference.
  const audio::PrepareResult result = deskaudio::RunWithProgress(
      owner, QStringLiteral("Preparing %1...").arg(QFileInfo(input).fileName()),
      [&in, &out](const audio::PrepareOptions& options) {
        return audio::PrepareSound(in, out, options);
      });
  // Tested before ok, so that a cancel by the user is not reported as an error.
  if (result.cancelled) return QString();
  if (!result.ok) {
    AppMessageBox(QString::fromStdString(result.error), MB_OK | MB_ICONERROR);
    return QString();
  }
  // The new file must pass the caller's own check; for the slot panel that is AdmitMusicFile with
  // the camera's model and firmware. PrepareIntoSlot writes the path field only when a path comes
  // back, so any failure leaves the slot as it was.
  const AdmissionVerdict verdict = admit(output);
  if (verdict.verdict != Admission::Admitted) {
    AppMessageBox(verdict.reason);
    return QString();
  }
  return output;
}

}  // namespace slotsound
