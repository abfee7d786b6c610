#include "app/SonvelleApp.h"

int main(int argc, char** argv) {
  CSonvelleApp app;
  return app.Run(argc, argv);
}
