// SPDX-License-Identifier: MIT
// sonvelle-cli sites: the head office's view of every shop from its broker's retained messages,
// each agent's status and each camera's state, without any other software.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/Messages.h"
#include "cli/reports/SitesView.h"
#include "cli/running/SitesCollect.h"
#include "fleet/CameraAddress.h"
#include "fleet/ShownText.h"
#include "inventory/CameraFields.h"
#include "platform/credentials_file.h"

extern const CommandDescriptor kSitesCommand;

namespace {

constexpr OptionId kBrokerOption = OwnOptionId(1);
constexpr OptionId kCredentialsOption = OwnOptionId(2);
constexpr OptionId kCaOption = OwnOptionId(3);
constexpr OptionId kWaitOption = OwnOptionId(4);
constexpr double kDefaultWaitSeconds = 2;
constexpr double kMaxWaitSeconds = 60;
constexpr uint16_t kDefaultMqttPort = 1883;

void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "Lists every site and camera that the agents keep on the broker (a shop's own, or\n"
      "the head office's that the shops' brokers are bridged to): the agent's status of\n"
      "each site and each camera's state, cause and since when. It reads the retained\n"
      "messages for a short while and ends; nothing is sent to any camera.\n\n"
      "The broker's user and password come from --credentials FILE (one line\n"
      "USER:PASSWORD, mode 0600) or from SONVELLE_BROKER_USER and SONVELLE_BROKER_PASSWORD,\n"
      "never from the command line.\n\n"
      "options:\n%s\n"
      "exit status: 0 listed (no site at all included), 1 the broker could not be reached\n"
      "or refused the client, or a credentials file that cannot be used, 2 usage error\n",
      UsageLines(kSitesCommand).toLocal8Bit().constData(),
      OptionHelp(kSitesCommand, HelpSection::Options, 24, 26).toLocal8Bit().constData());
}

int Usage(const QString& why) { return UsageError(kSitesCommand, why); }

bool ParseBroker(const QString& value, SitesBroker* out, QString* why) {
  QString host = value;
  uint16_t port = kDefaultMqttPort;
  const qsizetype colon = value.lastIndexOf(u':');
  if (colon >= 0) {
    host = value.left(colon);
    if (!ParsePortNumber(value.mid(colon + 1), &port)) {
      *why = QStringLiteral("--broker's port must be a number from 1 to 65535");
      return false;
    }
  }
  if (const QString p = inventory::HostProblem(host); !p.isEmpty()) {
    *why = QStringLiteral("--broker: ") + p;
    return false;
  }
  out->host = host.toStdString();
  out->port = port;
  return true;
}

int RunSites(int argc, char** argv) {
  SitesBroker broker;
  bool brokerGiven = false, json = false;
  QString credentials;
  double waitSeconds = kDefaultWaitSeconds;
  OptionReader args(kSitesCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) return Usage(args.Problem());
    if (step == OptionReader::Step::Operand)
      return Usage(QStringLiteral("'%1': sites takes no operand").arg(ShownText(args.Text())));
    const OptionId id = args.Row().id;
    QString why;
    if (id == OptionId::Help) {
      PrintHelp(stdout);
      return kExitOk;
    } else if (id == OptionId::Json) {
      json = true;
    } else if (id == kBrokerOption) {
      if (!ParseBroker(args.Value(), &broker, &why)) return Usage(why);
      brokerGiven = true;
    } else if (id == kCredentialsOption) {
      credentials = args.Value();
    } else if (id == kCaOption) {
      broker.caFile = args.Value().toStdString();
    } else if (id == kWaitOption) {
      bool ok = false;
      waitSeconds = args.Value().toDouble(&ok);
      if (!ok || args.Value().startsWith(u'+') ||
          !(waitSeconds >= 0.1 && waitSeconds <= kMaxWaitSeconds))
        return Usage(QStringLiteral("--wait takes seconds from 0.1 to %1").arg(kMaxWaitSeconds));
    }
  }
  if (!brokerGiven) return Usage(QStringLiteral("--broker HOST[:PORT] is needed"));
  platform::Credentials who = platform::EnvironmentCredentials(platform::kBrokerUserVariable,
                                                               platform::kBrokerPasswordVariable);
  if (!credentials.isEmpty()) {
    std::string why;
    if (!platform::ReadCredentialsFile(credentials.toStdString(), &who, &why)) {
      SayToUser(kSitesCommand, QString::fromStdString(why));
      return kExitFailed;
    }
  }
  broker.user = who.user;
  broker.password = who.password;

  SitesView view;
  QString why;
  QStringList skipped;
  const bool reached = CollectSites(
      broker, int(waitSeconds * 1000 + 0.5),
      [&](const QString& topic, const QByteArray& payload) {
        QString problem;
        if (!view.Take(topic, payload, &problem) && skipped.size() < 10)
          skipped.append(ShownText(topic.left(200)) + QStringLiteral(": ") + problem);
      },
      &why);
  if (!reached) {
    SayToUser(kSitesCommand, why);
    return kExitFailed;
  }
  for (const QString& s : skipped) SayToUser(kSitesCommand, QStringLiteral("left out: ") + s);
  if (json)
    std::printf("%s\n", view.Json().constData());
  else
    std::fputs(view.Table().toLocal8Bit().constData(), stdout);
  return kExitOk;
}

using R = OptionRow;
using S = HelpSection;
constexpr OptionRow kOwnRows[] = {
    {kBrokerOption, "--broker", nullptr, "HOST[:PORT]", S::Options,
     "the broker to read (the port defaults to 1883)", R::kOption},
    {kCredentialsOption, "--credentials", nullptr, "FILE", S::Options,
     "the broker's USER:PASSWORD, in a file of mode 0600", R::kOption},
    {kCaOption, "--ca", nullptr, "FILE", S::Options, "reach the broker over TLS, trusting this CA",
     R::kOption},
    {kWaitOption, "--wait", nullptr, "S", S::Options,
     "seconds to collect the retained messages, 0.1-60 (default 2)", R::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "one JSON document instead of the table", R::kOption},
};
constexpr OptionGroup kOptions[] = {kOwnRows, kHelpOption};
constexpr const char* kExamples[] = {"sonvelle-cli sites --broker 192.0.2.10 --json"};

}  // namespace

constinit const CommandDescriptor kSitesCommand = {
    "sites",
    "list every site's agent and cameras from a broker's retained messages",
    "sites --broker HOST[:PORT] [--credentials FILE] [--json]",
    kOptions,
    {},
    kExamples,
    false,
    PrintHelp,
    RunSites,
};
