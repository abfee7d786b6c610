// SPDX-License-Identifier: MIT
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace sonvelle::test {

// Creates the process-wide QApplication unless one exists, and keeps it alive when its last window
// closes; QApplication refers to argc and argv for its whole life, so they are static.
void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "sonvelle-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace sonvelle::test
