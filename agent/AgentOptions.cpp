// SPDX-License-Identifier: MIT
#include "agent/AgentOptions.h"

#include <QFileInfo>

#include "agent/AgentConfig.h"
#include "platform/user_folders.h"

namespace agent {

namespace {

// Turns the agent's command line into an AgentOptions and prints the matching help. Parsing walks
// the arguments once, splits each into a key and a value, and accepts a key when it is config,
// check or one of ConfigKeys(). Values are stored as text and not checked here, so a bad number
// passes this stage. The table below feeds the help text alone: a new row there does not make the
// parser accept a new option.
struct OptionHelp {
  const char* key;
  const char* argument;
  const char* help;
};

// The options that stand for a key of the file, with their help; parsing takes the keys of
// the configuration's own table, so an option and its key never drift apart.
const OptionHelp kOverrides[] = {
    {"site", "NAME", "the site's name, the topics' second level"},
    {"broker", "HOST[:PORT]", "the MQTT broker (port 1883, 8883 with a CA file)"},
    {"broker-credentials", "FILE", "one line USER:PASSWORD, mode 0600"},
    {"broker-ca", "FILE", "reach the broker over TLS, trusting this CA file"},
    {"inventory", "FILE", "the cameras the agent serves (default: the user's inventory)"},
    {"check-interval", "SECONDS", "how often the cameras are checked"},
    {"search-interval", "SECONDS", "how often the network is searched"},
    {"discovery-prefix", "PREFIX", "the home automation discovery prefix"},
    {"sounds", "DIR", "the folder 'sound NAME' plays files of"},
    {"sound-slot", "SLOT", "the slot a sound is uploaded into (default 5)"},
    {"announce-slot", "SLOT", "the slot an announcement is uploaded into (default 5)"},
    {"voice", "VOICE", "the voice announcements speak with (default en)"},
};

}  // namespace

// Existence is the only test, so a user file that is there but cannot be read still wins over the
// one in /etc.
QString DefaultConfigFile() {
  const std::string user =
      platform::UserFilePath(platform::UserFolder::Config, "sonvelle/agent.conf");
  if (!user.empty() && QFileInfo::exists(QString::fromStdString(user)))
    return QString::fromStdString(user);
  return QStringLiteral("/etc/sonvelle/agent.conf");
}

// Works on a local copy and moves it to out at the end, so a failed parse leaves out as it was.
// Help and version just set their flags and parsing goes on: an unknown option after --help still
// fails.
bool ParseAgentOptions(const QStringList& args, AgentOptions* out, QString* why) {
  AgentOptions o;
  const QStringList keys = ConfigKeys();
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == u"--help" || arg == u"-h") {
      o.help = true;
      continue;
    }
    if (arg == u"--version") {
      o.version = true;
      continue;
    }
    QString name = arg;
    QString value;
    bool inlineValue = false;
    // The split is at the first '=', so a value may hold more of them: in --site=a=b eq is 6, name
    // becomes --site and value a=b.
    if (const qsizetype eq = arg.indexOf(u'='); arg.startsWith(QLatin1String("--")) && eq > 0) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
      inlineValue = true;
    }
    const QString key = name.mid(2);
    const bool known = name.startsWith(QLatin1String("--")) &&
                       (key == u"config" || key == u"check" || keys.contains(key));
    if (!known) {
      *why = QStringLiteral("unknown option '%1' (see --help)").arg(arg);
      return false;
    }
    // The flag decides, not an empty value: --site= is an option given as empty and does not
    // swallow the next argument. Without '=' the next argument is the value whatever it looks
    // like, and ++i keeps the loop from reading it as an option.
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *why = QStringLiteral("%1 needs a value").arg(name);
        return false;
      }
      value = args[++i];
    }
    if (key == u"config" || key == u"check") {
      // --config and --check fill the same field, so one of each is refused just like two of a
      // kind.
      if (!o.config.isEmpty()) {
        *why = QStringLiteral("%1: the configuration is named twice").arg(name);
        return false;
      }
      o.config = value;
      o.check = o.check || key == u"check";
    } else {
      // A repeated key is kept each time, in order; nothing is merged here.
      o.overrides.emplace_back(key, value);
    }
  }
  *out = std::move(o);
  return true;
}

QString AgentHelp() {
  QString text = QStringLiteral(
      "usage: sonvelle-agent [--config FILE] [OPTION VALUE]...\n"
      "       sonvelle-agent --check FILE\n"
      "Serves the cameras of an inventory over MQTT: commands, rules and status.\n\n"
      "  --config FILE         the configuration (default: the user's sonvelle/agent.conf\n"
      "                        when it exists, else /etc/sonvelle/agent.conf)\n"
      "  --check FILE          check the configuration and end: 0 when good, 2 when not\n");
  for (const OptionHelp& o : kOverrides) {
    const QString head =
        QStringLiteral("  --%1 %2").arg(QLatin1String(o.key), QLatin1String(o.argument));
    text += head.leftJustified(24) + QLatin1String(o.help) + u'\n';
  }
  text += QStringLiteral(
      "  --help, --version\n\n"
      "The broker's credentials come from the broker-credentials file or from\n"
      "SONVELLE_BROKER_USER and SONVELLE_BROKER_PASSWORD, never from the command line.\n");
  return text;
}

}  // namespace agent
