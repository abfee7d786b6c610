// SPDX-License-Identifier: MIT
// The program's own templates, handed to the dialog layer as the program does at start-up.
#include <gtest/gtest.h>

#include "res/DialogTemplates.h"

namespace {

class ProgramTemplates : public ::testing::Environment {
 public:
  void SetUp() override { platform::ui::SetDialogTemplates(res::DialogTemplates()); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramTemplates);

}  // namespace
