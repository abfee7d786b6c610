// SPDX-License-Identifier: MIT
// The program gets an argument vector and the text in a private file (mode 0600, in a folder
// of mode 0700), so no shell and no other user sees the text, a long text fits, and a text
// starting with '-' is never read as an option.
#include "audio/Speech.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/Chime.h"
#include "audio/SoundReader.h"
#include "audio/SpeakerRun.h"
#include "audio/Voices.h"
#include "res/TextRules.h"

namespace audio {

namespace {

// Turns text into a camera-ready MP3 by having an outside speech program say it once. SpeakToWav
// checks the text and options, resolves the voice, runs the program on a text file, reads its WAV
// back as mono, and builds the announcement in memory from chime, silence and speech before
// writing it as a WAV. PrepareSpeech hands that WAV to PrepareSound for levelling and encoding.
// Intermediate files live in scratch folders that go when the function holding them returns, and
// the first step to fail sets the error and ends the chain.
constexpr double kAfterChimeSeconds = 0.25;
constexpr double kBetweenSeconds = 0.8;
constexpr float kAudiblePeak = 0.01f;  // -40 dBFS; speech peaks far above it

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  // O_EXCL makes the open fail if anything, even a symbolic link, already has this name, so the
  // text goes only into a file created here with mode 0600.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = std::string("cannot write the text for the speaker: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  // write may take only part of the text, so the loop goes on from the bytes already accepted. An
  // interrupted call is retried.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) *error = std::string("cannot write the text for the speaker: ") + std::strerror(errno);
  // The descriptor is closed even after a failed write, but a close error is reported only when
  // there is no earlier one to overwrite.
  if (::close(fd) != 0 && ok) {
    *error = std::string("cannot write the text for the speaker: ") + std::strerror(errno);
    ok = false;
  }
  return ok;
}

// The program's words for one saying of the text file into the WAV file.
std::vector<std::string> SpeakerArgs(const ChosenVoice& voice, bool markup,
                                     const std::string& textFile, const std::string& wav) {
  const char* program = EngineOf(voice.engine).program;
  switch (voice.engine) {
    case Engine::Flite: {
      std::vector<std::string> args = {program, "-voice", voice.engineVoice};
      // The markup switch is given only when a tag was found, so plain text is not parsed as SSML.
      if (markup) args.push_back("-ssml");
      args.insert(args.end(), {"-f", textFile, "-o", wav});
      return args;
    }
    case Engine::Festival: {
      // Keeps what follows the last slash. With no slash, rfind returns npos, and npos + 1 wraps
      // to 0, so the whole name is kept.
      const std::string name = voice.engineVoice.substr(voice.engineVoice.rfind('/') + 1);
      return {program, "-eval", "(voice_" + name + ")", "-o", wav, textFile};
    }
    case Engine::EspeakNg: {
      // "-b 1" tells espeak-ng that the text is UTF-8.
      std::vector<std::string> args = {program, "-b", "1", "-v", voice.engineVoice};
      if (markup) args.push_back("-m");
      args.insert(args.end(), {"-w", wav, "-f", textFile});
      return args;
    }
  }
  return {};
}

bool RunSpeaker(const std::string& text, const ChosenVoice& voice, const SpeechOptions& s,
                const std::string& folder, const std::string& wav, std::string* error) {
  const EngineRow& engine = EngineOf(voice.engine);
  const std::string tag = FirstMarkupTag(text);
  // Refused before anything is written or run, since an engine without markup would be handed the
  // tags as words.
  if (!tag.empty() && !engine.markup) {
    *error = voice.id + " takes no markup such as " + tag +
             ": remove it, or choose a flite or espeak-ng voice, which read it as markup";
    return false;
  }
  const std::string textFile = folder + "/text.txt";
  if (!WriteText(textFile, text + "\n", error)) return false;
  SpeakerRun run;
  run.args = SpeakerArgs(voice, !tag.empty(), textFile, wav);
  // The runtime path lies inside folder, so whatever the speaker leaves there is removed along
  // with the caller's scratch folder.
  run.env = SpeakerEnvironment(folder + "/run");
  run.timeLimitSeconds = s.timeLimitSeconds;
  const SpeakerOutcome outcome = RunSpeakerProgram(run);
  // Tested before started, which is false here too, so that a missing program gets its own
  // message.
  if (outcome.notFound) {
    *error = MissingProgramMessage(engine);
    return false;
  }
  if (!outcome.started || outcome.timedOut) {
    *error = outcome.error;
    return false;
  }
  if (!outcome.ok()) {
    *error = std::string(engine.program) + " failed (" +
             (outcome.signal == 0 ? "exit status " + std::to_string(outcome.exitStatus)
                                  : "signal " + std::to_string(outcome.signal)) +
             ") for voice \"" + voice.id + "\"";
    return false;
  }
  return true;
}

// Keeps the first channel of each frame and drops the others; nothing is mixed. Samples are
// appended, so the caller passes an empty vector. The reader's error has no subject, which is why
// the voice is put in front of it.
bool ReadMono(const std::string& path, const std::string& voice, std::vector<float>* samples,
              int* rate, std::string* error) {
  SoundReader reader;
  if (!reader.Open(path, error)) {
    *error = voice + " gave no sound: its output " + *error;
    return false;
  }
  *rate = reader.rate();
  std::vector<float> block(4096 * reader.channels());
  for (;;) {
    const int64_t got = reader.Read(block.data(), 4096);
    if (got < 0) {
      *error = voice + " gave a damaged sound: " + reader.error();
      return false;
    }
    if (got == 0) break;
    for (int64_t i = 0; i < got; ++i) samples->push_back(block[i * reader.channels()]);
  }
  return true;
}

}  // namespace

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
  if (s.repeat < 1 || s.repeat > kMaxRepeat) {
    *error = "repeat must be 1.." + std::to_string(kMaxRepeat);
    return false;
  }
  ChosenVoice voice;
  if (!ResolveVoice(s.voice, &voice, error)) return false;
  std::string flat = text;
  for (char& c : flat)
    if (c == '\n' || c == '\r') c = ' ';  // one saying; a line break would be a pause
  ScratchFolder scratch;
  if (!scratch.Create(error)) return false;
  const std::string spoken = scratch.path() + "/spoken.wav";
  if (!RunSpeaker(flat, voice, s, scratch.path(), spoken, error)) return false;
  std::vector<float> said;
  int rate = 0;
  if (!ReadMono(spoken, voice.id, &said, &rate, error)) return false;
  // A voice given text outside its language (katakana to an English voice) may say nothing
  // at all; a silent announcement would be uploaded and "played" without a word.
  float peak = 0.0f;
  for (const float x : said) peak = std::max(peak, std::fabs(x));
  // An empty recording is refused here as well, because peak then stays 0.
  if (peak < kAudiblePeak) {
    *error = voice.id +
             " said nothing audible for this text: choose a voice of its language "
             "(sonvelle-cli announce --voices lists them)";
    return false;
  }

  std::vector<float> all;
  // Made at the voice's own rate, because chime and speech are joined sample by sample without
  // resampling.
  const std::vector<float> chime = s.chime ? MakeChime(rate) : std::vector<float>{};
  // The long gap goes before every saying but the first, so nothing trails the last one. With
  // repeat 2, a chime and a rate of 22050 the order is chime, 5512 zeros, speech, 17640 zeros,
  // chime, 5512 zeros, speech; 0.25 * 22050 = 5512.5 is cut down to a whole sample.
  for (int k = 0; k < s.repeat; ++k) {
    if (k > 0) all.resize(all.size() + static_cast<size_t>(kBetweenSeconds * rate), 0.0f);
    if (s.chime) {
      all.insert(all.end(), chime.begin(), chime.end());
      all.resize(all.size() + static_cast<size_t>(kAfterChimeSeconds * rate), 0.0f);
    }
    all.insert(all.end(), said.begin(), said.end());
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
  // With one channel a frame is one sample, so all.size() serves as the frame count.
  const sf_count_t wrote = sf_writef_float(out, all.data(), static_cast<sf_count_t>(all.size()));
  // Closing finishes the file and can fail by itself, so its result counts as much as the number
  // of frames written.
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
  ScratchFolder scratch;
  if (!scratch.Create(&r.error)) return r;
  const std::string wav = scratch.path() + "/speech.wav";
  if (!SpeakToWav(text, speech, wav, &r.error)) return r;
  // The WAV written above carries no title tag, so an empty title would fall back to the name of
  // the temporary file. prepare is a by-value copy, so the caller's options do not change.
  if (prepare.title.empty()) prepare.title = WithoutMarkup(text);
  // scratch is destroyed only after PrepareSound has returned, so the WAV exists for as long as it
  // is being read.
  return PrepareSound(wav, outPath, prepare);
}

}  // namespace audio
