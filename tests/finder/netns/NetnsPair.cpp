// SPDX-License-Identifier: MIT
#include "tests/finder/netns/NetnsPair.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

// Builds two network namespaces joined by a veth link by running the ip tool as a child process,
// and lets a thread step into one of them with setns. Create sweeps what dead processes left, then
// sends its commands in order through Step, which turns the first failure into an error text and a
// verdict on whether the machine supports this at all. RunIp carries the commands for setup and
// removal alike. Names hold the pid of their maker, which the sweep goes by, and m_made records
// what the destructor has to remove.
extern char** environ;

namespace sonvelle::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNamespaceFolder = "/var/run/netns/";
constexpr const char* kPrefix = "sonvelle-fn-";
constexpr auto kIpLimit = std::chrono::seconds(5);

// Looks in fixed places instead of PATH. An empty result means none of them is executable, and
// callers test for that.
std::string IpProgram() {
  for (const char* candidate : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (access(candidate, X_OK) == 0) return candidate;
  return {};
}

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int RemainingMs(Clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text = "ip";
  for (const std::string& a : args) text += " " + a;
  return text;
}

// The pid a namespace of ours was named after, or 0 when the name is not ours.
pid_t OwnerOf(const std::string& name) {
  // For "sonvelle-fn-4321-a" the rest is "4321-a", strtol stops at the dash and the owner is 4321.
  // Without that dash, or with no digits, the name counts as foreign.
  if (name.rfind(kPrefix, 0) != 0) return 0;
  const std::string rest = name.substr(std::strlen(kPrefix));
  char* end = nullptr;
  const long pid = std::strtol(rest.c_str(), &end, 10);
  return pid > 0 && *end == '-' ? static_cast<pid_t>(pid) : 0;
}

// Only what this test started runs inside its namespaces: the simulated cameras.
void EndProcessesInside(const std::string& name) {
  const ProgramResult listed = RunIp({"netns", "pids", name});
  if (listed.status != 0) return;
  std::vector<pid_t> pids;
  std::istringstream lines(listed.output);
  // Pid 1 and this process are left out, and so are 0 and negative numbers, which kill would take
  // as process groups.
  for (long pid = 0; lines >> pid;)
    if (pid > 1 && pid != getpid()) pids.push_back(static_cast<pid_t>(pid));
  // Each one is asked to end before any is waited for, so they share the two seconds below.
  for (pid_t pid : pids) kill(pid, SIGTERM);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
  for (pid_t pid : pids) {
    // An ended child stays a zombie that still answers kill(pid, 0), so waitpid has to reap it for
    // the loop to stop early. For a process that is not our child waitpid gives -1, and kill alone
    // decides.
    while (kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) <= 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  }
}

void RemoveNamespace(const std::string& name) {
  // Processes go first: a namespace lives on without its name while something still runs in it.
  EndProcessesInside(name);
  const ProgramResult removed = RunIp({"netns", "del", name});
  if (removed.status != 0)
    std::fprintf(stderr, "cannot remove namespace %s: %s\n", name.c_str(), removed.output.c_str());
}

}  // namespace

ProgramResult RunIp(const std::vector<std::string>& args) {
  ProgramResult result;
  const std::string program = IpProgram();
  if (program.empty()) {
    result.output = "no ip tool in /usr/sbin, /sbin, /usr/bin or /bin";
    return result;
  }
  std::vector<std::string> store{program};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once store has stopped growing, since a reallocation would leave them
  // dangling.
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the child, while the dup2 copies on stdout and
  // stderr lose the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, read would never report the end of the output.
  close(out[1]);
  // posix_spawn returns the error number itself, so the text comes from that value and not from
  // errno.
  if (spawned != 0) {
    close(out[0]);
    result.output = "cannot start " + program + ": " + std::strerror(spawned);
    return result;
  }
  // One deadline covers the whole output, so a tool that keeps trickling text cannot extend it.
  const Clock::time_point end = Clock::now() + kIpLimit;
  bool timedOut = false;
  for (char buffer[4096];;) {
    pollfd wait{out[0], POLLIN, 0};
    if (poll(&wait, 1, RemainingMs(end)) <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // The kill comes before the blocking waitpid, which could otherwise wait on a hung tool without
  // limit.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (timedOut)
    result.output += "[" + Joined(args) + " did not end in time]";
  else if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

NetnsPair::~NetnsPair() {
  // Goes by m_made, so a Create that stopped halfway removes just what it had made.
  for (int i = 1; i >= 0; --i)
    if (m_made[i]) RemoveNamespace(m_names[i]);
}

// Create keeps m_subnet within 1 to 250, a valid octet: pid 4321 gives 4321 % 250 + 1 = 72, so
// host 2 is 10.231.72.2.
std::string NetnsPair::Address(int host) const {
  return "10.231." + std::to_string(m_subnet) + "." + std::to_string(host);
}

bool NetnsPair::Step(const std::vector<std::string>& args, bool unsupportedOnFailure,
                     std::string* error) {
  const ProgramResult r = RunIp(args);
  if (r.status == 0) return true;
  m_unsupported = unsupportedOnFailure;
  *error = "'" + Joined(args) + "' failed: " + r.output;
  return false;
}

bool NetnsPair::Create(std::string* error) {
  if (geteuid() != 0) {
    m_unsupported = true;
    *error = "network namespaces need root";
    return false;
  }
  if (IpProgram().empty()) {
    m_unsupported = true;
    *error = "no ip tool to make network namespaces with";
    return false;
  }
  RemoveStaleNamespaces();
  // The dash after the pid is what OwnerOf requires to recognise the name in a later sweep.
  const std::string stem = kPrefix + std::to_string(getpid());
  m_names[0] = stem + "-a";
  m_names[1] = stem + "-b";
  // Each pair is alone in its namespaces, so subnets of parallel runs may even coincide.
  m_subnet = static_cast<int>(getpid() % 250) + 1;
  for (int i = 0; i < 2; ++i) {
    if (!Step({"netns", "add", m_names[i]}, true, error)) return false;
    m_made[i] = true;
  }
  // The pair is made inside A with its peer moved to B: no interface of this machine is touched.
  if (!Step({"-n", NameA(), "link", "add", "sv0", "type", "veth", "peer", "name", "sv1", "netns",
             NameB()},
            true, error))
    return false;
  const std::string ends[2] = {"sv0", "sv1"};
  const std::string addresses[2] = {AddressA() + "/24", AddressB() + "/24"};
  for (int i = 0; i < 2; ++i) {
    // "broadcast +" has ip derive the broadcast address from the /24, which is the .255 that
    // Broadcast() returns. From here on a failure counts as a fault, not as a missing feature.
    if (!Step({"-n", m_names[i], "addr", "add", addresses[i], "broadcast", "+", "dev", ends[i]},
              false, error) ||
        !Step({"-n", m_names[i], "link", "set", "lo", "up"}, false, error) ||
        !Step({"-n", m_names[i], "link", "set", ends[i], "up"}, false, error))
      return false;
  }
  // Like a user's machine, A has a default route, which the limited broadcast leaves by: here
  // the link to B, which forwards nothing.
  return Step({"-n", NameA(), "route", "add", "default", "dev", "sv0"}, false, error);
}

InNamespace::InNamespace(const std::string& name) {
  // A network namespace belongs to a thread, hence thread-self. The descriptor is the way back, so
  // the object must be destroyed on the thread that made it.
  m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (m_home < 0) {
    m_error = std::string("cannot open this thread's namespace: ") + std::strerror(errno);
    return;
  }
  const int target = open((kNamespaceFolder + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (target < 0) {
    m_error = "cannot open namespace " + name + ": " + std::strerror(errno);
    return;
  }
  if (setns(target, CLONE_NEWNET) != 0)
    m_error = "cannot enter " + name + ": " + std::strerror(errno);
  else
    m_entered = true;
  // The thread's membership keeps the namespace in use, so this descriptor is no longer needed.
  close(target);
}

InNamespace::~InNamespace() {
  if (m_entered && setns(m_home, CLONE_NEWNET) != 0) {
    // Carrying on inside the test namespace would make every later check meaningless.
    std::fprintf(stderr, "cannot leave the test namespace: %s\n", std::strerror(errno));
    std::abort();
  }
  if (m_home >= 0) close(m_home);
}

void RemoveStaleNamespaces() {
  DIR* folder = opendir(kNamespaceFolder);
  if (folder == nullptr) return;
  // Names are collected first, so that the folder is not changed while readdir walks it.
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(folder)) {
    const pid_t owner = OwnerOf(entry->d_name);
    // Only ESRCH proves that the owner is gone; EPERM would mean a live process of another user.
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) stale.push_back(entry->d_name);
  }
  closedir(folder);
  for (const std::string& name : stale) RemoveNamespace(name);
}

}  // namespace sonvelle::test
