// SPDX-License-Identifier: MIT
#pragma once
// sonvelle-agent from its arguments to its exit status: 0 after a clean stop or a good check,
// 1 when it could not serve, 2 for a bad command line or configuration (nothing was touched).
#include <QStringList>

namespace agent {

int RunAgent(const QStringList& args);

}  // namespace agent
