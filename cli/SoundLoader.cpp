// SPDX-License-Identifier: MIT
// The library is found on the program's own library path (the folder of the finder library)
// and stays open until the process ends.
#include "cli/SoundLoader.h"

#include <dlfcn.h>

#include <mutex>

#include "audio/SoundLibrary.h"

namespace {

// Forwards the two prepare calls to a sound library that is opened at the first of them. That
// first call, from whichever thread, fills one shared Entries with both entry points or with an
// error text, and nothing writes to it afterwards. Each call looks at the error before it touches
// a pointer, so a library that did not open gives a failed result and not a call through null.
struct Entries {
  PrepareSoundEntry prepareSound = nullptr;
  PrepareSpeechEntry prepareSpeech = nullptr;
  std::string error;  // why they are missing
};

const Entries& Opened() {
  static Entries entries;
  static std::once_flag once;
  std::call_once(once, [] {
    // RTLD_NOW resolves the library's functions here, so one that is missing fails with a reason
    // now and not in the middle of a sound.
    void* library = ::dlopen(kSoundLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      entries.error = std::string("the sound library ") + kSoundLibraryFile +
                      " could not be opened (" + (why ? why : "no reason given") + ")";
      return;
    }
    entries.prepareSound =
        reinterpret_cast<PrepareSoundEntry>(::dlsym(library, kPrepareSoundEntry));
    entries.prepareSpeech =
        reinterpret_cast<PrepareSpeechEntry>(::dlsym(library, kPrepareSpeechEntry));
    // One entry point alone is not enough: the error is set even when the other was found, and
    // both callers stop at it.
    if (entries.prepareSound == nullptr || entries.prepareSpeech == nullptr)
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
