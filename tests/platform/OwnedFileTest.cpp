// SPDX-License-Identifier: MIT
// The one writer discipline every file of ours goes through: what a dead writer left is swept
// and nothing else, a failed write leaves the old file and no copy, folders and locks that
// other users control are refused, and a FIFO never makes a reader wait.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "platform/store/owned_file.h"

namespace {

namespace owned = platform::owned_file;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : "<unreadable>";
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

QStringList Entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder))
      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A process that has surely ended: its pid is free until the system hands it out again.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(OwnedFileTest, TheNextWriterSweepsWhatDeadWritersLeftAndNothingElse) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string file = folder + "/cameras.json";
  Write(file, "old");
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(::getppid());
  struct Leftover {
    std::string name;
    bool swept;
  };
  const Leftover leftovers[] = {
      {"cameras.json.tmp-" + dead + "-a1B2c3", true},
      {"cameras.json.tmp-" + live + "-a1B2c3", false},  // its writer may still rename it
      {"cameras.json.tmp-" + std::to_string(::getpid()) + "-a1B2c3", false},  // ours
      {"cameras.json.tmp-" + dead + "-a1B2c3d", false},                       // not a name we make
      {"cameras.json.tmp-backup", false},
      {"cameras.json.tmp--a1B2c3", false},
      {"cameras.json.XXX" + dead + "-a1B2c3", false},
      {"other.json.tmp-" + dead + "-a1B2c3", false},  // another file's
  };
  for (const Leftover& l : leftovers) Write(folder + "/" + l.name, "half");
  // A link under a leftover's name is not ours to remove, nor what it points at.
  const std::string linkName = "cameras.json.tmp-" + dead + "-zzzzzz";
  ASSERT_EQ(::symlink("other.json.tmp-x", (folder + "/" + linkName).c_str()), 0);

  ASSERT_TRUE(owned::ReplaceWhole(file, "new", owned::Mode::Private).ok());
  EXPECT_EQ(Read(file), "new");
  QStringList expected{"cameras.json", QString::fromStdString(linkName)};
  for (const Leftover& l : leftovers)
    if (!l.swept) expected << QString::fromStdString(l.name);
  expected.sort();
  EXPECT_EQ(Entries(folder), expected);
}

TEST(OwnedFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoCopy) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/registry";
  Write(file, "the old contents");
  // A file size limit fails the write the way a full disk does, without needing one.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const owned::Outcome outcome =
      owned::ReplaceWhole(file, std::string(64 * 1024, 'x'), owned::Mode::Private);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(outcome.fault, owned::Fault::Io);
  EXPECT_NE(outcome.text.find(file + " cannot be written: File too large"), std::string::npos)
      << outcome.text;
  EXPECT_NE(outcome.text.find("it was left as it was"), std::string::npos) << outcome.text;
  EXPECT_EQ(Read(file), "the old contents");
  EXPECT_EQ(Entries(dir.path().toStdString()), QStringList{"registry"});
}

TEST(OwnedFileTest, ModesArePrivateUsualOrKept) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const mode_t mask = ::umask(027);
  struct Case {
    owned::Mode mode;
    int existing;  // -1: no file before
    mode_t expected;
  };
  const Case cases[] = {
      {owned::Mode::Private, 0644, 0600},     {owned::Mode::Private, -1, 0600},
      {owned::Mode::Usual, 0600, 0640},       {owned::Mode::Usual, -1, 0640},
      {owned::Mode::KeepOrUsual, 0604, 0604}, {owned::Mode::KeepOrUsual, -1, 0640},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = folder + "/f" + std::to_string(n++);
    if (c.existing >= 0) {
      Write(file, "old");
      ::chmod(file.c_str(), mode_t(c.existing));
    }
    ASSERT_TRUE(owned::ReplaceWhole(file, "new", c.mode).ok()) << file;
    EXPECT_EQ(ModeOf(file), c.expected) << file;
  }
  ::umask(mask);
}

TEST(OwnedFileTest, FoldersOthersMayChangeAreRefusedUnlessStickyAndTrusted) {
  QTemporaryDir dir;
  struct Case {
    mode_t mode;
    bool ok;
    const char* says;
  };
  const Case cases[] = {
      {0700, true, ""},
      {0755, true, ""},
      {0770, false, "(mode 0770, not sticky)"},
      {0777, false, "(mode 0777, not sticky)"},
      {0733, false, "(mode 0733, not sticky)"},
      {01777, true, ""},  // ours and sticky, as /tmp is root's
  };
  for (const Case& c : cases) {
    const std::string folder = dir.path().toStdString() + "/m" + std::to_string(c.mode);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    owned::Place place;
    const owned::Outcome found = owned::Locate(folder + "/cameras.json", {}, &place);
    EXPECT_EQ(found.ok(), c.ok) << folder << ": " << found.text;
    if (c.ok) continue;
    EXPECT_EQ(found.fault, owned::Fault::UnsafeFolder);
    EXPECT_EQ(found.text.find(folder + "/cameras.json was not used: folder " + folder), 0u)
        << found.text;
    EXPECT_NE(found.text.find(c.says), std::string::npos) << found.text;
    EXPECT_NE(found.text.find("chmod go-w " + folder), std::string::npos) << found.text;
    EXPECT_EQ(Entries(folder), QStringList());
  }
  // A safe name that leads into an unsafe folder is judged by where the bytes live.
  const std::string open = dir.path().toStdString() + "/m511";  // 0777
  Write(open + "/real.json", "{}");
  const std::string named = dir.path().toStdString() + "/m448/cameras.json";  // 0700
  ASSERT_EQ(::symlink((open + "/real.json").c_str(), named.c_str()), 0);
  owned::Place place;
  const owned::Outcome found = owned::Locate(named, {}, &place);
  EXPECT_EQ(found.fault, owned::Fault::UnsafeFolder) << found.text;
  EXPECT_EQ(found.text.find(open + "/real.json was not used: folder " + open), 0u) << found.text;
}

// A FIFO is named and refused without a wait; were the open to block, the FIFO's writer side
// opened here would end it, so a fault shows as a failure, not as a hung suite.
TEST(OwnedFileTest, AFifoIsRefusedAtOnceByEveryReader) {
  QTemporaryDir dir;
  const std::string fifo = dir.path().toStdString() + "/cameras.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] {
    std::string bytes;
    return owned::ReadWhole(fifo, 1 << 20, &bytes);
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO waited for a writer";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  }
  const owned::Outcome outcome = read.get();
  EXPECT_EQ(outcome.fault, owned::Fault::NotRegular);
  EXPECT_EQ(outcome.text, fifo +
                              " is a FIFO (named pipe), not a regular file; it was not opened "
                              "and nothing was changed");
  owned::Place place;
  EXPECT_EQ(owned::Locate(fifo, {}, &place).fault, owned::Fault::NotRegular);
  EXPECT_EQ(owned::RefuseReadOnly(fifo).fault, owned::Fault::NotRegular);
}

TEST(OwnedFileTest, ALockOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  QTemporaryDir dir;
  const std::string lock = dir.path().toStdString() + "/registry.lock";
  Write(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
  owned::Lock held;
  const owned::Outcome taken = held.Take(lock, true, 0);
  EXPECT_EQ(taken.fault, owned::Fault::NotRegular);
  EXPECT_EQ(taken.text.find("lock " + lock + " is not a plain file of this user"), 0u)
      << taken.text;
}

TEST(OwnedFileTest, ALockHeldElsewhereIsBusyAfterTheWaitAndFreeOnceReleased) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/registry.lock";
  auto first = std::make_unique<owned::Lock>();
  ASSERT_TRUE(first->Take(path, true, 0).ok());
  owned::Lock second;
  const owned::Outcome busy = second.Take(path, true, 50);
  EXPECT_EQ(busy.fault, owned::Fault::Busy) << busy.text;
  EXPECT_NE(busy.text.find("after 50 ms"), std::string::npos) << busy.text;
  first.reset();
  EXPECT_TRUE(second.Take(path, true, 0).ok());
  EXPECT_EQ(ModeOf(path), 0600u);
}

}  // namespace
