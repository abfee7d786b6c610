// SPDX-License-Identifier: MIT
// Processes that add cameras at once lose none of them, and a reader that takes no lock
// always finds a whole file.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "inventory/InventoryStore.h"
#include "tests/inventory/PrivateInventory.h"

using namespace inventory;

namespace {

constexpr int kProcesses = 4;
constexpr int kCamerasEach = 15;

// Each add is its own read-modify-write, as separate runs of the command line would be.
bool AddCameras(int writer) {
  for (int i = 0; i < kCamerasEach; ++i) {
    const int n = writer * 100 + i;
    const Error error = UpdateInventory([n](Inventory& inventory, bool* changed) {
      *changed = true;
      return inventory.Upsert(SeenCamera(n, QStringLiteral("10.0.%1.%2").arg(n / 100).arg(n % 100)),
                              QStringLiteral("2026-01-01T00:00:00Z"));
    });
    if (!error.ok()) return false;
  }
  return true;
}

TEST(InventoryConcurrencyTest, ProcessesAddingAtOnceLoseNoCamera) {
  PrivateInventory file;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(AddCameras(p) ? 0 : 1);
    children.push_back(pid);
  }
  // The reader starts after the fork: a child of a process with other threads running
  // could inherit a lock that one of them held.
  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    size_t seen = 0;
    while (!done) {
      Inventory inventory;
      if (!LoadInventory(&inventory).ok() || !inventory.damage().empty() ||
          inventory.cameras().size() < seen)
        ++badReads;
      seen = inventory.cameras().size();
    }
  });
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  done = true;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);

  Inventory inventory;
  ASSERT_TRUE(LoadInventory(&inventory).ok());
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kCamerasEach; ++i)
      EXPECT_NE(inventory.Find(SeenCamera(p * 100 + i, {}).mac), nullptr)
          << "camera " << p * 100 + i << " was lost";
}

}  // namespace
