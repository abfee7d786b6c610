// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"
#include "app/SonvelleApp.h"
#include "platform/receive_timeout.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = RunInfoOption(argc, argv)) return *status;
  // An upload killed earlier may have left its lease; any run puts the user's value back.
  platform::receive_timeout::RepairLease();
  CSonvelleApp app;
  return app.Run(argc, argv);
}
