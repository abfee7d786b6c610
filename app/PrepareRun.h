// SPDX-License-Identifier: MIT
#pragma once
// A sound preparation behind a modal progress box: the work runs on a thread of its own, its
// fraction moves the bar, Cancel (or Escape) asks it to stop, and the box closes when it ends.
#include <QString>
#include <functional>

#include "audio/SoundPrepare.h"

class QWidget;

namespace deskaudio {

// The work gets the options to pass on: their progress and cancel are the box's.
using PrepareWork = std::function<audio::PrepareResult(const audio::PrepareOptions& options)>;

// Runs work with a progress box labelled label, owned by owner; returns its result once the
// work's thread has ended. A thread that cannot start gives a failed result saying so.
audio::PrepareResult RunWithProgress(QWidget* owner, const QString& label, const PrepareWork& work);

// Where a prepared copy of input goes: the prepared-files folder of the per-user cache, named
// after the input; empty when there is no cache folder (neither XDG_CACHE_HOME nor HOME).
QString PreparedPathFor(const QString& input);

}  // namespace deskaudio
