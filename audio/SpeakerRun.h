// SPDX-License-Identifier: MIT
#pragma once
// One run of a speech program: an argument vector (never a shell, never the text), standard
// input from /dev/null, its standard output kept when asked, a time limit, then its status.
#include <string>
#include <vector>

namespace audio {

struct SpeakerRun {
  std::vector<std::string> args;  // args[0] is the program, looked up on PATH
  std::vector<std::string> env;   // the whole environment of the run
  int timeLimitSeconds = 60;
  bool keepOutput = false;  // standard output into output, else to /dev/null
};

struct SpeakerOutcome {
  bool started = false;
  bool notFound = false;  // no such program on PATH
  bool timedOut = false;
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
  std::string output;
  std::string error;  // why it could not be started or followed
  bool ok() const { return started && !timedOut && signal == 0 && exitStatus == 0; }
};

SpeakerOutcome RunSpeakerProgram(const SpeakerRun& run);

// Whether PATH (this process's) holds an executable of that name.
bool ProgramOnPath(const std::string& name);

// This process's environment for a run of a speaker. espeak-ng's sound-output library sets up a
// runtime folder even when only a file is written, and where the session has none it would
// leave one behind in the temporary folder; so it is pointed at runtimeFolder, which the caller
// removes afterwards.
std::vector<std::string> SpeakerEnvironment(const std::string& runtimeFolder);

// A private folder (mode 0700) in the temporary folder, removed with all it holds when this
// goes out of scope: the text, the speaker's sound and whatever the speaker leaves there.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  bool Create(std::string* error);
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace audio
