// SPDX-License-Identifier: MIT
#pragma once
// The settings store's file, without the toolkit: where it lives, a locked
// transaction over its contents, a lock-free read, and why the last call failed.
#include <functional>
#include <string>

#include "platform/store/store_format.h"

namespace platform::settings_store {

// The registry stand-in's result codes, which these calls share.
constexpr long kOk = 0;
constexpr long kNotFound = 2;
constexpr long kAccessDenied = 5;
constexpr long kBadStore = 1009;
constexpr long kCantResolve = 1921;

// $SONVELLE_REGISTRY_FILE, else $XDG_CONFIG_HOME (when absolute, or ~/.config)/sonvelle/registry.
std::string StorePath();

// What an operation did: changed asks for the file to be replaced; lasting asks for
// its folder to be flushed too, so that the rename itself survives a crash.
struct Change {
  bool changed = false;
  bool lasting = true;
};
using Operation = std::function<long(Contents& contents, Change* change)>;

// Runs op on the current contents under a lock held across processes (exclusive
// when write is set); a write whose op reports a change replaces the file
// atomically. A missing file reads as empty. A path that is a symbolic link is
// followed: the target is replaced, the link kept, and the lock is the path's own
// (PATH.lock beside the link). Returns op's result, or kBadStore for a damaged
// file, kCantResolve for a dangling link or a link loop, kAccessDenied when the
// file cannot be read or written, its owner made it read-only, it is not a regular
// file (a FIFO is refused, never opened), its folder may be changed by other users
// or the lock is a link or not this user's; the file is then left byte for byte as
// it was and LastError() says why.
long Transact(bool write, const Operation& op);

// Reads the file at path without the lock (the writer renames whole files into
// place). kNotFound when missing, kBadStore when damaged or past 16 MiB,
// kCantResolve or kAccessDenied as above.
long ReadContents(const std::string& path, Contents* out);

// Why the calling thread's last failed call failed, naming the store's path and
// the cause; empty after a call that succeeded.
std::string LastError();

}  // namespace platform::settings_store
