// SPDX-License-Identifier: MIT
#pragma once
// Icon 128, the application icon, drawn to match res/sonvelle.svg (the
// toolkit here has no SVG reader).
#include <QIcon>

namespace res {

QIcon AppIcon();

}  // namespace res
