// SPDX-License-Identifier: MIT
#pragma once
// Questions the user may tell not to ask again: the choice is a value of the program's own key
// in the settings store, one per question.
#include <QString>

namespace askonce {

// The value of the announcement's "which slot it overwrites" question.
inline constexpr const char* kAnnounceOverwrite = "AnnounceOverwriteNoAsk";

// Whether the user said not to ask again; false when the store has no answer or cannot be read.
bool Silenced(const char* question);
// Empty once stored, else why not.
QString Silence(const char* question);
// The question is asked again (the value goes); empty once done or when there was none.
QString Unsilence(const char* question);

}  // namespace askonce
