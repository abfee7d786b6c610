// SPDX-License-Identifier: MIT
#pragma once
// The program's dialog templates, which it hands to the dialog layer at start-up.
#include <span>

#include "platform/ui/DialogTemplate.h"

namespace res {

std::span<const platform::ui::DialogTemplate> DialogTemplates();

}  // namespace res
