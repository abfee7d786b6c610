// SPDX-License-Identifier: MIT
// sonvelle-cli discover: one search through the finder library, the cameras it finds printed.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "cli/commands/Commands.h"
#include "cli/options/DiscoverTargets.h"
#include "cli/options/MacForms.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/JsonLine.h"
#include "cli/reports/Messages.h"
#include "cli/running/FleetInventory.h"
#include "fleet/CameraSearch.h"
#include "fleet/ShownText.h"
#include "inventory/CameraFields.h"
#include "inventory/InventoryStore.h"

namespace {

using Row = discovery::CameraFields;

void PrintJson(const Row& row) {
  const QJsonObject object{{"name", row.cameraName},       {"model", row.modelName},
                           {"vendor", row.vendorName},     {"firmware", row.firmwareVersion},
                           {"ip", row.ipAddress},          {"port", static_cast<int>(row.httpPort)},
                           {"mac", JoinedMac(row.macText)}};
  std::printf("%s\n", JsonLine(object).constData());
  std::fflush(stdout);  // one line per camera as it is found
}

// Columns are measured in characters, not bytes, so that "Café" lines up with "Cafe".
void PrintTable(const std::vector<Row>& rows) {
  const std::array<const char*, 6> headers = {"NAME", "MODEL", "IP", "PORT", "MAC", "FIRMWARE"};
  std::vector<std::array<QString, 6>> cells;
  cells.push_back({});
  for (size_t c = 0; c < headers.size(); ++c) cells.back()[c] = QString::fromLatin1(headers[c]);
  for (const Row& r : rows)
    cells.push_back({ShownText(r.cameraName), ShownText(r.modelName), ShownText(r.ipAddress),
                     QString::number(r.httpPort), ShownText(JoinedMac(r.macText)),
                     ShownText(r.firmwareVersion)});
  const auto width = [](const QString& text) {
    return static_cast<qsizetype>(text.toUcs4().size());
  };
  std::array<qsizetype, 6> widths{};
  for (const auto& line : cells)
    for (size_t c = 0; c < widths.size(); ++c) widths[c] = std::max(widths[c], width(line[c]));
  for (const auto& line : cells) {
    QString text;
    for (size_t c = 0; c < widths.size(); ++c) {
      text += line[c];
      if (c + 1 < widths.size()) text += QString(widths[c] - width(line[c]) + 2, QLatin1Char(' '));
    }
    std::printf("%s\n", text.toLocal8Bit().constData());
  }
}

void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "Searches the local network for cameras (about one second) and lists those of the\n"
      "accepted vendor and models. In the table, control characters in what a camera\n"
      "sends are shown escaped (\\n, \\x1b, \\u202e; a backslash as \\\\).\n\n"
      "%s\n"
      "A value may also follow an equals sign (--target=10.20.0.0/24); after a lone --\n"
      "nothing more is read as an option, and this command takes no other arguments.\n\n"
      "environment:\n"
      "  SONVELLE_DISCOVERY_PORT   UDP port of the search (when cameras were moved from the "
      "default)\n"
      "  SONVELLE_DISCOVERY_ADDRS  comma-separated IPv4 addresses to probe instead of the "
      "broadcasts;\n"
      "                            while set, only targets in 127.0.0.0/8 are probed\n\n"
      "exit status: 0 cameras listed, 1 none found, 2 usage error\n",
      UsageLines(kDiscoverCommand).toLocal8Bit().constData(),
      OptionHelp(kDiscoverCommand, HelpSection::Options, 9, 11).toLocal8Bit().constData());
}

int Usage(const QString& why) { return UsageError(kDiscoverCommand, why); }

// --save: every camera found goes into the inventory in one change; a name given there stays.
int SaveFound(const std::vector<Row>& rows) {
  int added = 0;
  int refused = 0;
  const inventory::Error error = inventory::UpdateInventory([&](inventory::Inventory& inventory,
                                                                bool* changed) {
    const QString now = inventory::NowUtc();
    for (const Row& row : rows) {
      inventory::UpsertOutcome outcome;
      const inventory::Error kept = inventory.Upsert(SightingOf(row), now, &outcome);
      if (!kept.ok()) {
        ++refused;
        SayToUser(
            kDiscoverCommand,
            QStringLiteral("camera '%1' not saved: %2").arg(ShownText(row.cameraName), kept.text));
        continue;
      }
      *changed = true;
      if (outcome.added) ++added;
    }
    return inventory::Error{};
  });
  if (!error.ok()) {
    SayToUser(kDiscoverCommand, QStringLiteral("not saved: ") + error.text);
    return kExitFailed;
  }
  SayToUser(kDiscoverCommand, QStringLiteral("saved %1 camera(s) in the inventory, %2 of them new")
                                  .arg(qsizetype(rows.size()) - refused)
                                  .arg(added));
  return refused > 0 ? kExitFailed : kExitOk;
}

}  // namespace

namespace {

constexpr const char* kExamples[] = {"sonvelle-cli discover --json",
                                     "sonvelle-cli discover --save"};

int RunDiscover(int argc, char** argv) {
  bool json = false;
  bool all = false;
  bool save = false;
  std::vector<std::string> targetTexts;
  OptionReader args(kDiscoverCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) return Usage(args.Problem());
    if (step == OptionReader::Step::Operand)
      return Usage(QStringLiteral("unexpected argument '%1'").arg(args.Text()));
    switch (args.Row().id) {
      case OptionId::Target: targetTexts.push_back(args.Value().toLocal8Bit().toStdString()); break;
      case OptionId::Json: json = true; break;
      case OptionId::AnyVendor: all = true; break;
      case OptionId::Save: save = true; break;
      case OptionId::Help: PrintHelp(stdout); return kExitOk;
      default: break;  // no other row is discover's
    }
  }

  CameraSearch search;
  std::string why;
  if (!CheckDiscoverTargets(targetTexts, &search.targets, &why)) {
    return Usage(QString::fromLocal8Bit(why.c_str()));
  }
  if (const std::string note = UnprobedTargetsNote(targetTexts); !note.empty())
    SayToUser(kDiscoverCommand, QString::fromLocal8Bit(note.c_str()));

  std::vector<Row> rows;
  search.anyModel = all;
  search.onCamera = [&](const Row& row) {
    rows.push_back(row);
    if (json) PrintJson(row);
  };
  switch (RunCameraSearch(&search)) {
    case SearchEnd::NotStarted:
      SayToUser(kDiscoverCommand, QStringLiteral("the camera search could not be started"));
      return kExitFailed;
    case SearchEnd::DidNotEnd:
      SayToUser(kDiscoverCommand, QStringLiteral("the search did not end"));
      return kExitFailed;
    case SearchEnd::Done: break;
  }
  if (rows.empty()) {
    std::fprintf(stderr, "Camera not found!\n");
    return kExitFailed;
  }
  if (!json) PrintTable(rows);
  return save ? SaveFound(rows) : kExitOk;
}

using S = HelpSection;
using R = OptionRow;

constexpr OptionRow kOwnOptions[] = {
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "one JSON object per camera and line, with the keys name, model, vendor,\n"
     "firmware, ip, port and mac, printed as each camera answers",
     R::kOption},
    {OptionId::AnyVendor, "--all", nullptr, nullptr, S::Options,
     "list every camera that answers, whatever its vendor and model", R::kOption},
    {OptionId::Target, "--target", nullptr, "ADDR|CIDR", S::Options,
     "also probe this address, or each address of this range (up to a /22), by\n"
     "unicast: for cameras that broadcasts do not reach; repeatable. The targets of\n"
     "'sonvelle-cli targets' are probed as well.",
     R::kOption},
    {OptionId::Save, "--save", nullptr, nullptr, S::Options,
     "keep every camera found in the inventory ('sonvelle-cli cameras'):\n"
     "new ones are added, known ones get their address, model and firmware",
     R::kOption},
};

constexpr OptionGroup kOptions[] = {kOwnOptions, kHelpOption};

}  // namespace

constinit const CommandDescriptor kDiscoverCommand = {
    "discover",
    "list the cameras on the local network",
    "discover [--json] [--all] [--save] [--target ADDR|CIDR]...",
    kOptions,
    {},
    kExamples,
    false,
    PrintHelp,
    RunDiscover,
};
