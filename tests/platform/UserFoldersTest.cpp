// SPDX-License-Identifier: MIT
// The user's folders: the decision as a table, the same decision from this process's own
// environment and user database, and every part that keeps a file finding it in one place.
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <optional>
#include <string>

#include "audio/PrepareCache.h"
#include "inventory/InventoryStore.h"
#include "platform/store/store_file.h"
#include "schedule/UnitFolder.h"

namespace {

using platform::UserFolder;

// One row of inputs and the folder they must lead to. An empty input stands for a variable or home
// that is not there, and an empty expected text means that no folder can be named.
struct FolderCase {
  const char* name;
  UserFolder kind;
  const char* xdg;
  const char* home;
  const char* account;
  const char* expected;
};

// The first absolute path wins, in the order variable, HOME, account home. The variable's path is
// used as it is, while a home gets the kind's subfolder: with HOME "home/u" and the account home
// "/acct", the cache is "/acct/.cache". Trailing slashes are cut, but the root keeps its only one,
// and the root as HOME gives "/.config" with a single slash.
constexpr FolderCase kCases[] = {
    {"config from its variable", UserFolder::Config, "/x/config", "/home/u", "/acct", "/x/config"},
    {"data from its variable", UserFolder::Data, "/x/data", "/home/u", "/acct", "/x/data"},
    {"cache from its variable", UserFolder::Cache, "/x/cache", "/home/u", "/acct", "/x/cache"},
    {"state from its variable", UserFolder::State, "/x/state", "/home/u", "/acct", "/x/state"},
    {"config under HOME", UserFolder::Config, "", "/home/u", "/acct", "/home/u/.config"},
    {"data under HOME", UserFolder::Data, "", "/home/u", "/acct", "/home/u/.local/share"},
    {"cache under HOME", UserFolder::Cache, "", "/home/u", "/acct", "/home/u/.cache"},
    {"state under HOME", UserFolder::State, "", "/home/u", "/acct", "/home/u/.local/state"},
    {"a relative variable is ignored", UserFolder::Config, "rel/cfg", "/home/u", "",
     "/home/u/.config"},
    {"trailing slashes go", UserFolder::Cache, "/x/cache//", "/home/u", "", "/x/cache"},
    {"HOME's trailing slash goes", UserFolder::Config, "", "/home/u/", "", "/home/u/.config"},
    {"the root as variable", UserFolder::Config, "/", "/home/u", "", "/"},
    {"the root as HOME", UserFolder::Config, "", "/", "", "/.config"},
    {"a relative HOME: the account's", UserFolder::Cache, "", "home/u", "/acct", "/acct/.cache"},
    {"no HOME: the account's", UserFolder::State, "", "", "/acct/", "/acct/.local/state"},
    {"a relative account home: none", UserFolder::Config, "", "", "acct", ""},
    {"nothing at all: none", UserFolder::Data, "", "", "", ""},
};

// The inputs are passed as arguments, so the table needs no change to the process's environment.
TEST(UserFoldersTest, TheDecisionForEachCase) {
  for (const FolderCase& c : kCases) {
    EXPECT_EQ(platform::UserFolderFrom(c.kind, c.xdg, c.home, c.account), c.expected) << c.name;
  }
}

// Sets or unsets variables for one test and puts the old values back afterwards.
class Environment {
 public:
  // A variable that was not set before is removed again, not left as an empty text. Being a
  // destructor, this also runs when a failed ASSERT leaves the test early.
  ~Environment() {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // The old value has to be saved before the change, or the test's own value would be put back. A
  // null value unsets the variable.
  void Set(const char* name, const char* value) {
    Save(name);
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }

 private:
  // Only the first call for a name records anything. A test that sets HOME three times still gets
  // back the value from before the first, not one of its own.
  void Save(const char* name) {
    for (const auto& saved : m_saved)
      if (saved.first == name) return;
    // The text is copied at once, because the pointer from getenv may not outlast the next change
    // to the environment.
    const char* old = std::getenv(name);
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  // Holds each name at most once, so the order of restoring does not matter. An empty optional
  // marks a variable that was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Gives an empty text if the user database has no entry or no folder for this user. The text is
// copied out, since getpwuid's result may be overwritten by a later call.
std::string AccountHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Takes the sources away one by one: first the variable decides, then HOME, and at the end only
// the account's home is left.
TEST(UserFoldersTest, ThisProcessReadsItsEnvironmentThenItsAccount) {
  Environment env;
  env.Set("XDG_DATA_HOME", "/x/data");
  env.Set("HOME", "/home/someone");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(platform::UserFolderPath(UserFolder::Data), "/x/data");
  EXPECT_EQ(platform::UserFolderPath(UserFolder::Config), "/home/someone/.config");
  EXPECT_EQ(platform::UserFilePath(UserFolder::Config, "sonvelle/registry"),
            "/home/someone/.config/sonvelle/registry");
  // Joining a file to the root must not double the slash: "/" and "sonvelle/registry" give
  // "/sonvelle/registry".
  env.Set("XDG_CONFIG_HOME", "/");
  EXPECT_EQ(platform::UserFilePath(UserFolder::Config, "sonvelle/registry"), "/sonvelle/registry");

  // The expected folder comes from the real user database, so the rest of the test needs an
  // account with an absolute home.
  const std::string account = AccountHome();
  ASSERT_TRUE(account.starts_with('/')) << "this user has no home folder in the user database";
  // An account whose home is the root must give "/.cache", not "//.cache".
  const std::string accountFolder = (account == "/" ? "" : account) + "/.cache";
  env.Set("XDG_CACHE_HOME", nullptr);
  env.Set("HOME", nullptr);
  EXPECT_EQ(platform::UserFolderPath(UserFolder::Cache), accountFolder);
  // A relative HOME counts as none, so the answer stays the same as with HOME unset.
  env.Set("HOME", "relative/home");
  EXPECT_EQ(platform::UserFolderPath(UserFolder::Cache), accountFolder);
}

TEST(UserFoldersTest, EveryKeeperOfAFileAsksTheSameFolders) {
  Environment env;
  // Cleared so that values from the shell that runs the tests cannot reach the calls below.
  env.Set("SONVELLE_REGISTRY_FILE", nullptr);
  env.Set("SONVELLE_INVENTORY_FILE", nullptr);
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("XDG_CACHE_HOME", nullptr);
  env.Set("HOME", "/home/someone");
  // Where these files were before they shared one home, for a normal HOME.
  EXPECT_EQ(platform::settings_store::StorePath(), "/home/someone/.config/sonvelle/registry");
  EXPECT_EQ(inventory::InventoryPath(),
            QStringLiteral("/home/someone/.config/sonvelle/cameras.json"));
  EXPECT_EQ(audio::DefaultCacheFolder(), "/home/someone/.cache/sonvelle/prepared");
  EXPECT_EQ(schedule::UserUnitFolder(), QStringLiteral("/home/someone/.config/systemd/user"));

  // The same functions are asked again in the same process, so a path remembered from the first
  // round would fail here. The new config folder moves the registry, the camera list and the
  // units; the relative cache variable is ignored, which leaves the prepared files under HOME.
  env.Set("XDG_CONFIG_HOME", "/x/config");
  env.Set("XDG_CACHE_HOME", "relative/cache");
  EXPECT_EQ(platform::settings_store::StorePath(), "/x/config/sonvelle/registry");
  EXPECT_EQ(inventory::InventoryPath(), QStringLiteral("/x/config/sonvelle/cameras.json"));
  EXPECT_EQ(audio::DefaultCacheFolder(), "/home/someone/.cache/sonvelle/prepared");
  EXPECT_EQ(schedule::UserUnitFolder(), QStringLiteral("/x/config/systemd/user"));
}

}  // namespace
