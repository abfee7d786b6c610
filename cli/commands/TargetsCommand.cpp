// SPDX-License-Identifier: MIT
// sonvelle-cli targets: the user's list of search targets, which every search probes by
// unicast beside the broadcasts.
#include <cstdio>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "cli/commands/Commands.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SharedOptions.h"
#include "cli/reports/Messages.h"
#include "discovery/SearchTargetList.h"
#include "discovery/SearchTargetStore.h"
#include "fleet/ShownText.h"

namespace {

void PrintHelp(FILE* out) {
  std::fputs(UsageLines(kTargetsCommand).toLocal8Bit().constData(), out);
  std::fputs(
      "The search targets of this user: addresses and ranges that every search (of this\n"
      "program and of the desktop program) probes by unicast, for cameras that broadcasts\n"
      "do not reach, such as those behind a router.\n\n"
      "  TARGET   an IPv4 address (192.168.7.20) or a range up to a /22 (192.168.7.0/24);\n"
      "           a range's network and broadcast addresses are not probed\n",
      out);
  std::fputs(OptionHelp(kTargetsCommand, HelpSection::Options, 9, 11).toLocal8Bit().constData(),
             out);
  std::fputs(
      "\nAfter a lone -- nothing more is read as an option.\n\n"
      "exit status: 0 done (add of a listed target included), 1 remove of a target that is\n"
      "not listed, a full list or a settings store that cannot be used, 2 usage error\n",
      out);
}

int Usage(const QString& why) { return UsageError(kTargetsCommand, why); }

int StoreFailed(long code) {
  SayToUser(kTargetsCommand, discovery::StoreErrorText(code));
  return kExitFailed;
}

constexpr const char* kSubcommands[] = {"list", "add", "remove"};
constexpr const char* kExamples[] = {"sonvelle-cli targets add 192.168.7.0/24"};

int RunTargets(int argc, char** argv) {
  std::vector<std::string> words;  // the subcommand and its TARGET
  OptionReader args(kTargetsCommand, argc, argv);
  for (OptionReader::Step step; (step = args.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) return Usage(args.Problem());
    if (step == OptionReader::Step::Operand) {
      words.push_back(args.Text().toLocal8Bit().toStdString());
      continue;
    }
    PrintHelp(stdout);  // --help is the one option targets takes
    return kExitOk;
  }
  if (words.empty()) return Usage(QStringLiteral("a subcommand is needed: list, add or remove"));
  const std::string& sub = words[0];
  const bool list = sub == "list";
  const bool add = sub == "add";
  const bool remove = sub == "remove";
  if (!list && !add && !remove)
    return Usage(QStringLiteral("unknown subcommand; use list, add or remove"));
  if (list && words.size() != 1) return Usage(QStringLiteral("list takes no argument"));
  if (!list && words.size() != 2) return Usage(QStringLiteral("add and remove take one TARGET"));
  const char* targetArg = list ? "" : words[1].c_str();

  if (list) {
    QStringList targets;
    if (const long rc = discovery::LoadSearchTargets(&targets); rc != 0) return StoreFailed(rc);
    for (const QString& target : targets) std::printf("%s\n", target.toLocal8Bit().constData());
    return kExitOk;
  }

  // Load, change and save in one transaction: another add at the same moment waits for it.
  const QString text = QString::fromLocal8Bit(targetArg);
  QString canonical, why;
  discovery::TargetEdit edit = discovery::TargetEdit::kInvalid;
  const long rc = discovery::EditSearchTargets([&](QStringList* targets) {
    edit = add ? discovery::AddTarget(targets, text, &canonical, &why)
               : discovery::RemoveTarget(targets, text, &canonical, &why);
    return edit == discovery::TargetEdit::kAdded || edit == discovery::TargetEdit::kRemoved;
  });
  if (rc != 0) return StoreFailed(rc);
  switch (edit) {
    case discovery::TargetEdit::kInvalid:
      return Usage(QStringLiteral("'%1': %2").arg(ShownText(text), why));
    case discovery::TargetEdit::kTooMany:
      SayToUser(kTargetsCommand, QStringLiteral("%1: %2").arg(canonical, why));
      return kExitFailed;
    case discovery::TargetEdit::kAlreadyListed:
      std::printf("%s is listed already\n", canonical.toLocal8Bit().constData());
      return 0;
    case discovery::TargetEdit::kNotListed:
      SayToUser(kTargetsCommand, QStringLiteral("%1 is not in the list").arg(canonical));
      return kExitFailed;
    case discovery::TargetEdit::kAdded:
    case discovery::TargetEdit::kRemoved: break;
  }
  std::printf("%s %s\n", add ? "added" : "removed", canonical.toLocal8Bit().constData());
  return 0;
}

constexpr OptionGroup kOptions[] = {kHelpOption};

}  // namespace

constinit const CommandDescriptor kTargetsCommand = {
    "targets",
    "list, add or remove the addresses every search also probes",
    "targets list\ntargets add TARGET\ntargets remove TARGET",
    kOptions,
    kSubcommands,
    kExamples,
    false,
    PrintHelp,
    RunTargets,
};
