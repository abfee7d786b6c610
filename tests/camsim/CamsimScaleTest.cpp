// SPDX-License-Identifier: MIT
// Many cameras in one process: the open-file limit is raised to what they need, a count that
// the hard limit cannot carry is refused with the reason, and idle cameras cost next to nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/camsim/RawClient.h"
#include "tests/support/CamSimProcess.h"

namespace sonvelle::test {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  int status = -1;
  std::string stderrText;
};

// Runs the simulator to its end under the given open-file limits (stdout dropped).
Outcome RunUnderFileLimit(rlim_t soft, rlim_t hard, std::vector<std::string> flags) {
  const std::string program = BinPath("sonvelle-camsim");
  char errPath[] = "/tmp/camsim-limit-XXXXXX";
  const int err = mkstemp(errPath);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& flag : flags) argv.push_back(flag.data());
  argv.push_back(nullptr);
  Outcome outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{soft, hard};
    const int null = open("/dev/null", O_WRONLY);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(err);
  int status = 0;
  // A simulator that did start is stopped after a while; one that refuses ends by itself.
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(10ms);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(10ms);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream file(errPath);
  std::stringstream text;
  text << file.rdbuf();
  outcome.stderrText = text.str();
  unlink(errPath);
  return outcome;
}

TEST(CamsimScale, CountBeyondTheHardFileLimitIsRefusedWithTheReason) {
  struct Case {
    rlim_t limit;
    const char* count;
    const char* needs;
  };
  for (const Case& c :
       {Case{1024, "1000", "needs 4064 open files"}, Case{256, "100", "needs 464 open files"}}) {
    const Outcome outcome = RunUnderFileLimit(c.limit, c.limit, {"--count", c.count});
    EXPECT_EQ(outcome.status, 1) << c.count << ": " << outcome.stderrText;
    EXPECT_NE(outcome.stderrText.find(std::string("--count ") + c.count + " " + c.needs),
              std::string::npos)
        << outcome.stderrText;
    EXPECT_NE(outcome.stderrText.find("hard limit allows " + std::to_string(c.limit)),
              std::string::npos)
        << outcome.stderrText;
  }
}

// The soft limit of this process, inherited by the simulators it starts, for one scope.
class SoftFileLimit {
 public:
  explicit SoftFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min(soft, m_saved.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~SoftFileLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
  rlim_t Hard() const { return m_saved.rlim_max; }

 private:
  rlimit m_saved{};
};

TEST(CamsimScale, AThousandCamerasUnderTheUsualSoftLimitAllAnswerAndIdleCheaply) {
  std::unique_ptr<CamSimProcess> sim;
  {
    SoftFileLimit usual(1024);
    if (usual.Hard() != RLIM_INFINITY && usual.Hard() < 4064)
      GTEST_SKIP() << "the hard open-file limit is below 4064";
    sim = std::make_unique<CamSimProcess>(std::vector<std::string>{"--count", "1000"},
                                          std::vector<std::string>{}, 60000);
  }
  ASSERT_TRUE(sim->Started()) << sim->Error();
  ASSERT_EQ(sim->Count(), 1000u);
  // Idle: no thread wakes up while nobody calls.
  const long before = CpuTicks(sim->Pid());
  std::this_thread::sleep_for(2s);
  EXPECT_LT(CpuTicks(sim->Pid()) - before, sysconf(_SC_CLK_TCK) / 10)
      << "1000 idle cameras keep the CPU busy";
  int answered = 0;
  for (size_t i = 0; i < sim->Count(); ++i) {
    const QJsonObject status = sim->Status(i);
    if (status["name"].toString().toStdString() == "SimCam-" + std::to_string(i + 1)) ++answered;
  }
  EXPECT_EQ(answered, 1000);
  EXPECT_EQ(sim->Stop(), 0) << sim->Stderr();
}

}  // namespace
}  // namespace sonvelle::test
