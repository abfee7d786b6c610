// SPDX-License-Identifier: MIT
#pragma once
// The user's folders, found one way for every part of the program: XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME or XDG_STATE_HOME when it is an absolute path; otherwise the
// usual folder under HOME when HOME is absolute; otherwise the same under the home folder the
// user database gives for this user. Without any of those there is no folder: the path is
// empty and the caller says so. Plain C++, so the finder library and the sound code take it too.
#include <string>
#include <string_view>

namespace platform {

enum class UserFolder { Config, Data, Cache, State };

// The base folder of that kind, with no trailing '/' (but "/" itself), or "" when none can be
// found.
std::string UserFolderPath(UserFolder kind);
// relative ("sonvelle/registry") under that folder, or "" when there is no folder.
std::string UserFilePath(UserFolder kind, std::string_view relative);

// The same decision from given values (an unset variable is an empty view); what
// UserFolderPath uses with this process's environment and user database.
std::string UserFolderFrom(UserFolder kind, std::string_view xdgValue, std::string_view home,
                           std::string_view accountHome);

// The environment variable of that kind ("XDG_CONFIG_HOME"...), for messages.
const char* UserFolderVariable(UserFolder kind);

// Why UserFolderPath gave "", in words for a message that names the folder's use.
std::string NoUserFolderText(UserFolder kind);

}  // namespace platform
