// SPDX-License-Identifier: MIT
// Linked into every test binary: gives each test the same environment whether it
// runs under ctest, from ./test or by hand, without overriding what the caller set.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef SONVELLE_TEST_GUI
#include <gtest/gtest.h>

#include "tests/support/TestApplication.h"
#endif

namespace {

std::string g_registryFile;
std::string g_inventoryFile;
std::string g_stateFolder;

void RemoveRegistryFile() {
  std::remove(g_registryFile.c_str());
  std::remove((g_registryFile + ".lock").c_str());
}

void RemoveStateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_stateFolder, ignored);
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
    // Announcements lock their cameras in the state folder: tests lock only their own.
    if (!getenv("XDG_STATE_HOME")) {
      g_stateFolder = PrivateFile(".state");
      setenv("XDG_STATE_HOME", g_stateFolder.c_str(), 1);
      std::atexit(RemoveStateFolder);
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
