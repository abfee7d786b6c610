// SPDX-License-Identifier: MIT
#pragma once
// The dialog seam in strict mode for GUI tests: a message box or file dialog the
// test did not script fails the running test with what it showed.
#include <gtest/gtest.h>

#include "platform/ui/DialogSeam.h"

namespace sonvelle::test {

class StrictDialogs : public platform::ui::ScriptedDialogs {
 public:
  StrictDialogs()
      : ScriptedDialogs([](const QString& problem) { ADD_FAILURE() << problem.toStdString(); }) {}
};

}  // namespace sonvelle::test
