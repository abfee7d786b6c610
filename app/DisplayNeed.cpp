// SPDX-License-Identifier: MIT
#include "app/DisplayNeed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DisplayEnvironment ThisDisplayEnvironment() {
  return {Env("QT_QPA_PLATFORM"), Env("DISPLAY"), Env("WAYLAND_DISPLAY")};
}

std::optional<std::string> MissingDisplay(const ToolkitRequest& request,
                                          const DisplayEnvironment& env) {
  const bool x11 = !env.display.empty() || request.display;
  const std::string& platforms = request.platform.empty() ? env.qpaPlatform : request.platform;
  if (platforms.empty()) {
    if (x11 || !env.waylandDisplay.empty()) return std::nullopt;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  // The toolkit tries a list "a;b" in order, each entry a name with ":options".
  std::string_view rest = platforms;
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    const std::string_view name = entry.substr(0, entry.find(':'));
    // A Wayland compositor may sit on its default socket with WAYLAND_DISPLAY unset, so only
    // the toolkit's own attempt can tell; the start watch covers its failure.
    if (name != "xcb" || x11) return std::nullopt;
  }
  return "the platform '" + platforms + "' needs DISPLAY, which is not set";
}

int ReportNoDisplay(const std::string& reason) {
  std::fprintf(stderr,
               "sonvelle: cannot open a window: %s\n"
               "sonvelle: the desktop program needs a display (X11 or Wayland); sonvelle-cli does\n"
               "the same camera work without one (sonvelle-cli --help)\n",
               reason.c_str());
  std::fflush(stderr);
  return 1;
}
