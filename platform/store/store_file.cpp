// SPDX-License-Identifier: MIT
// The settings store's file: found per user, read and replaced under a lock file
// so that processes of the same user never lose each other's values. Finding, locking
// and replacing are platform/store/owned_file.h's, as for every file this program keeps.
#include "platform/store/store_file.h"

#include <cstdlib>

#include "platform/store/owned_file.h"
#include "platform/user_folders.h"

namespace platform::settings_store {

namespace {

namespace owned = platform::owned_file;

// Far beyond any real store; a larger file is not read.
constexpr size_t kMaxStoreBytes = 16u << 20;

thread_local std::string t_lastError;

long Fail(long code, const std::string& text) {
  t_lastError = "the settings store " + text;
  return code;
}

// The store's code for what went wrong, and its words: a link that leads nowhere is the
// store's path, the lock and folder say so themselves, anything else is about the file.
long Failed(const owned::Outcome& outcome) {
  if (outcome.fault == owned::Fault::Dangling || outcome.fault == owned::Fault::Loop)
    return Fail(kCantResolve, "path " + outcome.text);
  if (outcome.fault == owned::Fault::TooLarge)
    return Fail(kBadStore, outcome.path + " is larger than any store this program writes");
  const bool namesFile = outcome.text.compare(0, outcome.path.size(), outcome.path) == 0;
  return Fail(kAccessDenied, (namesFile ? "file " : "") + outcome.text);
}

// Ok or kNotFound with the text in *out, or the failure.
long ReadText(const std::string& file, std::string* out) {
  const owned::Outcome read = owned::ReadWhole(file, kMaxStoreBytes, out);
  if (read.fault == owned::Fault::Missing) return kNotFound;
  return read.ok() ? kOk : Failed(read);
}

}  // namespace

std::string StorePath() {
  if (const char* path = std::getenv("SONVELLE_REGISTRY_FILE"); path != nullptr && *path != '\0')
    return path;
  return platform::UserFilePath(platform::UserFolder::Config, "sonvelle/registry");
}

std::string LastError() { return t_lastError; }

long ReadContents(const std::string& path, Contents* out) {
  t_lastError.clear();
  owned::Place place;
  if (const owned::Outcome found = owned::Locate(path, {false, true}, &place); !found.ok())
    return Failed(found);
  std::string text;
  if (const long rc = ReadText(place.file, &text); rc != kOk) return rc;
  if (!Parse(text, out))
    return Fail(kBadStore, "is damaged (" + place.file + "); it was left as it is");
  return kOk;
}

long Transact(bool write, const Operation& op) {
  t_lastError.clear();
  const std::string named = StorePath();
  if (named.empty())
    return Fail(kAccessDenied,
                "cannot be kept: " + platform::NoUserFolderText(platform::UserFolder::Config));
  owned::Place place;
  if (const owned::Outcome found = owned::Locate(named, {}, &place); !found.ok())
    return Failed(found);
  owned::Lock lock;
  if (const owned::Outcome locked = lock.Take(place.lock, write, -1); !locked.ok())
    return Failed(locked);

  std::string text;
  const long read = ReadText(place.file, &text);
  if (read != kOk && read != kNotFound) return read;
  Contents contents;
  if (read == kOk && !Parse(text, &contents))
    return Fail(kBadStore, "is damaged (" + place.file + "); it was left as it is");
  Change change;
  const long result = op(contents, &change);
  if (!change.changed || !write) return result;
  if (const owned::Outcome refused = owned::RefuseReadOnly(place.file); !refused.ok())
    return Failed(refused);
  const owned::Outcome written =
      owned::ReplaceWhole(place.file, Serialize(contents), owned::Mode::Private, change.lasting);
  return written.ok() ? result : Failed(written);
}

}  // namespace platform::settings_store
