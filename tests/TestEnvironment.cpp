// SPDX-License-Identifier: MIT
// Linked into every test binary: gives each test the same environment whether it
// runs under ctest, from ./test or by hand, without overriding what the caller set.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef SONVELLE_TEST_GUI
#include <gtest/gtest.h>

#include "tests/support/TestApplication.h"
#endif

namespace {

std::string g_registryFile;
std::string g_inventoryFile;

void RemoveRegistryFile() {
  std::remove(g_registryFile.c_str());
  std::remove((g_registryFile + ".lock").c_str());
}

void RemoveInventoryFile() {
  std::remove(g_inventoryFile.c_str());
  std::remove((g_inventoryFile + ".lock").c_str());
}

std::string PrivateFile(const char* suffix) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/sonvelle-test-" + std::to_string(getpid()) +
         suffix;
}

struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SONVELLE_BIN_DIR", SONVELLE_TEST_BIN_DIR, 0);
    setenv("SONVELLE_SOURCE_DIR", SONVELLE_TEST_SOURCE_DIR, 0);
    // Discovery in tests never leaves this machine.
    setenv("SONVELLE_DISCOVERY_ADDRS", "127.0.0.1", 0);
    // Uploads change the per-user receive time-out: keep tests off the real settings.
    if (!getenv("SONVELLE_REGISTRY_FILE")) {
      g_registryFile = PrivateFile(".registry");
      setenv("SONVELLE_REGISTRY_FILE", g_registryFile.c_str(), 1);
      std::atexit(RemoveRegistryFile);
    }
    // Searches keep the cameras they find: one test's cameras must not name another's rows.
    if (!getenv("SONVELLE_INVENTORY_FILE")) {
      g_inventoryFile = PrivateFile(".cameras.json");
      setenv("SONVELLE_INVENTORY_FILE", g_inventoryFile.c_str(), 1);
      std::atexit(RemoveInventoryFile);
    }
  }
};

const TestEnvironment kEnvironment;

#ifdef SONVELLE_TEST_GUI
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { sonvelle::test::EnsureApplication(); }
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
#endif

}  // namespace
