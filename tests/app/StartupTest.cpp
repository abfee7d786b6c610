// SPDX-License-Identifier: MIT
// The desktop program's start: its command line and its need of a display, checked on the
// real binary (exit status and text) and on the decisions main() makes before any window.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <optional>
#include <string>

#include "app/DisplayNeed.h"

namespace {

// The macro has to expand to a string literal, because it is joined to "/sonvelle" at compile
// time.
const QString kProgram = QStringLiteral(SONVELLE_TEST_BIN_DIR "/sonvelle");

// This process's environment without anything that says where windows go.
QProcessEnvironment BareEnvironment(const QStringList& changes) {
  // The rest of the environment is kept, since the program may need it to start. The four names
  // are removed before the changes are applied, so a case can put one of them back with its own
  // value.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    env.remove(QString::fromLatin1(name));
  // Splits at the first equals sign only: "DISPLAY=:0" gives the name DISPLAY and the value ":0",
  // and a value may itself contain further equals signs.
  for (const QString& change : changes)
    env.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
  return env;
}

// The defaults stand for a program that never started: status -1 and no text.
struct ProgramRun {
  int status = -1;  // -1: killed by a signal (an abort among them) or still running after 30 s
  QByteArray out, err;
};

// Runs the program to its end and collects what it wrote. Status stays -1 unless the program exits
// by itself, so no expected status of 0, 1 or 2 can be met by a crash or a hang.
ProgramRun RunToEnd(const QStringList& args, const QStringList& env) {
  QProcess program;
  program.setProcessEnvironment(BareEnvironment(env));
  program.start(kProgram, args);
  ProgramRun run;
  if (!program.waitForStarted(10000)) return run;
  if (!program.waitForFinished(30000)) {
    // After the kill, the second wait lets QProcess notice the end, so the output written until
    // then can still be read. The exit then counts as a crash, which leaves status at -1.
    program.kill();
    program.waitForFinished(5000);
  }
  run.out = program.readAllStandardOutput();
  run.err = program.readAllStandardError();
  if (program.exitStatus() == QProcess::NormalExit) run.status = program.exitCode();
  return run;
}

// An X display number that nothing serves: no socket file and no abstract socket.
QString DeadDisplay() {
  // Linux lists the bound Unix sockets here, including abstract ones that have no file on disk, so
  // the file check alone would miss a server. If the list cannot be read, only the file check
  // remains.
  QFile unixSockets(QStringLiteral("/proc/net/unix"));
  const QByteArray listed =
      unixSockets.open(QIODevice::ReadOnly) ? unixSockets.readAll() : QByteArray();
  for (int number = 731; number < 1000; ++number) {
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    // The newline makes the match end with the number: "X731" must not be taken as served because
    // "X7310" is listed.
    if (!QFile::exists(QString::fromLatin1(path)) && !listed.contains(path + '\n'))
      return QStringLiteral(":%1").arg(number);
  }
  // Empty when every number tried is in use; the caller checks for this before using the result.
  return {};
}

// --- the command line: a table of argv -> status and text, run without a display ---------

struct CommandLineCase {
  // Also becomes the test's name, with every character other than a letter or digit turned into an
  // underscore, so two rows must still differ after that change.
  const char* what;
  QStringList args;
  // NAME=value entries laid over the bare environment; an empty list means that no display and no
  // platform are named.
  QStringList env;
  int status;
  const char* out;  // must be in stdout; "" : stdout must be empty
  const char* err;  // must be in stderr; "" : stderr must be empty
};

// Status 0 answers --help and --version, 1 means that no window can open, and 2 is a usage error.
// The rows with status 2 have no display either, which shows that the arguments are judged first:
// "--verison" ends with 2, while no arguments at all end with 1.
const CommandLineCase kCommandLineCases[] = {
    {"a misspelt option",
     {"--verison"},
     {},
     2,
     "",
     "sonvelle: unknown option '--verison'\nusage: sonvelle "},
    {"an option of neither", {"-x"}, {}, 2, "", "sonvelle: unknown option '-x'\n"},
    {"a lone double dash", {"--"}, {}, 2, "", "sonvelle: unknown option '--'\n"},
    {"a stray word", {"song.mp3"}, {}, 2, "", "sonvelle: unexpected argument 'song.mp3'\n"},
    {"a toolkit option without its value",
     {"-style", "fusion", "-platform"},
     {},
     2,
     "",
     "sonvelle: option '-platform' needs a value\n"},
    {"a value the toolkit takes only apart",
     {"-platform=offscreen"},
     {},
     2,
     "",
     "sonvelle: unknown option '-platform=offscreen'\n"},
    {"a toolkit value that looks like an option is a value",
     {"-qwindowtitle", "--verison", "--nope"},
     {},
     2,
     "",
     "unknown option '--nope'"},
    {"the unknown one is named, not the toolkit's before it",
     {"-reverse", "--colour"},
     {},
     2,
     "",
     "unknown option '--colour'"},
    {"--help wins over a usage error",
     {"--verison", "--help"},
     {},
     0,
     "usage: sonvelle [--version] [--help]",
     ""},
    {"--version without a display",
     {"--version"},
     {},
     0,
     "sonvelle " SONVELLE_TEST_VERSION "\n",
     ""},
    {"no display at all",
     {},
     {},
     1,
     "",
     "sonvelle: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
    {"the toolkit's options pass, then the display is missing",
     {"-reverse",
      "-style",
      "fusion",
      "-style=fusion",
      "--stylesheet",
      "none.qss",
      "-geometry",
      "300x200+0+0",
      "-qwindowgeometry",
      "300x200",
      "-session",
      "abc",
      "-session=abc",
      "--platformtheme",
      "none",
      "-qwindowtitle",
      "T",
      "-name",
      "n",
      "-widgetcount",
      "-nograb"},
     {},
     1,
     "",
     "sonvelle: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
    {"an X11 platform without DISPLAY",
     {},
     {"QT_QPA_PLATFORM=xcb"},
     1,
     "",
     "cannot open a window: the platform 'xcb' needs DISPLAY, which is not set\n"},
    {"-platform xcb overrides an offscreen environment",
     {"-platform", "xcb"},
     {"QT_QPA_PLATFORM=offscreen"},
     1,
     "",
     "the platform 'xcb' needs DISPLAY"},
};

// Makes each table row a test of its own, so one failing command line does not hide the others.
class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, GivesItsStatusAndText) {
  const CommandLineCase& c = GetParam();
  const ProgramRun run = RunToEnd(c.args, c.env);
  EXPECT_EQ(run.status, c.status) << "stderr: " << run.err.constData();
  // The table holds fragments, hence contains; an empty entry is the stricter demand that the
  // stream stays silent.
  if (*c.out)
    EXPECT_TRUE(run.out.contains(c.out)) << "stdout: " << run.out.constData();
  else
    EXPECT_TRUE(run.out.isEmpty()) << "stdout: " << run.out.constData();
  if (*c.err)
    EXPECT_TRUE(run.err.contains(c.err)) << "stderr: " << run.err.constData();
  else
    EXPECT_TRUE(run.err.isEmpty()) << "stderr: " << run.err.constData();
  // Every refusal for want of a display must also point to the command line program. The line
  // break is part of the text compared, so wrapping the message differently fails here.
  if (c.status == 1) {
    EXPECT_TRUE(run.err.contains("sonvelle-cli does\nthe same camera work")) << run.err.constData();
  }
  // The leading newline requires the usage text to start on a line of its own, after the line that
  // names the bad argument.
  if (c.status == 2) {
    EXPECT_TRUE(run.err.contains("\nusage: sonvelle [--version] [--help]")) << run.err.constData();
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, CommandLine, ::testing::ValuesIn(kCommandLineCases),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "--help wins" becomes "__help_wins". The cast is there because
                           // isalnum is undefined for negative char values.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// --- a display that is named but does not answer --------------------------------------------

TEST(Startup, DisplayThatDoesNotAnswerEndsWithStatusOneAndOurReason) {
  const QString dead = DeadDisplay();
  ASSERT_FALSE(dead.isEmpty()) << "every display number from 731 to 999 is served";
  // The first environment leaves the choice of platform to the program, the second forces xcb;
  // both must end the same way.
  for (const QStringList& env :
       {QStringList{"DISPLAY=" + dead}, QStringList{"DISPLAY=" + dead, "QT_QPA_PLATFORM=xcb"}}) {
    const ProgramRun run = RunToEnd({}, env);
    EXPECT_EQ(run.status, 1) << env.join(u' ').toStdString() << "\nstderr: " << run.err.constData();
    EXPECT_TRUE(run.err.startsWith("sonvelle: cannot open a window: ")) << run.err.constData();
    // The display is looked for as it was given, for example ":731", so the user can see which
    // setting is wrong.
    EXPECT_TRUE(run.err.contains(dead.toLatin1()))
        << "the reason names the display: " << run.err.constData();
    EXPECT_TRUE(run.err.contains("sonvelle-cli")) << run.err.constData();
    // None of the toolkit's own abort text, nor its hint to reinstall.
    EXPECT_FALSE(run.err.contains("failed to start")) << run.err.constData();
    // The first letter is left off so that both "Reinstall" and "reinstall" are caught.
    EXPECT_FALSE(run.err.contains("einstall")) << run.err.constData();
  }
}

// --- where a window can open, the program starts: its search sends a probe -------------------

// Listens on a loopback UDP port, which is given to the program as its search port.
class ProbeListener {
 public:
  // Port 0 in the zeroed address lets the kernel pick a free port, and getsockname reads back
  // which one it was. If any step fails, m_port stays 0, which callers take as failure. Once
  // bound, the socket queues datagrams, so a probe that arrives before anyone waits is not lost.
  ProbeListener() : m_socket(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~ProbeListener() {
    if (m_socket >= 0) ::close(m_socket);
  }
  int Port() const { return m_port; }
  bool WaitForProbe(int ms) const {
    pollfd fd{m_socket, POLLIN, 0};
    // Poll gives 1 when a datagram is ready, 0 on timeout and -1 on error, so only a real arrival
    // counts. The datagram is not read, so a later call would report it again.
    return ::poll(&fd, 1, ms) == 1;
  }

 private:
  int m_socket;
  int m_port = 0;
};

// Starts the program; true when it searched (its window is up) before it ended or 30 s passed.
bool StartsAndSearches(const QStringList& args, QStringList env, QByteArray* err) {
  // Has to exist before the program starts, because its port goes into the program's environment,
  // and it must outlive the wait below.
  ProbeListener listener;
  if (listener.Port() == 0) return false;
  // Confines the search to this machine and to the listener's port. The list was passed by value,
  // so the caller's copy stays as it was.
  env << "SONVELLE_DISCOVERY_ADDRS=127.0.0.1"
      << QStringLiteral("SONVELLE_DISCOVERY_PORT=%1").arg(listener.Port());
  QProcess program;
  program.setProcessEnvironment(BareEnvironment(env));
  program.start(kProgram, args);
  bool searched = false;
  if (program.waitForStarted(10000)) {
    // Waits in slices of 200 ms, at most 150 of them, which makes the 30 s.
    for (int waited = 0; waited < 30000 && !searched && program.state() == QProcess::Running;
         waited += 200)
      searched = listener.WaitForProbe(200);
  }
  // A program whose window is open does not end by itself, so it is killed on success too. Its
  // error text is collected afterwards, for the caller's failure message.
  program.kill();
  program.waitForFinished(5000);
  *err = program.readAllStandardError();
  return searched;
}

TEST(Startup, OffscreenPlatformStillOpensTheWindow) {
  // The platform comes by environment or by option, with one dash or two, alone or among other
  // toolkit options. In the last row no DISPLAY is set, so xcb cannot open and the window depends
  // on the second entry, offscreen.
  const struct {
    QStringList args, env;
  } cases[] = {
      {{}, {"QT_QPA_PLATFORM=offscreen"}},
      {{"-platform", "offscreen"}, {}},
      {{"--platform", "offscreen", "-reverse", "-style=fusion"}, {}},
      {{}, {"QT_QPA_PLATFORM=xcb;offscreen"}},  // the toolkit falls back along the list
  };
  for (const auto& c : cases) {
    QByteArray err;
    EXPECT_TRUE(StartsAndSearches(c.args, c.env, &err))
        << (c.args + c.env).join(u' ').toStdString() << "\nstderr: " << err.constData();
  }
}

TEST(Startup, LiveXServerOpensTheWindow) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is missing (package xvfb; scripts/setup installs it)";
  QProcess server;
  // With -displayfd 1 the server chooses a free display number itself and writes it, followed by a
  // newline, to its standard output. This avoids clashing with a display already in use.
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  ASSERT_TRUE(server.waitForStarted(10000));
  QByteArray number;
  // The number may arrive in pieces, so reading goes on until the newline: stopping at "1" when
  // "12" is on its way would name the wrong display.
  for (int waited = 0; waited < 20000 && !number.endsWith('\n'); waited += 100) {
    server.waitForReadyRead(100);
    number += server.readAllStandardOutput();
  }
  ASSERT_TRUE(number.endsWith('\n')) << "Xvfb named no display";
  // Output of "99" and a newline becomes ":99".
  const QString display = ":" + QString::fromLatin1(number.trimmed());
  QByteArray err;
  EXPECT_TRUE(StartsAndSearches({}, {"DISPLAY=" + display}, &err)) << err.constData();
  // Here DISPLAY is unset and only the toolkit's option names the server, so the early display
  // check has to take that option into account.
  EXPECT_TRUE(StartsAndSearches({"-display", display}, {}, &err)) << err.constData();
  // Asks the server to end rather than killing it, so that it can remove its socket and lock file.
  server.terminate();
  server.waitForFinished(5000);
}

// --- the decision before the toolkit starts ---------------------------------------------------

struct DisplayCase {
  const char* what;
  // In the rows below, the first value is the platform asked for by option and the second tells
  // whether -display was given.
  ToolkitRequest request;
  // The rows fill this in the order platform, DISPLAY, WAYLAND_DISPLAY; an empty string stands for
  // a variable that is not set.
  DisplayEnvironment env;
  bool refused;
};

// A platform list is split at semicolons, and what follows a colon is options: "xcb:nograb;xcb" is
// xcb twice and is refused without DISPLAY, whereas "xcb;offscreen" passes because one entry needs
// no display. A Wayland display does not help a request for xcb.
const DisplayCase kDisplayCases[] = {
    {"nothing set", {}, {}, true},
    {"X11 display", {}, {"", ":0", ""}, false},
    {"Wayland display", {}, {"", "", "wayland-0"}, false},
    {"-display on the command line", {"", true}, {}, false},
    {"offscreen by environment", {}, {"offscreen", "", ""}, false},
    {"offscreen with options", {}, {"offscreen:fontconfig", "", ""}, false},
    {"minimal by option", {"minimal", false}, {}, false},
    {"xcb without DISPLAY", {}, {"xcb", "", "wayland-0"}, true},
    {"xcb with -display", {"xcb", true}, {}, false},
    {"option overrides the environment", {"xcb", false}, {"offscreen", "", ""}, true},
    {"a list with a platform that needs no display", {}, {"xcb;offscreen", "", ""}, false},
    {"a list of xcb alone", {}, {"xcb:nograb;xcb", "", ""}, true},
    {"wayland is left to the toolkit", {"wayland", false}, {}, false},
};

// Calls the decision directly with made-up values, so no process starts and the environment of the
// test run plays no part. A returned text is the reason for refusing; no value means that the
// toolkit may try.
TEST(Startup, MissingDisplayDecidesBeforeTheToolkit) {
  for (const DisplayCase& c : kDisplayCases) {
    const std::optional<std::string> missing = MissingDisplay(c.request, c.env);
    EXPECT_EQ(missing.has_value(), c.refused) << c.what << ": " << missing.value_or("(may open)");
  }
}

}  // namespace
