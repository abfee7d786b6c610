// SPDX-License-Identifier: MIT
#include "agent/AgentMain.h"

#include <signal.h>
#include <systemd/sd-daemon.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "agent/AgentConfig.h"
#include "agent/AgentLog.h"
#include "agent/AgentOptions.h"
#include "agent/AgentService.h"
#include "agent/AgentSetup.h"
#include "res/ProgramVersion.h"

namespace agent {

namespace {

// Deals with the quick exits first (bad arguments, help, version, a configuration check), then
// starts the service and keeps the main thread in a loop that waits for a stop signal and feeds
// the systemd watchdog. LoadSetup lays the options over the configuration file and has the outcome
// checked as a whole. The stop signals have to be blocked before the service starts, and readiness
// is reported only after a successful start.
void SayError(const QString& text) {
  std::fprintf(stderr, "sonvelle-agent: %s\n", text.toUtf8().constData());
}

// The file, then the options over it, checked against the machine.
bool LoadSetup(const AgentOptions& o, AgentSetup* setup) {
  const QString file = o.config.isEmpty() ? DefaultConfigFile() : o.config;
  AgentConfig config;
  ConfigError error;
  if (!ReadAgentConfig(file, &config, &error)) {
    SayError(error.Text());
    return false;
  }
  for (const auto& [key, value] : o.overrides) {
    QString why;
    if (!SetConfigKey(&config, key, value, &why)) {
      SayError(QStringLiteral("--%1: %2").arg(key, why));
      return false;
    }
    // Replaces the file's line number, so a later error about this key does not point at a line
    // the option overruled.
    config.lines[key] = 0;
  }
  if (!CheckAgentSetup(config, setup, &error)) {
    SayError(error.Text());
    return false;
  }
  return true;
}

// Half the watchdog's period, or a second when there is none: how often the loop wakes.
timespec WakeEvery(bool* watchdog) {
  uint64_t usec = 0;
  *watchdog = sd_watchdog_enabled(0, &usec) > 0 && usec > 0;
  // A 5 s watchdog gives 2500000 µs, split below into 2 s and 500000000 ns.
  const uint64_t every = *watchdog ? usec / 2 : 1000000;
  return timespec{static_cast<time_t>(every / 1000000),
                  static_cast<long>((every % 1000000) * 1000)};
}

}  // namespace

int RunAgent(const QStringList& args) {
  AgentOptions o;
  QString why;
  if (!ParseAgentOptions(args, &o, &why)) {
    SayError(why);
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(AgentHelp().toUtf8().constData(), stdout);
    return kExitOk;
  }
  if (o.version) {
    res::PrintProgramVersion(stdout, "sonvelle-agent");
    return kExitOk;
  }
  AgentSetup setup;
  if (!LoadSetup(o, &setup)) return kExitUsage;
  if (o.check) {
    std::printf("%s: good: site %s, %zu rule(s)\n", setup.config.file.toUtf8().constData(),
                setup.config.site.toUtf8().constData(), setup.config.rules.size());
    return kExitOk;
  }

  // The stop signals are taken by this thread alone: every thread started below inherits them
  // blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // Copied out because the next line moves setup away.
  const QString site = setup.config.site;
  AgentService service(std::move(setup));
  std::string failure;
  if (!service.Start(&failure)) {
    Log(LogLevel::Error, QString::fromStdString(failure));
    return kExitFailed;
  }
  Log(LogLevel::Notice, QStringLiteral("serving site %1").arg(site));
  sd_notifyf(0, "READY=1\nSTATUS=Serving site %s", site.toUtf8().constData());
  bool watchdog = false;
  const timespec every = WakeEvery(&watchdog);
  int signal = 0;
  while (signal <= 0) {
    if (watchdog) sd_notify(0, "WATCHDOG=1");
    // Running out of time gives -1 with EAGAIN, which only brings the loop round for the next
    // watchdog message; a signal number ends it.
    signal = sigtimedwait(&stops, nullptr, &every);
    if (signal < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  sd_notify(0, "STOPPING=1");
  Log(LogLevel::Notice, QStringLiteral("stopping on %1")
                            .arg(QString::fromUtf8(signal > 0 ? strsignal(signal) : "an error")));
  // Reached after a signal and after a failed wait alike, so the service is stopped before the
  // process exits.
  service.Stop();
  return kExitOk;
}

}  // namespace agent
