// SPDX-License-Identifier: MIT
#pragma once
// The per-user cache of prepared sounds: KEY.mp3 and KEY.info side by side; an entry whose
// MP3 does not match its info is ignored (and overwritten by the next store).
#include <string>

#include "audio/SoundPrepare.h"

namespace audio {

// sonvelle/prepared in the user's cache folder (platform/user_folders.h); empty, and so no
// cache, when the user has none.
std::string DefaultCacheFolder();

class PrepareCache {
 public:
  explicit PrepareCache(std::string folder) : m_folder(std::move(folder)) {}

  // True with the entry's result and the path of its MP3 when a whole entry is there.
  bool Lookup(const std::string& key, PrepareResult* result, std::string* mp3) const;
  // Best effort: a cache that cannot be written costs the next run time, nothing else.
  void Store(const std::string& key, const std::string& mp3, const PrepareResult& result) const;

  std::string Mp3Path(const std::string& key) const { return m_folder + "/" + key + ".mp3"; }
  std::string InfoPath(const std::string& key) const { return m_folder + "/" + key + ".info"; }

 private:
  std::string m_folder;
};

}  // namespace audio
