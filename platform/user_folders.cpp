// SPDX-License-Identifier: MIT
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Finds a user's base folder from the environment or the user database. UserFolderPath gathers the
// values and UserFolderFrom decides among them without touching the system, so the choice can be
// made from given values. The table pairs each kind with its variable and its place under a home
// folder; a kind and its row must stay together.
struct FolderKind {
  UserFolder kind;
  const char* variable;
  const char* underHome;
};

constexpr FolderKind kKinds[] = {
    {UserFolder::Config, "XDG_CONFIG_HOME", ".config"},
    {UserFolder::Data, "XDG_DATA_HOME", ".local/share"},
    {UserFolder::Cache, "XDG_CACHE_HOME", ".cache"},
    {UserFolder::State, "XDG_STATE_HOME", ".local/state"},
};

const FolderKind& KindOf(UserFolder kind) {
  for (const FolderKind& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[0];
}

// Trailing '/' go, but the root stays "/".
std::string WithoutTrailingSlash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string Joined(const std::string& folder, std::string_view below) {
  // The root is the one folder that ends in '/', so it is dropped first: "/" and ".config" give
  // "/.config", not "//.config".
  return (folder == "/" ? std::string() : folder) + "/" + std::string(below);
}

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string AccountHome() {
  const long hinted = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest; 16384 bytes are used then.
  std::vector<char> buffer(hinted > 0 ? static_cast<size_t>(hinted) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr)
    return {};
  // pw_dir points into buffer, so the text is copied into the returned string before buffer is
  // freed.
  return found->pw_dir;
}

}  // namespace

std::string UserFolderFrom(UserFolder kind, std::string_view xdgValue, std::string_view home,
                           std::string_view accountHome) {
  // A relative or empty value counts as unset and the next source is tried. An absolute one is the
  // folder itself, with nothing added below it.
  if (xdgValue.starts_with('/')) return WithoutTrailingSlash(xdgValue);
  const FolderKind& k = KindOf(kind);
  if (home.starts_with('/')) return Joined(WithoutTrailingSlash(home), k.underHome);
  if (accountHome.starts_with('/')) return Joined(WithoutTrailingSlash(accountHome), k.underHome);
  return {};
}

std::string UserFilePath(UserFolder kind, std::string_view relative) {
  const std::string folder = UserFolderPath(kind);
  return folder.empty() ? std::string() : Joined(folder, relative);
}

std::string UserFolderPath(UserFolder kind) {
  const std::string_view xdg = Variable(KindOf(kind).variable);
  const std::string_view home = Variable("HOME");
  // The user database is asked only when the environment does not decide.
  if (xdg.starts_with('/') || home.starts_with('/')) return UserFolderFrom(kind, xdg, home, {});
  // The string from AccountHome() lives until this statement ends, long enough for the view of it,
  // and the result is a string of its own.
  return UserFolderFrom(kind, xdg, home, AccountHome());
}

const char* UserFolderVariable(UserFolder kind) { return KindOf(kind).variable; }

std::string NoUserFolderText(UserFolder kind) {
  return std::string("there is no folder for it: neither ") + UserFolderVariable(kind) +
         " nor HOME is an absolute path, and the user database names no home folder";
}

}  // namespace platform
