#include "app/CommandLine.h"
#include "app/SonvelleApp.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = RunInfoOption(argc, argv)) return *status;
  CSonvelleApp app;
  return app.Run(argc, argv);
}
