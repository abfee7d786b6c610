// SPDX-License-Identifier: MIT
#include "res/StringTable.h"

#include "res/ResourceIds.h"

namespace res {
namespace {

// Finds the program's menu and message texts by resource number in a constant table and turns the
// match from UTF-8 into a QString.
struct StringEntry {
  int id;
  const char* text;
};

constexpr StringEntry kStrings[] = {
    {kAboutMenuString, "&About Sonvelle..."},
    {kSocketsFailedString, "Windows sockets initialization failed."},
    {kSchedulesMenuString, "&Schedules..."},
    {kAnnounceMenuString, "A&nnounce..."},
    {kSearchEveryMenuString, "Search every 15 s"},
};

}  // namespace

QString LoadString(int id) {
  for (const StringEntry& e : kStrings) {
    // The first match wins, so a repeated number would hide the later entry.
    if (e.id == id) return QString::fromUtf8(e.text);
  }
  return QString();
}

}  // namespace res
