// SPDX-License-Identifier: MIT
// A fleet command on a terminal (a real pseudo-terminal): live lines for the cameras in flight
// and a total line, redrawn in place, each ended camera's line above them; and what a camera
// sends is shown as data there too.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/fleet/FleetRows.h"
#include "tests/music/MusicFiles.h"
#include "tests/platform/PrivateRegistry.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/RawPeer.h"

namespace {

using sonvelle::test::CamSimProcess;

struct TerminalRun {
  int exitCode = -1;
  QByteArray screen;  // everything written to the terminal, both streams
};

// Runs sonvelle-cli with its output on a pseudo-terminal until it ends (at most 60 s).
TerminalRun RunOnTerminal(std::vector<std::string> args) {
  TerminalRun run;
  const std::string program = sonvelle::test::BinPath("sonvelle-cli");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int master = -1;
  winsize size{};
  size.ws_col = 120;
  size.ws_row = 40;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (int waited = 0; waited < 600;) {
    pollfd wait{master, POLLIN, 0};
    const int ready = ::poll(&wait, 1, 100);
    if (ready == 0) {
      ++waited;
      continue;
    }
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the terminal's other end is closed: the program has ended
    run.screen.append(buffer, n);
  }
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == 0) ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

class CliFleetTerminalTest : public ::testing::Test {
 protected:
  // A root without /dev/pts mounted (a bare chroot) has no pseudo-terminal to give.
  void SetUp() override {
    int master = -1, replica = -1;
    if (::openpty(&master, &replica, nullptr, nullptr, nullptr) != 0)
      GTEST_SKIP() << "no pseudo-terminal here (openpty: " << std::strerror(errno)
                   << "); is /dev/pts mounted?";
    ::close(replica);
    ::close(master);
  }
};

TEST_F(CliFleetTerminalTest, LiveLinesAndATotalRedrawnInPlace) {
  PrivateRegistry registry;
  MusicFiles files;
  CamSimProcess sim({"--count", "6"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const QString song = files.Write(QStringLiteral("song.mp3"), PatternBytes(200000, 8));
  const QString cameras =
      WriteFile(files.Folder(), QStringLiteral("cameras.txt"), CameraLines(sim));
  const TerminalRun run = RunOnTerminal({"upload", "--cameras", cameras.toStdString(), "--jobs",
                                         "2", "--slot", "3", song.toStdString()});
  EXPECT_EQ(run.exitCode, 0) << run.screen.constData();
  for (size_t i = 0; i < sim.Count(); ++i)
    EXPECT_TRUE(run.screen.contains(QByteArray::fromStdString(CameraOf(sim, i)) +
                                    ": uploaded slot 3 (03.mp3), Play enabled\r\n"))
        << CameraOf(sim, i) << "\n"
        << run.screen.constData();
  // The live block is taken back up and redrawn, with the total under it.
  EXPECT_TRUE(run.screen.contains("\x1b[J")) << run.screen.constData();
  EXPECT_TRUE(QString::fromUtf8(run.screen).contains(QRegularExpression("\x1b\\[[1-9][0-9]*A")))
      << run.screen.constData();
  EXPECT_TRUE(run.screen.contains("6 of 6 cameras done, 0 failed, ")) << run.screen.constData();
  EXPECT_TRUE(run.screen.contains("sonvelle-cli upload: 6 camera(s): 6 succeeded, 0 failed"));
}

TEST_F(CliFleetTerminalTest, ACamerasListIsShownAsData) {
  PrivateRegistry registry;
  CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  const std::string body = "\x1b]0;owned\x07\n03.mp3\x1b[2J\n";
  sonvelle::test::RawPeer peer(
      {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}});
  ASSERT_TRUE(peer.Start());
  const std::string hostile = "127.0.0.1:" + std::to_string(peer.Port());
  const TerminalRun run = RunOnTerminal({"list", "--camera", hostile, "--camera", CameraOf(sim)});
  EXPECT_EQ(run.exitCode, 0) << run.screen.constData();
  EXPECT_TRUE(run.screen.contains(QByteArray::fromStdString(hostile) +
                                  ": list: \\x1b]0;owned\\x07, 03.mp3\\x1b[2J\r\n"))
      << run.screen.constData();
  EXPECT_FALSE(run.screen.contains("\x1b]0;")) << "a camera retitled the terminal";
  EXPECT_FALSE(run.screen.contains("\x1b[2J")) << "a camera cleared the screen";
}

}  // namespace
