// SPDX-License-Identifier: MIT
// sonvelle-agent --check as a process: a bad line or a file the machine does not back stops it
// with the file, the line and the reason, exit 2; and a bad configuration never reaches a camera.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/agent/AgentPeers.h"
#include "tests/support/CamSimProcess.h"

namespace {

using namespace agenttest;

// Runs the agent once per configuration and compares its exit code and error text with what the
// user should see. The table test writes each CheckCase to agent.conf and expects exit 2 and a
// message that starts with the file and, where there is one, the line; good files must give 0. The
// last test runs the agent without --check against a simulated camera and reads the simulator's
// request counts afterwards, to show that nothing was sent before the bad line was found.
struct CheckCase {
  const char* name;
  QByteArray config;  // @DIR@ stands for the test's folder
  int line;           // 0: no line
  const char* reason;
};

// The files written first are what the cases refer to; each case then breaks a single thing, so
// its reason can only come from that.
TEST(AgentCheck, BadConfigurationsNameFileLineAndReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString inventory = dir.filePath(QStringLiteral("cameras.json"));
  // The last word of the first camera is its group, entrance; Front has none. The good
  // configuration below uses both ways of naming a camera.
  ASSERT_TRUE(WriteInventory(inventory,
                             {QStringLiteral("back-door 02:00:00:00:00:01 127.0.0.1 8080 entrance"),
                              QStringLiteral("Front 02:00:00:00:00:02 127.0.0.1 8081")}));
  // Mode 0644 is the fault here, while the content is well formed.
  ASSERT_TRUE(
      WriteFile(dir.filePath(QStringLiteral("open-credentials")), "user:secret-pw\n", 0644));
  // The reverse: the mode is right, so the check gets as far as the content, which lacks the colon
  // and password.
  ASSERT_TRUE(
      WriteFile(dir.filePath(QStringLiteral("credentials")), "user-without-password\n", 0600));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sounds")));
  const QByteArray head = "site = shop-12\ninventory = cameras.json\n";
  const CheckCase cases[] = {
      {"missing site", "broker = 127.0.0.1\n", 0, "no site is named (site = NAME)"},
      {"bad key", head + "colour = red\n", 3, "unknown key 'colour'"},
      {"bad interval", head + "check-interval = soon\n", 3, "expected whole seconds"},
      {"unknown camera", head + "[rule a]\ntopic = t\naction = stop\ncameras = back-door, Side\n",
       6, "rule 'a': no camera named 'Side'"},
      {"unknown group", head + "[rule a]\ntopic = t\naction = stop\ncameras = group:lobby\n", 6,
       "no camera in group 'lobby'"},
      {"open credentials", head + "broker-credentials = open-credentials\n", 3,
       "make it mode 0600"},
      {"bad credentials", head + "broker-credentials = credentials\n", 3, "one line USER:PASSWORD"},
      {"missing credentials", head + "broker-credentials = none\n", 3, "cannot be opened"},
      {"missing CA", head + "broker-ca = /nonexistent/ca.pem\n", 3, "is not a readable file"},
      {"missing sounds", head + "sounds = nowhere\n", 3, "is not a folder"},
      {"missing sound",
       head + "sounds = sounds\n[rule a]\ntopic = t\naction = sound bell.flac\ncameras = Front\n",
       4, "no sound 'bell.flac' in the sounds folder"},
      {"damaged inventory", "site = x\ninventory = open-credentials\n", 2, "the inventory"},
  };
  for (const CheckCase& c : cases) {
    const QString file = dir.filePath(QStringLiteral("agent.conf"));
    ASSERT_TRUE(WriteFile(file, c.config));
    QByteArray err;
    EXPECT_EQ(RunAgentOnce({QStringLiteral("--check"), file}, &err), 2)
        << c.name << ": " << err.toStdString();
    const QString where =
        c.line ? QStringLiteral("%1:%2: ").arg(file).arg(c.line) : file + QStringLiteral(": ");
    // The message must come first in the output, not merely somewhere in it.
    EXPECT_TRUE(err.startsWith(("sonvelle-agent: " + where).toUtf8()))
        << c.name << ": " << err.toStdString();
    EXPECT_TRUE(err.contains(c.reason)) << c.name << ": " << err.toStdString();
    // Matters where open-credentials is read or named, as credentials or as a damaged inventory:
    // the message must not quote its text.
    EXPECT_FALSE(err.contains("secret-pw")) << c.name;
  }
  // The good one, with options over it: exit 0.
  const QString file = dir.filePath(QStringLiteral("good.conf"));
  // Names one camera through its group and the other directly. No broker is given, and the check
  // passes without one.
  ASSERT_TRUE(WriteFile(file, head + "[rule a]\ntopic = nvr/#\nmatch.type = new\naction = play "
                                     "2\ncameras = group:entrance, Front\n"));
  QByteArray err;
  EXPECT_EQ(RunAgentOnce({QStringLiteral("--check"), file}, &err), 0) << err.toStdString();
  // An option's value is checked like a line in the file, but the message names the option. Zero
  // seconds is refused, and the agent stops although --check is not given.
  EXPECT_EQ(RunAgentOnce({QStringLiteral("--config"), file, QStringLiteral("--check-interval"),
                          QStringLiteral("0")},
                         &err),
            2);
  EXPECT_TRUE(err.contains("--check-interval: expected whole seconds")) << err.toStdString();
  EXPECT_EQ(
      RunAgentOnce({QStringLiteral("--check"), dir.filePath(QStringLiteral("absent.conf"))}, &err),
      2);
  EXPECT_TRUE(err.contains("absent.conf: no such file")) << err.toStdString();
  // The command line takes no password: the option is an error even before any file is named.
  EXPECT_EQ(RunAgentOnce({QStringLiteral("--password"), QStringLiteral("x")}, &err), 2);
}

// The option puts this test's inventory in place of the one the example names, so the result does
// not depend on what is installed on the machine.
TEST(AgentCheck, TheShippedExampleIsGood) {
  QTemporaryDir dir;
  const QString inventory = dir.filePath(QStringLiteral("cameras.json"));
  ASSERT_TRUE(WriteInventory(
      inventory, {QStringLiteral("back-door 02:00:00:00:00:01 127.0.0.1 8080 entrance")}));
  QByteArray err;
  EXPECT_EQ(RunAgentOnce(
                {QStringLiteral("--check"),
                 QStringLiteral(SONVELLE_TEST_SOURCE_DIR "/packaging/systemd/agent.conf.example"),
                 QStringLiteral("--inventory"), inventory},
                &err),
            0)
      << err.toStdString();
}

// The inventory points at the simulator by its own MAC, host and port, so a request sent too early
// would reach it and be counted.
TEST(AgentCheck, ABadLineStopsTheAgentBeforeAnyCamera) {
  sonvelle::test::CamSimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QTemporaryDir dir;
  const QString mac = QString::fromStdString(sim.Camera().mac);
  ASSERT_TRUE(WriteInventory(dir.filePath(QStringLiteral("cameras.json")),
                             {QStringLiteral("back %1 %2 %3")
                                  .arg(mac, QString::fromStdString(sim.Host()))
                                  .arg(sim.Port())}));
  const QString file = dir.filePath(QStringLiteral("agent.conf"));
  // A good rule that would play at once on the retained event, then a bad line.
  ASSERT_TRUE(WriteFile(file,
                        "site = s\ninventory = cameras.json\nbroker = 127.0.0.1:1\n"
                        "[rule a]\ntopic = t\naction = play 1\ncameras = back\nsnooze = 5\n"));
  QByteArray err;
  EXPECT_EQ(RunAgentOnce({QStringLiteral("--config"), file}, &err), 2);
  EXPECT_TRUE(err.contains((file + QStringLiteral(":8: unknown key 'snooze' in a rule")).toUtf8()))
      << err.toStdString();
  // The agent has already exited, so the counts are final. The simulator counts by kind of
  // request, and each count must be 0.
  const QJsonObject requests = sim.Status().value(QLatin1String("requests")).toObject();
  for (auto it = requests.begin(); it != requests.end(); ++it)
    EXPECT_EQ(it.value().toInt(), 0) << it.key().toStdString();
}

}  // namespace
