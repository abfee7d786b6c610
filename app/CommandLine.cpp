// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "res/ProgramVersion.h"

namespace {

constexpr const char* kUsage = "usage: sonvelle [--version] [--help] [toolkit options]\n";

// How a toolkit option takes its value: none, the next argument, or either that or "=VALUE".
enum class Value { kNone, kNext, kNextOrEquals };

struct ToolkitOption {
  std::string_view name;  // without its leading dash; the toolkit takes one dash or two
  Value value;
};

// The options the toolkit (its application objects and its X11 and Wayland platforms) reads
// from the command line and removes before the program sees it.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", Value::kNext},
    {"platformpluginpath", Value::kNext},
    {"platformtheme", Value::kNext},
    {"plugin", Value::kNext},
    {"qwindowgeometry", Value::kNext},
    {"qwindowicon", Value::kNext},
    {"qwindowtitle", Value::kNext},
    {"display", Value::kNext},
    {"geometry", Value::kNext},
    {"title", Value::kNext},
    {"icon", Value::kNext},
    {"name", Value::kNext},
    {"visual", Value::kNext},
    {"style", Value::kNextOrEquals},
    {"stylesheet", Value::kNextOrEquals},
    {"session", Value::kNextOrEquals},
    {"qmljsdebugger", Value::kNextOrEquals},
    {"reverse", Value::kNone},
    {"widgetcount", Value::kNone},
    {"nograb", Value::kNone},
    {"dograb", Value::kNone},
    {"sync", Value::kNone},
    {"testability", Value::kNone},
};

const ToolkitOption* FindToolkitOption(std::string_view name) {
  for (const ToolkitOption& option : kToolkitOptions)
    if (option.name == name) return &option;
  return nullptr;
}

void PrintHelp(std::FILE* out) {
  std::fputs(kUsage, out);
  std::fprintf(
      out,
      "Finds network cameras with SD card and loudspeaker on the local network, logs in,\n"
      "uploads MP3 files into their five music slots and plays them, in a window.\n"
      "Options of the Qt toolkit (e.g. -platform NAME, -style NAME) are accepted too;\n"
      "anything else is a usage error (exit status 2). Without a display the program\n"
      "says so and exits with status 1: sonvelle-cli does the same work in a terminal.\n\n"
      "  --version  print the version and exit\n"
      "  --help     this text\n\n"
      "environment:\n"
      "  SONVELLE_DISCOVERY_PORT   UDP port of the search (default 41174)\n"
      "  SONVELLE_DISCOVERY_ADDRS  comma-separated IPv4 addresses to probe, not the broadcasts\n"
      "  SONVELLE_REGISTRY_FILE    settings file, not ~/.config/sonvelle/registry\n");
}

}  // namespace

std::optional<int> RunInfoOption(int argc, char** argv) {
  // Index 0 is the program's own name. The first match returns, so "--help --version" prints only
  // the help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      res::PrintProgramVersion(stdout, "sonvelle");
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp(stdout);
      return 0;
    }
  }
  // Empty rather than 0, which is a real exit status: main tests the optional, not the number.
  return std::nullopt;
}

std::optional<ToolkitRequest> ReadToolkitOptions(int argc, char** argv, std::string* problem) {
  ToolkitRequest request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view name = arg;
    if (name.substr(0, 2) == "--")
      name.remove_prefix(2);
    else if (name.substr(0, 1) == "-")
      name.remove_prefix(1);
    else {
      *problem = "unexpected argument '" + std::string(arg) + "'";
      return std::nullopt;
    }
    const size_t equals = name.find('=');
    const ToolkitOption* option = FindToolkitOption(name.substr(0, equals));
    if (name.empty() || !option ||
        (equals != std::string_view::npos && option->value != Value::kNextOrEquals)) {
      *problem = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = name.substr(equals + 1);
    } else if (option->value != Value::kNone) {
      if (i + 1 >= argc) {
        *problem = "option '" + std::string(arg) + "' needs a value";
        return std::nullopt;
      }
      value = argv[++i];
    }
    if (option->name == "platform") request.platform = value;
    if (option->name == "display") request.display = true;
  }
  return request;
}

int ReportUsageError(const std::string& problem) {
  std::fprintf(stderr, "sonvelle: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  std::fputs("Try 'sonvelle --help' for more.\n", stderr);
  return 2;
}
