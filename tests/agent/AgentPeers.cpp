// SPDX-License-Identifier: MIT
#include "tests/agent/AgentPeers.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>

#include "tests/support/CamSimProcess.h"
#include "tests/support/PortHold.h"

namespace agenttest {

namespace {

// Runs mosquitto, its command-line clients and the agent as child processes, and turns what they
// print into values a test can compare. Progress comes from blocking waits with time limits, so
// callers need no event loop. A Broker has to be up before the clients are pointed at its port,
// and a Subscriber's Start has to return before a message is published that Next should see. The
// agent gets an environment built here, which keeps its files under the test's own folder when one
// is given.
QString Loopback() { return QStringLiteral("127.0.0.1"); }

QStringList ClientArgs(uint16_t port) {
  return {QStringLiteral("-h"), Loopback(), QStringLiteral("-p"), QString::number(port)};
}

// A bare TCP connect of up to 300 ms; no MQTT is spoken, so true means that something listens on
// the port, not that it would take a login.
bool Accepts(uint16_t port) {
  QTcpSocket socket;
  socket.connectToHost(Loopback(), port);
  return socket.waitForConnected(300);
}

}  // namespace

QString AgentBin() { return QString::fromStdString(sonvelle::test::BinPath("sonvelle-agent")); }

Broker::Broker(uint16_t port, const QString& passwordFile, const QString& listenerLines)
    : m_passwordFile(passwordFile), m_listenerLines(listenerLines), m_port(port) {
  // A port that was free a moment ago, tried again when a test beside took it first.
  for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
    // With port 0 a new number is picked on each attempt, while a port given by the caller is
    // tried again unchanged. The hold is destroyed at the end of this block, before Launch has
    // mosquitto bind that number.
    if (port == 0) {
      sonvelle::test::TcpPortHold hold;
      m_port = hold.Port();
    }
    m_started = Launch();
  }
}

Broker::~Broker() { Stop(); }

bool Broker::Launch() {
  // m_listenerLines has to come straight after the listener line, because mosquitto applies such
  // options to the listener named last. Without persistence a restarted broker has lost its
  // retained messages, which tests of reconnecting depend on.
  QString conf = QStringLiteral("listener %1 127.0.0.1\n").arg(m_port) + m_listenerLines +
                 QStringLiteral("\npersistence false\n");
  // Started by root, mosquitto would become another user, who cannot read this test's folder.
  if (const passwd* me = getpwuid(getuid()))
    conf += QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(me->pw_name));
  conf += m_passwordFile.isEmpty()
              ? QStringLiteral("allow_anonymous true\n")
              : QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(m_passwordFile);
  const QString file = m_dir.filePath(QStringLiteral("mosquitto.conf"));
  if (!WriteFile(file, conf.toUtf8())) {
    m_error = QStringLiteral("cannot write the broker's configuration");
    return false;
  }
  // Both output streams go into one, so the readAll in the error text below also carries what
  // mosquitto wrote to standard error.
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), file});
  if (!m_process.waitForStarted(5000)) {
    m_error = QStringLiteral("mosquitto did not start: ") + m_process.errorString();
    return false;
  }
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    if (m_process.state() != QProcess::Running) {
      m_error = QStringLiteral("mosquitto ended: ") + QString::fromUtf8(m_process.readAll());
      return false;
    }
    // A started process may not have bound its port yet, so the first accepted connection is what
    // counts as a running broker.
    if (Accepts(m_port)) return true;
    QThread::msleep(50);
  }
  m_error = QStringLiteral("mosquitto did not listen in time");
  return false;
}

void Broker::Stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  // SIGTERM gets five seconds to work, then SIGKILL follows. If the process ended in time, the
  // second wait returns at once.
  if (!m_process.waitForFinished(5000)) m_process.kill();
  m_process.waitForFinished(2000);
  m_started = false;
}

// Makes a single attempt on m_port, without the constructor's retries, and writes the
// configuration again from the stored members.
bool Broker::Restart() {
  Stop();
  m_started = Launch();
  return m_started;
}

// Lets mosquitto_sub end itself after one retained message (-C 1) or after -W seconds. That option
// takes whole seconds, so 3000 becomes 3 and 500 is raised from 0 to 1. The three extra seconds
// below let the client's own time-out come first. Trimming removes the newline it prints, and with
// it any white space at the payload's ends.
QByteArray RetainedOf(uint16_t port, const QString& topic, int timeoutMs) {
  QProcess sub;
  sub.start(QStringLiteral("mosquitto_sub"),
            ClientArgs(port) + QStringList{QStringLiteral("-t"), topic, QStringLiteral("-C"),
                                           QStringLiteral("1"), QStringLiteral("--retained-only"),
                                           QStringLiteral("-W"),
                                           QString::number(std::max(1, timeoutMs / 1000))});
  if (!sub.waitForFinished(timeoutMs + 3000)) {
    sub.kill();
    sub.waitForFinished();
    return {};
  }
  return sub.readAllStandardOutput().trimmed();
}

// Asks with a new mosquitto_sub in each round, as one client exits after its first message. The
// clock is read between rounds, so the call can outlast timeoutMs by a round, and with 0 it does
// not look at all.
bool WaitForRetained(uint16_t port, const QString& topic, const QByteArray& wanted, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (RetainedOf(port, topic, 1000) == wanted) return true;
    QThread::msleep(100);
  }
  return false;
}

// With -l mosquitto_pub sends each line of its input as a message, so a payload must not contain a
// newline: "a\nb" would arrive as two messages.
bool Publish(uint16_t port, const QString& topic, const QList<QByteArray>& payloads) {
  QProcess pub;
  pub.start(QStringLiteral("mosquitto_pub"),
            ClientArgs(port) + QStringList{QStringLiteral("-t"), topic, QStringLiteral("-q"),
                                           QStringLiteral("1"), QStringLiteral("-l")});
  if (!pub.waitForStarted(5000)) return false;
  for (const QByteArray& p : payloads) pub.write(p + '\n');
  // The end of input is what makes mosquitto_pub finish; with the channel left open the wait below
  // would run into its time-out.
  pub.closeWriteChannel();
  return pub.waitForFinished(15000) && pub.exitCode() == 0;
}

Subscriber::Subscriber(uint16_t port, const QString& topic) : m_port(port), m_topic(topic) {}

Subscriber::~Subscriber() {
  m_process.kill();
  m_process.waitForFinished(2000);
}

// Subscribed once a message to a probe topic of its own comes back through it (mosquitto_sub
// buffers its debug lines on a pipe, so they cannot tell).
bool Subscriber::Start() {
  static int probes = 0;
  // The process id and the counter keep probes apart between test processes running side by side
  // and between subscribers within one.
  const QString probe = QStringLiteral("agenttest/probe/%1/%2").arg(getpid()).arg(++probes);
  m_process.start(QStringLiteral("mosquitto_sub"),
                  ClientArgs(m_port) +
                      QStringList{QStringLiteral("-t"), m_topic, QStringLiteral("-t"), probe,
                                  QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-v")});
  if (!m_process.waitForStarted(5000)) return false;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    // Sent again in each round, because a probe published before the subscription exists is not
    // delivered later.
    Publish(m_port, probe, {"probe"});
    m_process.waitForReadyRead(300);
    m_buffer += m_process.readAllStandardOutput();
    const qsizetype at = m_buffer.indexOf((probe + QStringLiteral(" probe\n")).toUtf8());
    if (at >= 0) {
      // Skips the probe's topic and the 7 bytes of " probe\n" (1 + 5 + 1). Messages printed before
      // the probe are dropped with it; further probes still on their way are passed over by Next.
      m_buffer = m_buffer.mid(at + probe.size() + 7);
      return true;
    }
  }
  return false;
}

// Takes whole lines from m_buffer and keeps an unfinished one for the next read. With -v a line
// reads "topic payload", so the prefix both filters and is cut off. m_topic must therefore be a
// plain topic: a wildcard would not match the topic that is printed. Buffered lines are looked at
// before the clock, so even a timeoutMs of 0 returns a message already read.
QByteArray Subscriber::Next(int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  const QByteArray prefix = m_topic.toUtf8() + ' ';
  for (;;) {
    qsizetype end = -1;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
      const QByteArray line = m_buffer.left(end);
      m_buffer = m_buffer.mid(end + 1);
      if (line.startsWith(prefix)) return line.mid(prefix.size());
    }
    if (timer.elapsed() >= timeoutMs) return {};
    m_process.waitForReadyRead(200);
    m_buffer += m_process.readAllStandardOutput();
  }
}

bool WriteFile(const QString& file, const QByteArray& text, int mode) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(text) == text.size();
  f.close();
  // An explicit chmod gives exactly this mode, whatever the umask or the mode of a file that was
  // there before.
  return ok && chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(mode)) == 0;
}

bool WriteInventory(const QString& file, const QStringList& entries) {
  QJsonArray cameras;
  for (const QString& entry : entries) {
    const QStringList f = entry.split(u' ');
    QString mac = f.value(1);
    if (mac.size() == 12) {  // the simulator's form: twelve hex digits
      // Goes from the back so that an inserted colon does not shift the places still to come:
      // 02abcd000001 becomes 02abcd0000:01, then 02abcd00:00:01, and at last 02:ab:cd:00:00:01.
      for (int i = 10; i > 0; i -= 2) mac.insert(i, u':');
    }
    QJsonObject c{{QStringLiteral("name"), f.value(0)},
                  {QStringLiteral("mac"), mac},
                  {QStringLiteral("host"), f.value(2)},
                  {QStringLiteral("port"), f.value(3).toInt()}};
    // The group field may be left out; the camera then has no "groups" key at all.
    if (f.size() > 4)
      c.insert(QStringLiteral("groups"), QJsonArray::fromStringList(f[4].split(u',')));
    cameras.append(c);
  }
  const QJsonObject doc{{QStringLiteral("version"), 1}, {QStringLiteral("cameras"), cameras}};
  return WriteFile(file, QJsonDocument(doc).toJson());
}

namespace {

QProcessEnvironment AgentEnvironment(const QString& home, const QStringList& env) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // Removed so that values from the shell or service running the tests do not reach the agent; a
  // test that wants one passes it in env.
  for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID", "SONVELLE_BROKER_USER",
                           "SONVELLE_BROKER_PASSWORD", "SONVELLE_INVENTORY_FILE"})
    e.remove(QLatin1String(name));
  if (!home.isEmpty()) {
    e.insert(QStringLiteral("HOME"), home);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    e.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    e.insert(QStringLiteral("SONVELLE_REGISTRY_FILE"), home + QStringLiteral("/registry"));
  }
  e.insert(QStringLiteral("SONVELLE_DISCOVERY_ADDRS"), Loopback());
  // Applied last, so a test can override what is set above. The split is at the first "=", so
  // A=b=c sets A to "b=c".
  for (const QString& kv : env) e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
  return e;
}

}  // namespace

// Returns once the process runs, which is before the agent has reached its broker; callers wait
// for its retained status.
AgentProcess::AgentProcess(const AgentFiles& files, const QStringList& args,
                           const QStringList& env) {
  m_process.setProcessEnvironment(AgentEnvironment(files.dir, env));
  // waitForReadyRead watches the current read channel, so without this line Stderr would wait for
  // standard output.
  m_process.setReadChannel(QProcess::StandardError);
  m_process.start(AgentBin(), QStringList{QStringLiteral("--config"), files.config} + args);
  m_started = m_process.waitForStarted(5000);
}

AgentProcess::~AgentProcess() {
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

void AgentProcess::Signal(int signal) {
  // processId is 0 when nothing runs, and kill with 0 would signal the test's own process group.
  if (m_process.state() == QProcess::Running)
    kill(static_cast<pid_t>(m_process.processId()), signal);
}

// Call it once for a process: waitForFinished also returns false when the end has already been
// noticed, which would give -1.
int AgentProcess::Wait(int timeoutMs) {
  if (!m_process.waitForFinished(timeoutMs)) return -1;
  if (m_process.exitStatus() != QProcess::NormalExit) return -1;
  return m_process.exitCode();
}

QByteArray AgentProcess::Stderr() {
  // Without an event loop the pipe is read only while waiting on it.
  if (m_process.state() == QProcess::Running) m_process.waitForReadyRead(50);
  // Collected over the whole run, so a caller can search or count in everything logged so far.
  m_stderr += m_process.readAllStandardError();
  return m_stderr;
}

// Passes args as they are, without adding --config, and gives the run a new home that is deleted
// afterwards. On a time-out err is left untouched.
int RunAgentOnce(const QStringList& args, QByteArray* err, const QStringList& env) {
  QProcess p;
  QTemporaryDir home;
  p.setProcessEnvironment(AgentEnvironment(home.path(), env));
  p.start(AgentBin(), args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  *err = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace agenttest
