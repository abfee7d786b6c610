// SPDX-License-Identifier: MIT
// Processes that add cameras at once lose none of them, and a reader that takes no lock
// always finds a whole file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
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

// A lock open elsewhere (its own open file, as another process would hold it) makes the
// change wait for its limit only, then fail naming the lock, with the file untouched.
TEST(InventoryConcurrencyTest, ALockHeldTooLongIsAClearError) {
  PrivateInventory file;
  ASSERT_TRUE(AddCameras(0));
  const QByteArray before = file.Read();
  const QByteArray lockPath = QFile::encodeName(file.path()) + ".lock";
  const int held = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  bool ran = false;
  auto op = [&ran](Inventory& inventory, bool* changed) {
    ran = true;
    *changed = true;
    return inventory.Remove(SeenCamera(0, {}).mac);
  };
  QElapsedTimer waited;
  waited.start();
  const Error error = UpdateInventory(op, 300);
  EXPECT_GE(waited.elapsed(), 300);
  EXPECT_EQ(error.kind, ErrorKind::Access);
  EXPECT_TRUE(error.text.contains(QLatin1String("still locked"))) << error.text.toStdString();
  EXPECT_TRUE(error.text.startsWith(QFile::decodeName(lockPath))) << error.text.toStdString();
  EXPECT_FALSE(ran);
  EXPECT_EQ(file.Read(), before);

  ::flock(held, LOCK_UN);
  ::close(held);
  EXPECT_TRUE(UpdateInventory(op, 300).ok());
  EXPECT_TRUE(ran);
  EXPECT_NE(file.Read(), before);
}

}  // namespace
