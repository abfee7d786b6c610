// SPDX-License-Identifier: MIT
#include "agent/AgentConfig.h"

#include <mosquitto.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "fleet/CameraAddress.h"
#include "inventory/CameraFields.h"
#include "res/TextRules.h"

namespace agent {

// Turns the configuration text into an AgentConfig in one pass over its lines. Lines before the
// first section are global keys, looked up in the kKeys table; lines after a [rule NAME] header go
// to SetRuleKey for the rule that header opened. ReadAgentConfig loads the file with a size cap
// and hands it to ParseAgentConfig, which fills a local config and moves it to the caller only
// when every line was good. SetConfigKey sends a command line option through the same table, so
// both sources obey the same value checks.
QString ConfigError::Text() const {
  if (line > 0) return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(reason);
  return QStringLiteral("%1: %2").arg(file, reason);
}

// The allowed set leaves out '/', '+' and '#', so a value stays a single topic level and cannot
// act as an MQTT wildcard. The text in what opens the message.
QString TopicLevelProblem(const QString& what, const QString& value) {
  if (value.isEmpty() || value.size() > 64)
    return what + QStringLiteral(" must be 1 to 64 characters");
  for (const QChar c : value) {
    const bool fine = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    if (!fine) return what + QStringLiteral(" may hold only letters, digits and '-', '_', '.'");
  }
  return {};
}

namespace {

using Setter = bool (*)(AgentConfig*, const QString& value, const QString& base, QString* why);

// The lower bound is the caller's: 1 for the intervals, 0 for a cooldown. The upper bound is
// included, so 86400 passes and 86401 does not. On failure *out keeps its value.
bool Seconds(const QString& value, int* out, int low, QString* why) {
  bool ok = false;
  const int n = value.toInt(&ok);
  if (!ok || value.startsWith(u'+') || n < low || n > kMaxIntervalSeconds) {
    *why = QStringLiteral("expected whole seconds from %1 to %2").arg(low).arg(kMaxIntervalSeconds);
    return false;
  }
  *out = n;
  return true;
}

bool Slot(const QString& value, uint32_t* out, QString* why) {
  bool ok = false;
  const int n = value.toInt(&ok);
  if (!ok || value.startsWith(u'+') || !SlotProblem(n).isEmpty()) {
    *why = SlotProblem(0);
    return false;
  }
  *out = static_cast<uint32_t>(n);
  return true;
}

// An absolute value ignores base; a relative one is joined to it and tidied, so "../ca.pem" under
// /etc/agent becomes /etc/ca.pem. This works on the text alone and does not test that the path
// exists.
QString PathFrom(const QString& base, const QString& value) {
  return QDir::cleanPath(QDir(base).absoluteFilePath(value));
}

bool SetPath(const QString& value, const QString& base, QString* out, QString* why) {
  // Lines of the file with a NUL are refused before they get here, but options arrive by
  // SetConfigKey without that test. C file calls would end the path at the NUL.
  if (value.contains(QChar(0))) {
    *why = QStringLiteral("a path holds a NUL byte");
    return false;
  }
  *out = PathFrom(base, value);
  return true;
}

bool SetBroker(AgentConfig* c, const QString& value, const QString&, QString* why) {
  QString host = value;
  uint16_t port = 0;
  const qsizetype colon = value.lastIndexOf(u':');
  if (colon >= 0) {
    host = value.left(colon);
    if (!ParsePortNumber(value.mid(colon + 1), &port)) {
      *why = QStringLiteral("the broker's port must be a number from 1 to 65535");
      return false;
    }
  }
  if (const QString p = inventory::HostProblem(host); !p.isEmpty()) {
    *why = QStringLiteral("the broker: ") + p;
    return false;
  }
  c->brokerHost = host;
  // brokerPort keeps its earlier value when no port is named, so this flag is what tells whether
  // the latest broker value chose one.
  c->brokerPortGiven = port != 0;
  if (port != 0) c->brokerPort = port;
  return true;
}

// One row of the key table. The lambdas capture nothing, so they convert to the plain Setter
// pointer and reach the config only through their arguments. A new global key needs just a row in
// kKeys: FindKey and ConfigKeys pick it up from there, the latter in table order.
struct Key {
  const char* name;
  Setter set;
};

// Every global key, once: the file's lines and the options both go through this table.
const Key kKeys[] = {
    {"site",
     [](AgentConfig* c, const QString& v, const QString&, QString* why) {
       *why = TopicLevelProblem(QStringLiteral("the site name"), v);
       // The reason doubles as the result: empty means accepted, and the field is written only
       // then.
       if (why->isEmpty()) c->site = v;
       return why->isEmpty();
     }},
    {"broker", SetBroker},
    {"broker-credentials", [](AgentConfig* c, const QString& v, const QString& b,
                              QString* why) { return SetPath(v, b, &c->brokerCredentials, why); }},
    {"broker-ca", [](AgentConfig* c, const QString& v, const QString& b,
                     QString* why) { return SetPath(v, b, &c->brokerCa, why); }},
    {"inventory", [](AgentConfig* c, const QString& v, const QString& b,
                     QString* why) { return SetPath(v, b, &c->inventory, why); }},
    {"check-interval", [](AgentConfig* c, const QString& v, const QString&,
                          QString* why) { return Seconds(v, &c->checkIntervalSeconds, 1, why); }},
    {"search-interval", [](AgentConfig* c, const QString& v, const QString&,
                           QString* why) { return Seconds(v, &c->searchIntervalSeconds, 1, why); }},
    {"discovery-prefix",
     [](AgentConfig* c, const QString& v, const QString&, QString* why) {
       *why = TopicLevelProblem(QStringLiteral("the discovery prefix"), v);
       if (why->isEmpty()) c->discoveryPrefix = v;
       return why->isEmpty();
     }},
    {"sounds", [](AgentConfig* c, const QString& v, const QString& b,
                  QString* why) { return SetPath(v, b, &c->sounds, why); }},
    {"sound-slot", [](AgentConfig* c, const QString& v, const QString&,
                      QString* why) { return Slot(v, &c->soundSlot, why); }},
    {"announce-slot", [](AgentConfig* c, const QString& v, const QString&,
                         QString* why) { return Slot(v, &c->announceSlot, why); }},
    {"voice",
     [](AgentConfig* c, const QString& v, const QString&, QString* why) {
       *why = VoiceProblem(v);
       if (why->isEmpty()) c->voice = v;
       return why->isEmpty();
     }},
};

// Names match exactly, case included. The pointer leads into the static table, so it stays valid;
// null means an unknown key.
const Key* FindKey(const QString& name) {
  for (const Key& k : kKeys)
    if (name == QLatin1String(k.name)) return &k;
  return nullptr;
}

// "name:X", "mac:M", "group:G" or a plain name; a list item that reads as none is refused.
bool ParseCameraItem(const QString& item, QString* why) {
  // A doubled or trailing comma ends up here: "hall,,door" and "hall," both split into a list with
  // an empty item.
  if (item.isEmpty()) {
    *why = QStringLiteral("an empty camera in the list");
    return false;
  }
  if (item.startsWith(QLatin1String("group:"))) {
    if (!inventory::IsGroupName(item.mid(6))) {
      *why = QStringLiteral("'%1' is no group name").arg(item);
      return false;
    }
  } else if (item.startsWith(QLatin1String("mac:"))) {
    QString mac;
    // The normalised address is used only as a test and then dropped; the rule keeps the reference
    // as it was written.
    if (!inventory::NormaliseMac(item.mid(4), &mac)) {
      *why = QStringLiteral("'%1' is no MAC address").arg(item);
      return false;
    }
  } else if (item == QLatin1String("name:")) {
    *why = QStringLiteral("'name:' names no camera");
    return false;
  }
  // Plain names and "name:X" pass on their form alone; whether such a camera exists is not looked
  // up here.
  return true;
}

// Stores one line of a rule section. A repeated key is caught by the caller, except for match
// lines, whose paths are compared here.
bool SetRuleKey(Rule* rule, const QString& key, const QString& value, int line, QString* why) {
  if (key == u"topic") {
    const QByteArray topic = value.toUtf8();
    if (topic.isEmpty() ||
        mosquitto_sub_topic_check2(topic.constData(), topic.size()) != MOSQ_ERR_SUCCESS) {
      *why = QStringLiteral("'%1' is no MQTT topic filter").arg(value);
      return false;
    }
    rule->topic = value;
  } else if (key.startsWith(QLatin1String("match."))) {
    RuleMatch m;
    // "match.event.type" gives the path "event", "type". "match.a..b" and a bare "match." leave an
    // empty name, which compares equal to QString() and is refused below.
    m.path = key.mid(6).split(u'.');
    if (m.path.size() > kMaxMatchDepth || m.path.contains(QString())) {
      *why = QStringLiteral("'%1' is no field path (names joined by '.', at most %2)")
                 .arg(key.mid(6))
                 .arg(kMaxMatchDepth);
      return false;
    }
    // Tested before the new match is added, so the 32nd is taken and the 33rd refused.
    if (rule->matches.size() >= static_cast<size_t>(kMaxMatchesPerRule)) {
      *why = QStringLiteral("a rule may have at most %1 match lines").arg(kMaxMatchesPerRule);
      return false;
    }
    for (const RuleMatch& other : rule->matches) {
      if (other.path == m.path) {
        *why = QStringLiteral("'%1' is given twice").arg(key);
        return false;
      }
    }
    m.value = value;
    rule->matches.push_back(m);
  } else if (key == u"action") {
    if (!ParseActionText(value, &rule->action, why)) return false;
  } else if (key == u"cameras") {
    // Gathered apart from the rule, so one bad item leaves its list as it was. The split at ','
    // comes first, so a reference cannot contain a comma.
    QStringList items;
    for (const QString& item : value.split(u',')) {
      if (!ParseCameraItem(item.trimmed(), why)) return false;
      items.append(item.trimmed());
    }
    rule->cameras = items;
    rule->cameraLine = line;
  } else if (key == u"cooldown") {
    // A low bound of 0 lets a rule do without a cooldown.
    return Seconds(value, &rule->cooldownSeconds, 0, why);
  } else {
    *why =
        QStringLiteral("unknown key '%1' in a rule (topic, match.PATH, action, cameras, cooldown)")
            .arg(key);
    return false;
  }
  return true;
}

// A finished rule has what it needs to run.
QString RuleProblem(const Rule& r, const std::set<QString>& given) {
  // Goes by the keys given and not by the fields, since an Action starts out as Stop and a missing
  // action would look just like "action = stop". Match lines and the cooldown are optional.
  for (const char* needed : {"topic", "action", "cameras"}) {
    if (!given.count(QLatin1String(needed)))
      return QStringLiteral("rule '%1' has no %2").arg(r.name, QLatin1String(needed));
  }
  return {};
}

}  // namespace

QStringList ConfigKeys() {
  QStringList keys;
  for (const Key& k : kKeys) keys.append(QLatin1String(k.name));
  return keys;
}

// Relative paths start from the current folder here, not from the configuration file's folder.
// There is no test for repeats, so a later call for the same key wins over the earlier one and
// over the file.
bool SetConfigKey(AgentConfig* config, const QString& key, const QString& value, QString* why) {
  const Key* k = FindKey(key);
  if (!k) {
    *why = QStringLiteral("unknown key '%1'").arg(key);
    return false;
  }
  return k->set(config, value, QDir::currentPath(), why);
}

bool ParseAgentConfig(const QByteArray& text, const QString& file, AgentConfig* out,
                      ConfigError* error) {
  AgentConfig config;
  config.file = file;
  const QString base = QFileInfo(file).absolutePath();
  error->file = file;
  auto fail = [&](int line, const QString& reason) {
    error->line = line;
    error->reason = reason;
    return false;
  };
  if (text.size() > kMaxConfigBytes)
    return fail(0, QStringLiteral("larger than %1 bytes").arg(kMaxConfigBytes));
  // Null while global keys are read. No line sets it back, so global keys must stand before the
  // first section.
  Rule* rule = nullptr;
  std::set<QString> ruleKeys;
  std::set<QString> names;
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    QByteArray raw = lines[i];
    // Dropped before the length test, so a CRLF file gets the same 4096 bytes a line as any other.
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.size() > kMaxConfigLineBytes)
      return fail(n, QStringLiteral("the line is longer than %1 bytes").arg(kMaxConfigLineBytes));
    const std::string_view bytes(raw.constData(), static_cast<size_t>(raw.size()));
    // Must come before fromUtf8, which would quietly put replacement characters in place of bad
    // bytes.
    if (const size_t bad = textrules::FirstNonUtf8Byte(bytes); bad != std::string_view::npos)
      return fail(n, QString::fromStdString(textrules::NotUtf8Problem("the line", bad)));
    if (raw.contains('\0')) return fail(n, QStringLiteral("the line holds a NUL byte"));
    const QString line = QString::fromUtf8(raw).trimmed();
    // Only a '#' at the start makes a comment; later in the line it belongs to the value.
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      // The next header closes the rule before it. What that rule lacks is reported at its own
      // header line, not at this one.
      if (rule) {
        if (const QString p = RuleProblem(*rule, ruleKeys); !p.isEmpty())
          return fail(rule->line, p);
      }
      if (!line.endsWith(u']') || !line.startsWith(QLatin1String("[rule ")))
        return fail(n, QStringLiteral("a section must read [rule NAME]"));
      // Six characters for "[rule " and one for "]" come off: "[rule door]" has 11, so 4 are taken
      // from position 6, giving "door". "[rule ]" gives an empty name, refused next.
      const QString name = line.mid(6, line.size() - 7).trimmed();
      if (const QString p = TopicLevelProblem(QStringLiteral("a rule's name"), name); !p.isEmpty())
        return fail(n, p);
      if (!names.insert(name).second)
        return fail(n, QStringLiteral("a second rule named '%1'").arg(name));
      if (config.rules.size() >= static_cast<size_t>(kMaxRules))
        return fail(n, QStringLiteral("more than %1 rules").arg(kMaxRules));
      config.rules.emplace_back();
      // emplace_back may move the rules already stored, so the pointer is taken anew after it, and
      // an older one must not be used beyond that point.
      rule = &config.rules.back();
      rule->name = name;
      rule->line = n;
      ruleKeys.clear();
      continue;
    }
    // The first '=' divides the line, so a value may hold more of them: "match.a = b=c" has the
    // value "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
      return fail(n, QStringLiteral("expected 'key = value', a [rule NAME] line or a # comment"));
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key.isEmpty()) return fail(n, QStringLiteral("a value without a key"));
    if (value.isEmpty()) return fail(n, QStringLiteral("'%1' has no value").arg(key));
    QString why;
    if (rule) {
      // Match keys skip the repeat test, as SetRuleKey compares their paths itself.
      const QString seen = key.startsWith(QLatin1String("match.")) ? QString() : key;
      if (!seen.isEmpty() && !ruleKeys.insert(seen).second)
        return fail(n, QStringLiteral("'%1' is given twice in rule '%2'").arg(key, rule->name));
      if (!SetRuleKey(rule, key, value, n, &why)) return fail(n, why);
      continue;
    }
    const Key* k = FindKey(key);
    if (!k) return fail(n, QStringLiteral("unknown key '%1'").arg(key));
    // The map of line numbers also serves as the record of global keys seen, and gets its entry
    // only after the setter accepted the value.
    if (config.lines.count(key)) return fail(n, QStringLiteral("'%1' is given twice").arg(key));
    if (!k->set(&config, value, base, &why)) return fail(n, why);
    config.lines[key] = n;
  }
  // The last rule has no header after it to close it, so it is tested here.
  if (rule) {
    if (const QString p = RuleProblem(*rule, ruleKeys); !p.isEmpty()) return fail(rule->line, p);
  }
  *out = std::move(config);
  return true;
}

bool ReadAgentConfig(const QString& file, AgentConfig* out, ConfigError* error) {
  error->file = file;
  error->line = 0;
  const QFileInfo info(file);
  if (!info.exists()) {
    error->reason = QStringLiteral("no such file");
    return false;
  }
  // Tested before opening, because opening a named pipe, for one, could block until a writer
  // appears.
  if (!info.isFile()) {
    error->reason = QStringLiteral("not a regular file");
    return false;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    error->reason = QStringLiteral("cannot be read: ") + f.errorString();
    return false;
  }
  // Reads at most one byte past the limit: enough for ParseAgentConfig to see 1048577 bytes and
  // refuse, without loading a huge file whole.
  const QByteArray text = f.read(kMaxConfigBytes + 1);
  return ParseAgentConfig(text, file, out, error);
}

}  // namespace agent
