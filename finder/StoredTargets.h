// SPDX-License-Identifier: MIT
#pragma once
// The user's stored search targets, read from the per-user settings store without the
// toolkit: the finder reads them at the start of every search.
#include <string>
#include <vector>

namespace pelq {

// Where the settings store and the value live; the desktop program and the CLI write the
// value through the store's own interface.
constexpr const char* kTargetsKey = "Software\\Sonvelle";
constexpr const char* kTargetsValue = "SearchTargets";

// The store file: $SONVELLE_REGISTRY_FILE, else $XDG_CONFIG_HOME (or ~/.config)/sonvelle/registry.
std::string SettingsStorePath();

// The text of the stored value (UTF-16 REG_SZ, one target per line), as 8-bit text. Empty
// when the store, the value or a whole file is missing, when the value is not a REG_SZ, or
// when it holds a character outside ASCII: a search then probes no stored target.
std::string ReadStoredTargets(const std::string& storeText);
std::string ReadStoredTargetsFile(const std::string& path);

}  // namespace pelq
