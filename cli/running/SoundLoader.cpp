// SPDX-License-Identifier: MIT
// The library is opened by its path beside the program's private libraries, as the program's
// RUNPATH would find it: a search by name would go by the RUNPATH of whoever calls the loader,
// which under the sanitizers is their runtime, not this program. It stays open until the end.
#include "cli/running/SoundLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "audio/SoundLibrary.h"

namespace {

// Opens the sound library when a preparation is first asked for and calls it through function
// pointers found by name. Opened fills one static Entries under call_once, so threads that come
// together share a single attempt, and its outcome holds until the process ends: a failed open is
// not tried again. Each Loaded function returns the stored error if there is one, and otherwise
// passes its arguments by address along with a result for the library to fill.
struct Entries {
  PrepareSoundEntry prepareSound = nullptr;
  PrepareSpeechEntry prepareSpeech = nullptr;
  PreparePcmEntry preparePcm = nullptr;
  std::string error;  // why they are missing
};

const Entries& Opened() {
  static Entries entries;
  static std::once_flag once;
  std::call_once(once, [] {
    std::error_code failed;
    // The link leads to the running binary, whatever the working directory or the name it was
    // started by.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Normalising folds the .. parts by text alone: /opt/app/bin joined with ../lib/x.so would
    // give /opt/app/lib/x.so.
    const std::string path =
        (program.parent_path() / SONVELLE_BIN_TO_PRIVATE_LIBDIR / kSoundLibraryFile)
            .lexically_normal()
            .string();
    // RTLD_NOW resolves the symbols here, so an unresolved one shows up as an error to report and
    // not in the middle of a preparation. RTLD_LOCAL keeps the library's symbols from serving
    // others opened later.
    void* library = failed ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = failed ? nullptr : ::dlerror();
      entries.error =
          std::string("the sound library ") + kSoundLibraryFile + " could not be opened (" +
          (why ? std::string(why) : "this program's path is unknown: " + failed.message()) + ")";
      return;
    }
    entries.prepareSound =
        reinterpret_cast<PrepareSoundEntry>(::dlsym(library, kPrepareSoundEntry));
    entries.prepareSpeech =
        reinterpret_cast<PrepareSpeechEntry>(::dlsym(library, kPrepareSpeechEntry));
    entries.preparePcm = reinterpret_cast<PreparePcmEntry>(::dlsym(library, kPreparePcmEntry));
    // All three are required even if just one is wanted, so that callers need to test nothing but
    // error.
    if (entries.prepareSound == nullptr || entries.prepareSpeech == nullptr ||
        entries.preparePcm == nullptr)
      entries.error = std::string("the sound library ") + kSoundLibraryFile +
                      " lacks its entry points; it belongs to another version of this program";
  });
  return entries;
}

audio::PrepareResult Failed(const std::string& error) {
  audio::PrepareResult result;
  result.error = error;
  return result;
}

}  // namespace

audio::PrepareResult LoadedPrepareSound(const std::string& in, const std::string& out,
                                        const audio::PrepareOptions& options) {
  const Entries& entries = Opened();
  if (!entries.error.empty()) return Failed(entries.error);
  audio::PrepareResult result;
  // dlsym checks no types: the entry's signature and the layout of these C++ types must be the
  // same in the program and the library.
  entries.prepareSound(&in, &out, &options, &result);
  return result;
}

audio::PrepareResult LoadedPrepareSpeech(const std::string& text, const std::string& out,
                                         const audio::SpeechOptions& speech,
                                         const audio::PrepareOptions& options) {
  const Entries& entries = Opened();
  if (!entries.error.empty()) return Failed(entries.error);
  audio::PrepareResult result;
  entries.prepareSpeech(&text, &out, &speech, &options, &result);
  return result;
}

audio::PcmResult LoadedPreparePcm(const std::string& in, const audio::PcmOptions& options) {
  const Entries& entries = Opened();
  audio::PcmResult result;
  if (!entries.error.empty()) {
    result.error = entries.error;
    return result;
  }
  entries.preparePcm(&in, &options, &result);
  return result;
}
