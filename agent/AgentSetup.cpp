// SPDX-License-Identifier: MIT
#include "agent/AgentSetup.h"

#include <QDir>
#include <QFileInfo>

#include "agent/SiteCameras.h"

namespace agent {

// Checks a parsed configuration against the machine and gathers what the service needs to start.
// Each check stops at the first fault and reports the line of the key or rule behind it. Only when
// all pass is the result moved to out. SoundFile is shared: the setup uses it on the rules'
// sounds, and the running agent uses it again on each sound it is asked for.
QString SoundFile(const QString& folder, const QString& name, QString* why) {
  if (folder.isEmpty()) {
    *why = QStringLiteral("no sounds folder is configured");
    return {};
  }
  // The name is judged before it is joined to the folder, because QDir::filePath returns an
  // absolute name unchanged.
  if (const QString p = SoundNameProblem(name); !p.isEmpty()) {
    *why = p;
    return {};
  }
  const QString path = QDir(folder).filePath(name);
  const QFileInfo info(path);
  // Links need their own test: isFile follows a link and would accept one that points to a regular
  // file.
  if (!info.exists() || info.isSymLink() || !info.isFile()) {
    *why = QStringLiteral("no sound '%1' in the sounds folder").arg(name);
    return {};
  }
  return path;
}

bool CheckAgentSetup(const AgentConfig& config, AgentSetup* out, ConfigError* error) {
  error->file = config.file;
  auto lineOf = [&](const char* key) {
    const auto it = config.lines.find(QLatin1String(key));
    return it == config.lines.end() ? 0 : it->second;
  };
  auto fail = [&](int line, const QString& reason) {
    error->line = line;
    error->reason = reason;
    return false;
  };
  AgentSetup setup;
  setup.config = config;
  if (config.site.isEmpty()) return fail(0, QStringLiteral("no site is named (site = NAME)"));
  std::string why;
  // The two sources are not mixed: when a credentials file is named, the environment is not looked
  // at, even if the file fails.
  if (!config.brokerCredentials.isEmpty()) {
    if (!platform::ReadCredentialsFile(config.brokerCredentials.toStdString(), &setup.credentials,
                                       &why))
      return fail(lineOf("broker-credentials"), QString::fromStdString(why));
  } else {
    setup.credentials = platform::EnvironmentCredentials(platform::kBrokerUserVariable,
                                                         platform::kBrokerPasswordVariable);
  }
  if (!config.brokerCa.isEmpty()) {
    const QFileInfo ca(config.brokerCa);
    if (!ca.isFile() || !ca.isReadable())
      return fail(lineOf("broker-ca"),
                  QStringLiteral("the CA file %1 is not a readable file").arg(config.brokerCa));
    // Changes the copy in setup, not the caller's config. A port that was given stays, so a CA
    // file with an explicit 1883 keeps 1883.
    if (!config.brokerPortGiven) setup.config.brokerPort = kDefaultBrokerTlsPort;
  }
  if (!config.sounds.isEmpty() && !QFileInfo(config.sounds).isDir())
    return fail(lineOf("sounds"),
                QStringLiteral("the sounds folder %1 is not a folder").arg(config.sounds));
  setup.inventoryFile = InventoryFileFor(config.inventory);
  QString problem;
  if (!LoadSiteInventory(setup.inventoryFile, &setup.inventory, &problem))
    return fail(lineOf("inventory"), problem);
  // The cameras found are thrown away; this only proves that the rule's references resolve today.
  // A rule that plays a sound also fails here when no sounds folder is configured.
  for (const Rule& rule : config.rules) {
    std::vector<inventory::Camera> cameras;
    if (!ResolveSiteCameras(setup.inventory, rule.cameras, &cameras, &problem))
      return fail(rule.cameraLine, QStringLiteral("rule '%1': %2").arg(rule.name, problem));
    if (rule.action.kind == ActionKind::Sound &&
        SoundFile(config.sounds, rule.action.sound, &problem).isEmpty())
      return fail(rule.line, QStringLiteral("rule '%1': %2").arg(rule.name, problem));
  }
  *out = std::move(setup);
  return true;
}

}  // namespace agent
