// SPDX-License-Identifier: MIT
#pragma once
// A slot's file made from any sound, shared by the slot panel and the page for many cameras:
// the file dialog of "Prepare sound file...", the offer after "+" refused a sound, and the
// preparation into the per-user cache behind a progress box, its result admitted as "+" would.
#include <QString>
#include <functional>

#include "music/FileAdmission.h"

class QWidget;

namespace slotsound {

using Admit = std::function<AdmissionVerdict(const QString& path)>;

// The sound to prepare, chosen in the file dialog; empty when cancelled.
QString ChooseSoundToPrepare(QWidget* owner);
// After "+" refused the file refused: whether it reads as sound and the user, asked, wants it
// prepared. Anything else keeps the refusal as the only message.
bool OfferPreparing(const QString& refused);
// Prepares input; the camera-ready file when admit takes it, otherwise empty once the reason
// has been said (or the user cancelled).
QString PrepareForSlot(QWidget* owner, const QString& input, const Admit& admit);

}  // namespace slotsound
