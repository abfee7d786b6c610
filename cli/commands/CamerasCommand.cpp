// SPDX-License-Identifier: MIT
// sonvelle-cli cameras: the user's inventory of cameras, known by name, MAC and group.
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "cli/commands/CamerasRecord.h"
#include "cli/commands/CamerasStream.h"
#include "cli/commands/Commands.h"
#include "cli/options/MacForms.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/Messages.h"
#include "cli/running/HealthCheckRun.h"
#include "fleet/ShownText.h"
#include "health/HealthMonitor.h"
#include "health/HealthText.h"
#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"
#include "inventory/CameraRecords.h"
#include "inventory/CameraReference.h"
#include "inventory/Exchange.h"
#include "inventory/InventoryStore.h"
#include "inventory/StreamAddress.h"

namespace {

using inventory::Camera;
using inventory::Error;
using inventory::ErrorKind;
using inventory::Inventory;

// An import names its bad line in the messages of ParseImport; more than this is no export.
constexpr qint64 kMaxImportBytes = inventory::kMaxFileBytes;

// The arguments must keep the order of the conversions in the text: usage lines, inventory path,
// the two variable names, the number of failed checks, then the options. The byte arrays made by
// toLocal8Bit are temporaries that live until fprintf returns, so their constData pointers hold
// for the whole call.
void PrintHelp(FILE* out) {
  std::fprintf(
      out,
      "%s"
      "The cameras this user knows by name, MAC and group: the inventory, kept in\n"
      "  %s\n"
      "discover adds the cameras a search finds when told to save them; add keeps a camera\n"
      "as given, and the next search fills in the rest. add --rtsp keeps a stream camera:\n"
      "one reached live at its RTSP URL (sonvelle-cli talk) rather than by the slots of a\n"
      "card; its user and password come from the credentials file, one line USER:PASSWORD\n"
      "of mode 0600 whose path alone is kept, or else from %s and\n"
      "%s when it talks. The music commands take these\n"
      "cameras as name:N and mac:M, and by group (their help says how). check asks each\n"
      "camera for its music list (which changes nothing on it) and keeps its state: online,\n"
      "or offline after %d failed checks in a row, with the cause and since when; list\n"
      "shows it in its STATE column. A camera that gives no answer is looked for by a\n"
      "search, in case it moved.\n\n"
      "  CAMERA   name:N, mac:M (six hex pairs), HOST[:PORT] as the camera is stored, or\n"
      "           a stream camera's rtsp:// URL\n"
      "  REF      a CAMERA, or group:NAME for the cameras of a group\n"
      "  FILE     an export of either form (CSV with a header line, or JSON); a bad line\n"
      "           is named and nothing is changed\n\n"
      "%s\n"
      "Export columns: name, mac, host, port, model, firmware, groups (joined with ';'),\n"
      "last_seen, last_result, and rtsp, credentialsFile when a stream camera is among\n"
      "them. list shows a stream camera's URL as its ADDRESS; list --json adds state,\n"
      "cause, since, failures, kind (slot or stream) and rtsp.\n"
      "After a lone -- nothing more is read as an option.\n\n"
      "environment:\n"
      "  SONVELLE_INVENTORY_FILE   the inventory file to use instead\n\n"
      "exit status: 0 done, 1 the inventory cannot be read or written (check: or a\n"
      "camera failed its last check), 2 usage error\n"
      "(a CAMERA that names nothing or more than one, a bad import line)\n",
      UsageLines(kCamerasCommand).toLocal8Bit().constData(),
      inventory::InventoryPath().toLocal8Bit().constData(), kRtspUserVariable,
      kRtspPasswordVariable, health::kOfflineAfter,
      OptionHelp(kCamerasCommand, HelpSection::Options, 18, 20).toLocal8Bit().constData());
}

// cameras set's own option (the ids below 20 are the other subcommands').
constexpr OptionId kLoudnessOffsetOption = OwnOptionId(20);
// The numbers given to OwnOptionId must differ among all the options of this command, 10 and 11
// further down included, since RunCameras tells the options apart by id alone.
constexpr OptionId kRtspOption = OwnOptionId(21);
constexpr OptionId kCredentialsFileOption = OwnOptionId(22);

int Usage(const QString& why) { return UsageError(kCamerasCommand, why); }

// Errors of the user's words are usage errors; those of the file are failures.
int Failed(const Error& error) {
  // This choice sets the exit status: a CAMERA that names nothing ends with 2, while an inventory
  // that cannot be written ends with 1. A new ErrorKind falls under the failures unless it is
  // listed here.
  switch (error.kind) {
    case ErrorKind::Invalid:
    case ErrorKind::NotFound:
    case ErrorKind::Ambiguous:
    case ErrorKind::Exists: return Usage(error.text);
    default: SayToUser(kCamerasCommand, error.text); return kExitFailed;
  }
}

// The key of the one camera CAMERA names.
Error KeyOf(const Inventory& inventory, const QString& text, bool onlyOne, QStringList* keys) {
  // A word is parsed into a reference first and looked up second, so a badly formed word is
  // refused before the inventory is searched.
  inventory::CameraReference reference;
  if (Error error = inventory::ParseCameraReference(CameraWordWithJoinedMac(text), &reference);
      !error.ok())
    return error;
  std::vector<Camera> found;
  if (Error error = inventory::FindCameras(inventory, reference, &found); !error.ok()) return error;
  // When two cameras share the name Lobby, name:Lobby finds both: with onlyOne the answer is
  // "names 2 cameras", without it both keys are returned.
  if (onlyOne && found.size() != 1)
    return inventory::Fail(
        ErrorKind::Ambiguous,
        QStringLiteral("'%1' names %2 cameras: name one by mac:").arg(text).arg(found.size()));
  // Keys are handed back and not the cameras, because found holds copies; a change has to reach
  // the inventory's own entry through its key.
  for (const Camera& camera : found) keys->append(inventory::CameraKey(camera));
  return {};
}

// Runs one change of the inventory over the CAMERA words; nothing is written when any fails.
int Change(const QStringList& cameras, bool onlyOne,
           const std::function<Error(Inventory&, const QString& key)>& change, const char* done) {
  // Filled inside the update but printed only after it has succeeded, so no line reports a change
  // that was not kept.
  QStringList changed;
  const Error error = inventory::UpdateInventory([&](Inventory& inventory, bool* any) {
    for (const QString& text : cameras) {
      // Each word is looked up in the inventory as the words before it left it. With remove, a
      // camera named twice is already gone when its second word is looked up.
      QStringList keys;
      if (Error e = KeyOf(inventory, text, onlyOne, &keys); !e.ok()) return e;
      for (const QString& key : keys) {
        if (Error e = change(inventory, key); !e.ok()) return e;
        // This is the key the camera had before the change, and so the one that is printed, after
        // a rename as well.
        changed.append(key);
      }
    }
    *any = true;
    return Error{};
  });
  if (!error.ok()) return Failed(error);
  for (const QString& key : changed) std::printf("%s %s\n", done, key.toLocal8Bit().constData());
  return kExitOk;
}

// OFFSET is the loudness offset a sound is prepared with for the camera, its groups' included.
void PrintTable(const Inventory& inventory, const std::vector<Camera>& cameras) {
  constexpr size_t kColumns = 9;
  std::vector<std::array<QString, kColumns>> cells;
  // The headings are the first row of cells, so they count towards the column widths like any
  // camera's values. A new column needs a heading here, a value in the loop below and a larger
  // kColumns.
  cells.push_back(
      {"NAME", "MAC", "ADDRESS", "STATE", "MODEL", "GROUPS", "OFFSET", "LAST SEEN", "LAST RESULT"});
  for (const Camera& c : cameras) {
    const QStringList groups(c.groups.begin(), c.groups.end());
    const int offset = inventory::EffectiveOffset(inventory, c);
    // A camera without a MAC shows "-", so that its cell is not blank. A positive offset gets its
    // sign by hand, as QString::number writes none: 3 shows as "+3", 0 as "0" and -2 as "-2".
    cells.push_back({ShownText(c.name), c.mac.isEmpty() ? QStringLiteral("-") : c.mac,
                     ShownText(ListedAddress(c)), ShownText(health::HealthText(c.health)),
                     ShownText(c.model), groups.join(u','),
                     offset > 0 ? QStringLiteral("+%1").arg(offset) : QString::number(offset),
                     c.lastSeen, ShownText(c.lastResult)});
  }
  // The braces set every width to zero, which std::max below needs as its starting point.
  std::array<qsizetype, kColumns> widths{};
  for (const auto& row : cells)
    for (size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : cells) {
    QString line;
    // Each column but the last is padded to its widest cell plus two spaces. If the longest name
    // is "Lobby-1", 7 characters, every name is filled up to 9 and the MAC column begins there.
    for (size_t c = 0; c < kColumns; ++c)
      line += c + 1 < kColumns ? row[c].leftJustified(widths[c] + 2) : row[c];
    std::printf("%s\n", line.trimmed().toLocal8Bit().constData());
  }
}

constexpr OptionId kRoundsOption = OwnOptionId(10);
constexpr OptionId kIntervalOption = OwnOptionId(11);
constexpr int kMaxRounds = 100000;
// The least interval is 10 ms, so an accepted --interval never becomes a wait of zero
// milliseconds.
constexpr double kMinIntervalSeconds = 0.01;
constexpr double kMinCheckLimitSeconds = 0.1;

// Seconds as a decimal number within [least, most], in milliseconds; false when it is not one.
bool ParseSeconds(const QString& text, double least, double most, int64_t* ms) {
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok || text.startsWith(u'+') || !(seconds >= least && seconds <= most)) return false;
  *ms = static_cast<int64_t>(seconds * 1000 + 0.5);
  return true;
}

// check: every camera, or those the REF words name (group:NAME too), each once.
int Check(const QStringList& words, HealthCheckOptions options) {
  // This copy serves to turn the words into keys and to see whether there is anything to check; it
  // is not written back.
  Inventory inventory;
  if (Error error = inventory::LoadInventory(&inventory); !error.ok()) return Failed(error);
  for (const QString& text : words) {
    QStringList keys;
    // Groups are handled here because KeyOf takes only a single CAMERA word. mid(6) drops
    // "group:", so "group:lobby" looks for the group lobby.
    if (text.startsWith(QLatin1String("group:"))) {
      inventory::CameraReference reference;
      std::vector<Camera> found;
      if (Error e = inventory::GroupReference(text.mid(6), &reference); !e.ok()) return Failed(e);
      if (Error e = inventory::FindCameras(inventory, reference, &found); !e.ok()) return Failed(e);
      for (const Camera& camera : found) keys.append(inventory::CameraKey(camera));
    } else if (Error e = KeyOf(inventory, text, false, &keys); !e.ok()) {
      return Failed(e);
    }
    // A camera can be named by its own word and again through its group; keeping its key once has
    // it checked once per round.
    for (const QString& key : keys)
      if (!options.keys.contains(key)) options.keys.append(key);
  }
  // Asked only after the words are resolved, so a word that cannot be resolved is reported even
  // when the inventory is empty. Nothing to check counts as success.
  if (inventory.cameras().empty()) {
    SayToUser(kCamerasCommand, QStringLiteral("the inventory holds no camera to check"));
    return kExitOk;
  }
  // Without any REF words the key list is still empty, which stands for every camera.
  return RunHealthCheck(options);
}

int Import(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly))
    return Usage(QStringLiteral("'%1' cannot be read (%2)").arg(file, input.errorString()));
  // One byte more than the limit is asked for: a file of exactly the limit passes, and a longer
  // one shows itself by the extra byte without being read to its end. This needs no file size, so
  // it works for a pipe too.
  const QByteArray text = input.read(kMaxImportBytes + 1);
  if (text.size() > kMaxImportBytes)
    return Usage(QStringLiteral("'%1' is larger than any inventory").arg(file));
  std::vector<Camera> cameras;
  // The whole file is parsed before the update begins, so a bad line is refused while the
  // inventory is still untouched.
  if (Error error = inventory::ParseImport(text, &cameras); !error.ok())
    return Usage(QStringLiteral("'%1': %2").arg(file, error.text));
  const Error error = inventory::UpdateInventory([&](Inventory& inventory, bool* changed) {
    *changed = true;
    // Merging inside the update works on the inventory as it is loaded then, not on an earlier
    // copy.
    return inventory.Merge(cameras);
  });
  if (!error.ok()) return Failed(error);
  // This counts the cameras read from FILE, whether or not the inventory already held them.
  std::printf("imported %zu camera(s)\n", cameras.size());
  return kExitOk;
}

}  // namespace

// Works in three stages: read all the words and options, refuse options that do not go with the
// subcommand, then run the one that matches. Options may stand before the subcommand, so which of
// them belong to it can be judged only after the loop. Each branch returns, and the last line is
// reached only by a word that none of them knows.
int RunCameras(int argc, char** argv) {
  QStringList words;
  bool json = false;
  bool csv = false;
  QString name;
  QString mac;
  HealthCheckOptions check;
  // Set by any option of check, so that one test after the loop can refuse them all for the other
  // subcommands.
  bool checkOptions = false;
  int64_t ms = 0;
  QString offset;
  // Kept apart from the text, so that an empty --loudness-offset value still counts as given;
  // haveRtsp does the same for --rtsp.
  bool haveOffset = false;
  StreamAdd stream;
  bool haveRtsp = false;
  OptionReader args(kCamerasCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) return Usage(args.Problem());
    // This option and the next two must be caught before the switch, whose default branch would
    // count them as options of check. The step is tested first, so that Row is asked only when
    // there is an option.
    if (step == OptionReader::Step::Option && args.Row().id == kLoudnessOffsetOption) {
      offset = args.Value();
      haveOffset = true;
      continue;
    }
    if (step == OptionReader::Step::Option && args.Row().id == kRtspOption) {
      stream.url = args.Value();
      haveRtsp = true;
      continue;
    }
    if (step == OptionReader::Step::Option && args.Row().id == kCredentialsFileOption) {
      stream.credentialsFile = args.Value();
      // Refusing an empty FILE here lets an empty credentialsFile mean "not given" in the test
      // after the loop.
      if (stream.credentialsFile.isEmpty())
        return Usage(QStringLiteral("--credentials-file takes a FILE"));
      continue;
    }
    if (step == OptionReader::Step::Operand) {
      words.append(args.Text());
      continue;
    }
    switch (args.Row().id) {
      case OptionId::Json: json = true; break;
      case OptionId::Csv: csv = true; break;
      case OptionId::Name: name = args.Value(); break;
      case OptionId::Mac: mac = JoinedMac(args.Value()); break;
      // The groups are kept in stream for both kinds of add; a plain HOST[:PORT] camera takes them
      // from there as well.
      case OptionId::Group: stream.groups.insert(args.Value()); break;
      // Help ends the command as soon as it is read, so the options after it are not looked at,
      // while a wrong one before it has already ended in a usage error.
      case OptionId::Help: PrintHelp(stdout); return kExitOk;
      case OptionId::Jobs:
        checkOptions = true;
        check.jobs = args.Value().toInt();
        // toInt gives 0 for text that is no number, which the lower bound refuses. Writing the
        // number back and comparing it refuses other spellings: "08" is read as 8, which is
        // written "8" and does not match.
        if (check.jobs < 1 || check.jobs > kMaxJobs || args.Value().startsWith(u'+') ||
            QString::number(check.jobs) != args.Value())
          return Usage(QStringLiteral("--jobs takes a number from 1 to %1").arg(kMaxJobs));
        break;
      case OptionId::TimeLimit:
        checkOptions = true;
        if (!ParseSeconds(args.Value(), kMinCheckLimitSeconds, kMaxTimeLimitSeconds, &ms))
          return Usage(QStringLiteral("--time-limit takes seconds from %1 to %2")
                           .arg(kMinCheckLimitSeconds)
                           .arg(kMaxTimeLimitSeconds));
        // The upper bound given to ParseSeconds is what has to keep the milliseconds within 32
        // bits here.
        check.timeLimitMs = static_cast<int32_t>(ms);
        break;
      // Every option without a case of its own arrives here and counts as one of check. A new
      // option for another subcommand therefore needs its own case or an earlier test.
      default:
        checkOptions = true;
        if (args.Row().id == kRoundsOption) {
          check.rounds = args.Value().toInt();
          if (check.rounds < 1 || check.rounds > kMaxRounds ||
              QString::number(check.rounds) != args.Value())
            return Usage(QStringLiteral("--rounds takes a number from 1 to %1").arg(kMaxRounds));
        } else if (args.Row().id == kIntervalOption) {
          if (!ParseSeconds(args.Value(), kMinIntervalSeconds, kMaxTimeLimitSeconds, &ms))
            return Usage(QStringLiteral("--interval takes seconds from %1 to %2")
                             .arg(kMinIntervalSeconds)
                             .arg(kMaxTimeLimitSeconds));
          check.interval = std::chrono::milliseconds(ms);
          // Noted separately because the default interval is filled in later, after which the
          // value alone no longer tells whether the user chose it.
          check.intervalGiven = true;
        }
        break;
    }
  }
  if (words.isEmpty())
    return Usage(QStringLiteral(
        "a subcommand is needed: list, check, add, remove, rename, group, ungroup, import or "
        "export"));
  // From here on words holds the operands alone, which the counts below rely on.
  const QString sub = words.takeFirst();
  const bool exporting = sub == QLatin1String("export");
  const bool listing = sub == QLatin1String("list");
  const bool checking = sub == QLatin1String("check");
  if (json && csv) return Usage(QStringLiteral("--csv and --json exclude each other"));
  if (checkOptions && !checking)
    return Usage(QStringLiteral("--rounds, --interval, --time-limit and --jobs go with check"));
  // Since both together were refused just above, the message can name the one that was given:
  // "list --csv" gets "list takes no --csv".
  if ((json && !exporting && !listing && !checking) || (csv && !exporting))
    return Usage(QStringLiteral("%1 takes no --%2").arg(sub, QLatin1String(json ? "json" : "csv")));
  // These two are known only by their text, so an empty value passes here as if the option had not
  // been given.
  if ((!name.isEmpty() || !mac.isEmpty()) && sub != QLatin1String("add"))
    return Usage(QStringLiteral("--name and --mac go with add"));
  if ((haveRtsp || !stream.groups.empty()) && sub != QLatin1String("add"))
    return Usage(QStringLiteral("--rtsp and --group go with add"));
  // --rtsp without add was refused just above, so asking for it here also makes sure that the
  // subcommand is add.
  if (!stream.credentialsFile.isEmpty() && !haveRtsp)
    return Usage(QStringLiteral("--credentials-file goes with add --rtsp"));
  // The two sides differ in both wrong cases, an offset without set and set without an offset; the
  // message then depends on which one it was.
  if (haveOffset != (sub == QLatin1String("set")))
    return Usage(haveOffset ? QStringLiteral("--loudness-offset goes with set")
                            : QStringLiteral("set takes --loudness-offset DB"));
  // A negative most means no upper limit, and an empty form stands for a subcommand without
  // arguments. The usage message is printed in here, so a caller only has to return kExitUsage.
  const auto operands = [&](qsizetype least, qsizetype most, const char* form) {
    if (words.size() >= least && (most < 0 || words.size() <= most)) return true;
    Usage(*form == '\0' ? QStringLiteral("%1 takes no argument").arg(sub)
                        : QStringLiteral("%1 takes %2").arg(sub, QLatin1String(form)));
    return false;
  };

  if (listing || exporting) {
    if (!operands(0, 0, "")) return kExitUsage;
    Inventory inventory;
    if (Error error = inventory::LoadInventory(&inventory); !error.ok()) return Failed(error);
    // Damaged entries are reported but do not stop the listing. The notes go to standard error,
    // which keeps them out of an export sent to a file. The index counts from 0, so index 2 is
    // called entry 3.
    for (const inventory::Damage& damage : inventory.damage())
      SayToUser(kCamerasCommand, QStringLiteral("entry %1 of the inventory is no camera (%2); "
                                                "it is kept as it is")
                                     .arg(damage.index + 1)
                                     .arg(damage.cause));
    const std::vector<Camera> cameras = inventory.cameras();
    if (exporting) {
      // CSV is what an export gives unless --json is set; csv itself need not be asked.
      const QByteArray text = json ? inventory::ExportJson(cameras) : inventory::ExportCsv(cameras);
      // Written by its length and not through a format, so the export comes out byte for byte and
      // nothing is added at its end.
      std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } else if (json) {
      // One object on each line, unlike the export, which is a single text for all cameras.
      for (const Camera& camera : cameras) std::printf("%s\n", ListedJson(camera).constData());
    } else {
      PrintTable(inventory, cameras);
    }
    return kExitOk;
  }
  if (checking) {
    check.json = json;
    // The default is filled in while intervalGiven stays false, so the run can still tell a chosen
    // interval from this one; by the help, a single round without --interval checks at once.
    if (!check.intervalGiven) check.interval = health::kDefaultInterval;
    return Check(words, check);
  }
  // This has to come before the plain add below, which would ask for a HOST[:PORT] that a stream
  // camera does not have.
  if (sub == QLatin1String("add") && haveRtsp) {
    if (!words.isEmpty())
      return Usage(QStringLiteral("add --rtsp URL takes no HOST[:PORT] beside it"));
    // The URL, the groups and the credentials file were put into stream while the options were
    // read; only the name and the MAC, which both kinds of add share, are still missing.
    stream.name = name;
    stream.mac = mac;
    return AddStreamCamera(stream);
  }
  if (sub == QLatin1String("add")) {
    if (!operands(1, 1, "one HOST[:PORT]")) return kExitUsage;
    // Declared outside the update because AddManual fills it there and the key is printed from it
    // afterwards.
    Camera added;
    const Error error = inventory::UpdateInventory([&](Inventory& inventory, bool* changed) {
      *changed = true;
      // The camera has to be in the inventory before it can join a group, since AddToGroup finds
      // it by its key. An error from either step is returned from the update, so "added" is not
      // printed.
      if (Error e = inventory.AddManual(words[0], name, mac, &added); !e.ok()) return e;
      for (const QString& group : stream.groups)
        if (Error e = inventory.AddToGroup(inventory::CameraKey(added), group); !e.ok()) return e;
      return Error{};
    });
    if (!error.ok()) return Failed(error);
    std::printf("added %s\n", inventory::CameraKey(added).toLocal8Bit().constData());
    return kExitOk;
  }
  if (sub == QLatin1String("remove")) {
    if (!operands(1, -1, "one CAMERA or more")) return kExitUsage;
    // A word may name several cameras here, and all of them are removed.
    return Change(
        words, false, [](Inventory& i, const QString& key) { return i.Remove(key); }, "removed");
  }
  if (sub == QLatin1String("rename")) {
    if (!operands(2, 2, "one CAMERA and its NEWNAME")) return kExitUsage;
    // The new name is the last word; taking it off leaves just the one CAMERA for Change. Passing
    // true there refuses a word that fits several cameras, which would otherwise all get the same
    // name.
    const QString newName = words.takeLast();
    return Change(
        words, true, [&](Inventory& i, const QString& key) { return i.Rename(key, newName); },
        "renamed");
  }
  if (sub == QLatin1String("group") || sub == QLatin1String("ungroup")) {
    if (!operands(2, -1, "a group NAME and one CAMERA or more")) return kExitUsage;
    // The group's name comes first, unlike in rename, because the list of cameras after it has no
    // fixed length.
    const QString group = words.takeFirst();
    const bool join = sub == QLatin1String("group");
    return Change(
        words, false,
        [&](Inventory& i, const QString& key) {
          // Both subcommands share this path and differ only in this call and in the word printed
          // for each camera.
          return join ? i.AddToGroup(key, group) : i.RemoveFromGroup(key, group);
        },
        join ? "grouped" : "ungrouped");
  }
  if (sub == QLatin1String("show")) {
    if (!operands(1, -1, "one REF or more")) return kExitUsage;
    return ShowCameras(words);
  }
  if (sub == QLatin1String("set")) {
    if (!operands(1, -1, "one REF or more")) return kExitUsage;
    // The offset is passed on as the text the user typed; its range is not checked in this
    // function.
    return SetLoudnessOffsets(words, offset);
  }
  if (sub == QLatin1String("import")) {
    if (!operands(1, 1, "one FILE")) return kExitUsage;
    return Import(words[0]);
  }
  // The option tests run before this point, so an unknown word together with --json is told that
  // it takes no --json.
  return Usage(QStringLiteral("unknown subcommand '%1'").arg(sub));
}

namespace {

// RunCameras does not read this list but compares the words itself, so a new subcommand needs an
// entry here as well as a branch there.
constexpr const char* kSubcommands[] = {"list",    "check",  "add",    "remove", "rename", "group",
                                        "ungroup", "import", "export", "show",   "set"};
constexpr const char* kExamples[] = {
    "sonvelle-cli cameras group lobby name:Lobby-1 name:Lobby-2",
    "sonvelle-cli cameras check group:lobby --rounds 3 --interval 10"};

using S = HelpSection;
using R = OptionRow;

// A row here describes an option, and RunCameras gives it its effect by the id. A row whose id has
// no handling there is taken for an option of check.
constexpr OptionRow kOwnOptions[] = {
    {OptionId::Json, "--json", nullptr, nullptr, S::Options,
     "list, check, export: JSON (list, check: one object per camera and\nline)", R::kOption},
    {OptionId::Csv, "--csv", nullptr, nullptr, S::Options,
     "export: CSV with a header line (the default)", R::kOption},
    {OptionId::Name, "--name", nullptr, "N", S::Options, "add: the camera's name", R::kOption},
    {OptionId::Mac, "--mac", nullptr, "M", S::Options,
     "add: the camera's MAC (six hex pairs joined by ':' or '-')", R::kOption},
    {OptionId::Group, "--group", nullptr, "G", S::Options,
     "add: puts the camera in group G as well; repeatable", R::kOption},
    {kRtspOption, "--rtsp", nullptr, "URL", S::Options,
     "add: a stream camera at rtsp://HOST[:PORT]/PATH (port {rtsp-port} when\n"
     "none is given), without user or password; --name is needed",
     R::kOption},
    {kCredentialsFileOption, "--credentials-file", nullptr, "FILE", S::Options,
     "add --rtsp: the camera's user and password, one line\n"
     "USER:PASSWORD in FILE of mode 0600; its absolute path is kept,\n"
     "never what it holds",
     R::kOption},
    {kLoudnessOffsetOption, "--loudness-offset", nullptr, "DB", S::Options,
     "set: -6 to +6 dB on the target loudness when a sound is\n"
     "prepared for the camera; a group's (group:NAME) adds to its\n"
     "cameras' own",
     R::kOption},
    {kRoundsOption, "--rounds", nullptr, "N", S::Options,
     "check: this many rounds, one every --interval (default 1)", R::kOption},
    {kIntervalOption, "--interval", nullptr, "S", S::Options,
     "check: seconds from one round's start to the next (default\n"
     "{check-interval}), over which a round's checks are spread; a single\n"
     "round without it checks at once",
     R::kOption},
    {OptionId::TimeLimit, "--time-limit", nullptr, "S", S::Options,
     "check: give up a camera's check after S seconds (default {check-limit})", R::kOption},
    {OptionId::Jobs, "--jobs", nullptr, "N", S::Options,
     "check: cameras checked at a time, 1-{jobs-max} (default {check-jobs})", R::kOption},
};

// The help's words for health/'s defaults, held to them here.
static_assert(health::kDefaultInterval == std::chrono::seconds(30));
// The constant is in milliseconds and the help word in seconds, so 5000 here belongs to "5" below.
// If a default changes, the build stops until both are brought in line.
static_assert(health::kDefaultCheckTimeLimitMs == 5000);
static_assert(health::kDefaultCheckJobs == 4);
static_assert(inventory::kDefaultRtspPort == 554);
// These stand for the words in braces in the rows above. {jobs-max} is not among them and has to
// be supplied from elsewhere.
constexpr HelpWord kHelpWords[] = {
    {"{rtsp-port}", "554"},
    {"{check-interval}", "30"},
    {"{check-limit}", "5"},
    {"{check-jobs}", "4"},
};

constexpr OptionGroup kOptions[] = {kOwnOptions, kHelpOption};

}  // namespace

// The arrays are handed over by reference and not copied, which works because they are constants
// that last as long as the program. PrintHelp and RunCameras are named here as the command's help
// and its entry.
constinit const CommandDescriptor kCamerasCommand = {
    "cameras",
    "the cameras known by name: list, check, add, group, import, export",
    "cameras list [--json]\n"
    "cameras check [REF...] [--json] [--rounds N] [--interval S]\n"
    "                    [--time-limit S] [--jobs N]\n"
    "cameras add HOST[:PORT] [--name N] [--mac M] [--group G...]\n"
    "cameras add --rtsp URL --name N [--credentials-file FILE]\n"
    "                    [--mac M] [--group G...]\n"
    "cameras remove CAMERA...\n"
    "cameras rename CAMERA NEWNAME\n"
    "cameras group NAME CAMERA...\n"
    "cameras ungroup NAME CAMERA...\n"
    "cameras import FILE\n"
    "cameras export [--csv | --json]\n"
    "cameras show REF...\n"
    "cameras set REF... --loudness-offset DB",
    kOptions,
    kSubcommands,
    kExamples,
    false,
    PrintHelp,
    RunCameras,
    false,
    kHelpWords,
};
