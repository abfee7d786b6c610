// SPDX-License-Identifier: MIT
// The program gets an argument vector and the text on its standard input, so no shell sees
// the text and a text starting with '-' is never read as an option. Its input is one end of a
// socket pair, written with MSG_NOSIGNAL: a program that quits early costs an error, not our
// process.
#include "audio/Speech.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/Chime.h"
#include "audio/SoundReader.h"
#include "res/TextRules.h"

extern char** environ;

namespace audio {

namespace {

constexpr double kAfterChimeSeconds = 0.25;
constexpr double kBetweenSeconds = 0.8;

// A private folder in the temporary folder, removed with all it holds when this goes out of
// scope: the speaker's sound and whatever the speaker itself leaves there.
class TempFolder {
 public:
  bool Create(std::string* error) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir && dir[0] == '/' ? dir : "/tmp") + "/sonvelle-speech-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {  // mode 0700
      *error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
      return false;
    }
    m_path = name.data();
    return true;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

bool VoiceNameOk(const std::string& voice) {
  if (voice.empty() || voice.size() > 64 || voice[0] == '-') return false;
  for (const char c : voice)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '+' ||
          c == '/'))
      return false;
  return true;
}

bool RunSpeaker(const std::string& text, const SpeechOptions& s, const std::string& folder,
                const std::string& wav, std::string* error) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    *error = std::string("cannot start espeak-ng: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {s.program, "-b", "1", "-v", s.voice, "-w", wav, "--stdin"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = SpeakerEnvironment(folder + "/run");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, s.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  if (spawned != 0) {
    ::close(sockets[0]);
    *error = spawned == ENOENT
                 ? s.program + " was not found; install the Debian package \"espeak-ng\""
                 : "cannot start " + s.program + ": " + std::strerror(spawned);
    return false;
  }
  const std::string input = text + "\n";
  for (size_t done = 0; done < input.size();) {
    const ssize_t n = ::send(sockets[0], input.data() + done, input.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // it quit; its exit status tells why
    done += static_cast<size_t>(n);
  }
  ::close(sockets[0]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.timeLimitSeconds);
  int status = 0;
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      *error = std::string("lost track of espeak-ng: ") + std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      *error = s.program + " took longer than " + std::to_string(s.timeLimitSeconds) +
               " s and was stopped";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = s.program + " failed (" +
             (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status))) +
             ") for voice \"" + s.voice + "\"";
    return false;
  }
  return true;
}

bool ReadMono(const std::string& path, std::vector<float>* samples, int* rate, std::string* error) {
  SoundReader reader;
  if (!reader.Open(path, error)) {
    *error = "espeak-ng gave no sound: its output " + *error;
    return false;
  }
  *rate = reader.rate();
  std::vector<float> block(4096 * reader.channels());
  for (;;) {
    const int64_t got = reader.Read(block.data(), 4096);
    if (got < 0) {
      *error = "espeak-ng gave a damaged sound: " + reader.error();
      return false;
    }
    if (got == 0) break;
    for (int64_t i = 0; i < got; ++i) samples->push_back(block[i * reader.channels()]);
  }
  return true;
}

}  // namespace

std::vector<std::string> SpeakerEnvironment(const std::string& runtimeFolder) {
  static const std::string kKey = "PULSE_RUNTIME_PATH=";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kKey.c_str(), kKey.size()) != 0) env.emplace_back(*e);
  }
  env.push_back(kKey + runtimeFolder);
  return env;
}

bool SpeakToWav(const std::string& text, const SpeechOptions& s, const std::string& wavPath,
                std::string* error) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    *error = "there is no text to speak";
    return false;
  }
  if (std::string problem = textrules::AnnounceTextProblem(text); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  if (!VoiceNameOk(s.voice)) {
    *error = "\"" + s.voice + "\" is not a voice name";
    return false;
  }
  if (s.repeat < 1 || s.repeat > kMaxRepeat) {
    *error = "repeat must be 1.." + std::to_string(kMaxRepeat);
    return false;
  }
  std::string flat = text;
  for (char& c : flat)
    if (c == '\n' || c == '\r') c = ' ';  // one saying; a line break would be a pause
  TempFolder scratch;
  if (!scratch.Create(error)) return false;
  const std::string spoken = scratch.path() + "/spoken.wav";
  if (!RunSpeaker(flat, s, scratch.path(), spoken, error)) return false;
  std::vector<float> voice;
  int rate = 0;
  if (!ReadMono(spoken, &voice, &rate, error)) return false;

  std::vector<float> all;
  const std::vector<float> chime = s.chime ? MakeChime(rate) : std::vector<float>{};
  for (int k = 0; k < s.repeat; ++k) {
    if (k > 0) all.resize(all.size() + static_cast<size_t>(kBetweenSeconds * rate), 0.0f);
    if (s.chime) {
      all.insert(all.end(), chime.begin(), chime.end());
      all.resize(all.size() + static_cast<size_t>(kAfterChimeSeconds * rate), 0.0f);
    }
    all.insert(all.end(), voice.begin(), voice.end());
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(wavPath.c_str(), SFM_WRITE, &info);
  if (!out) {
    *error = "cannot write " + wavPath + ": " + sf_strerror(nullptr);
    return false;
  }
  const sf_count_t wrote = sf_writef_float(out, all.data(), static_cast<sf_count_t>(all.size()));
  const int closed = sf_close(out);
  if (wrote != static_cast<sf_count_t>(all.size()) || closed != 0) {
    *error = "cannot write " + wavPath;
    return false;
  }
  return true;
}

PrepareResult PrepareSpeech(const std::string& text, const std::string& outPath,
                            const SpeechOptions& speech, PrepareOptions prepare) {
  PrepareResult r;
  TempFolder scratch;
  if (!scratch.Create(&r.error)) return r;
  const std::string wav = scratch.path() + "/speech.wav";
  if (!SpeakToWav(text, speech, wav, &r.error)) return r;
  if (prepare.title.empty()) prepare.title = text;
  return PrepareSound(wav, outPath, prepare);
}

}  // namespace audio
