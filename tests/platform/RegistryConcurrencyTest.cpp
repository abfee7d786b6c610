// SPDX-License-Identifier: MIT
// Writers in several processes and threads at once lose no value, and a reader
// that ignores the lock never sees a half-written file.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "tests/platform/PrivateRegistry.h"

using namespace platform::registry;

namespace {

// Starts writers in forked processes and in threads against one private store, then reads back
// each value they wrote. Every writer sets its own value names under one shared key, so a missing
// name means that one writer overwrote the work of another. The second test lets a child write
// while the parent reads the store file directly and parses each snapshot.
constexpr int kProcesses = 4;
constexpr int kThreads = 2;
constexpr int kValuesEach = 25;

QString ValueName(int writer, int i) { return QStringLiteral("w%1-%2").arg(writer).arg(i); }

// Each writer opens its own key handle, as separate programs would.
bool WriteValues(int writer) {
  HKey key = nullptr;
  if (RegCreateKey(CurrentUser(), QStringLiteral("Software\\Shared"), &key) != ErrorSuccess)
    return false;
  bool ok = true;
  for (int i = 0; i < kValuesEach && ok; ++i) {
    // The value carries its origin: writer 5 with i 24 gives 0x00050018, stored low byte first as
    // 18 00 05 00.
    const uint32_t v = uint32_t(writer) << 16 | uint32_t(i);
    const uint8_t data[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    ok = RegSetValueEx(key, ValueName(writer, i), RegDword, data, 4) == ErrorSuccess;
  }
  RegCloseKey(key);
  return ok;
}

TEST(RegistryConcurrencyTest, WritersInProcessesAndThreadsLoseNothing) {
  PrivateRegistry registry;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so its copy of registry is not destroyed; that destructor
    // would delete the folder the other writers still use.
    if (pid == 0) ::_exit(WriteValues(p) ? 0 : 1);
    children.push_back(pid);
  }
  std::atomic<int> threadFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &threadFailures] {
      // Thread writers take the numbers 4 and 5, after the processes' 0 to 3, so no two writers
      // share a value name.
      if (!WriteValues(kProcesses + t)) ++threadFailures;
    });
  }
  for (std::thread& t : threads) t.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(threadFailures.load(), 0);

  HKey key = nullptr;
  ASSERT_EQ(RegCreateKey(CurrentUser(), QStringLiteral("Software\\Shared"), &key), ErrorSuccess);
  for (int w = 0; w < kProcesses + kThreads; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      uint8_t out[4] = {};
      uint32_t size = 4;
      ASSERT_EQ(RegQueryValueEx(key, ValueName(w, i), nullptr, out, &size), ErrorSuccess)
          << ValueName(w, i).toStdString() << " was lost";
      const uint32_t v = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
      EXPECT_EQ(v, uint32_t(w) << 16 | uint32_t(i));
    }
  }
  RegCloseKey(key);
}

TEST(RegistryConcurrencyTest, AReaderWithoutTheLockSeesOnlyWholeFiles) {
  PrivateRegistry registry;
  // Filling the store before the fork means the reader finds a file from its first pass.
  ASSERT_TRUE(WriteValues(0));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    bool ok = true;
    for (int round = 1; round <= 6 && ok; ++round) ok = WriteValues(round);
    ::_exit(ok ? 0 : 1);
  }
  int snapshots = 0;
  int whole = 0;
  int status = 0;
  // With WNOHANG the call returns 0 while the child runs, and its process id once the child has
  // ended, which also fills in status.
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    QFile f(registry.path());
    if (!f.open(QIODevice::ReadOnly)) continue;
    platform::registry::store::Store store;
    ++snapshots;
    if (platform::registry::store::Parse(f.readAll(), &store)) ++whole;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(snapshots, 0);
  EXPECT_EQ(whole, snapshots);
  // No temporary file is left behind beside the store.
  const QStringList left = QDir(registry.folder()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList({QStringLiteral("registry"), QStringLiteral("registry.lock")}));
}

}  // namespace
