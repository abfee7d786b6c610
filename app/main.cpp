// SPDX-License-Identifier: MIT
#include <string>

#include "app/CommandLine.h"
#include "app/DisplayNeed.h"
#include "app/SonvelleApp.h"
#include "app/ToolkitStart.h"
#include "platform/receive_timeout.h"

namespace {

// The program's application object, which ends the watch over the toolkit's start once the
// toolkit is up and the window is about to be made.
class CDesktopApp : public CSonvelleApp {
 public:
  explicit CDesktopApp(ToolkitStartWatch* start) : m_start(start) {}

 protected:
  bool InitInstance() override {
    m_start->End();
    return CSonvelleApp::InitInstance();
  }

 private:
  ToolkitStartWatch* m_start;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = RunInfoOption(argc, argv)) return *status;
  std::string problem;
  const std::optional<ToolkitRequest> request = ReadToolkitOptions(argc, argv, &problem);
  if (!request) return ReportUsageError(problem);
  if (const std::optional<std::string> missing = MissingDisplay(*request, ThisDisplayEnvironment()))
    return ReportNoDisplay(*missing);
  // An upload killed earlier may have left its lease; any run puts the user's value back.
  platform::receive_timeout::RepairLease();
  ToolkitStartWatch start;
  CDesktopApp app(&start);
  return app.Run(argc, argv);
}
