// SPDX-License-Identifier: MIT
#include "app/AskOnce.h"

#include "app/ProgramSwitches.h"

namespace askonce {

bool Silenced(const char* question) { return switches::IsOn(question); }

QString Silence(const char* question) { return switches::Set(question, true); }

QString Unsilence(const char* question) { return switches::Clear(question); }

}  // namespace askonce
