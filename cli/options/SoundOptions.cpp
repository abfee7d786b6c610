// SPDX-License-Identifier: MIT
#include "cli/options/SoundOptions.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/Voices.h"
#include "cli/commands/Commands.h"

namespace {

// Turns the text of sound options into checked values and reads the whole command line of prepare.
// Each Parse function for a single value writes its result only on success and otherwise sets a
// message that quotes the text and the allowed values, which come from the audio constants that
// the check itself uses. TakeSoundOption sends an option to the right one of them, and
// ParsePrepareArgs offers it each option before handling the ones that are left.
QString RateList() {
  QStringList rates;
  for (const int rate : audio::kOutputRates) rates.append(QString::number(rate));
  return rates.join(QStringLiteral(", "));
}

}  // namespace

bool ParseLoudness(const QString& text, double* lufs, QString* error) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < audio::kMinLoudnessLufs ||
      value > audio::kMaxLoudnessLufs) {
    *error = QStringLiteral("loudness '%1' is not a number of LUFS from %2 to %3")
                 .arg(text)
                 .arg(audio::kMinLoudnessLufs)
                 .arg(audio::kMaxLoudnessLufs);
    return false;
  }
  *lufs = value;
  return true;
}

bool ParseRate(const QString& text, int* rate, QString* error) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  // toInt would read "+5" as 5, so a leading plus sign is refused separately.
  if (!ok || text.startsWith(u'+') ||
      std::find(std::begin(audio::kOutputRates), std::end(audio::kOutputRates), value) ==
          std::end(audio::kOutputRates)) {
    *error = QStringLiteral("rate '%1' is not one of %2 (Hz)").arg(text, RateList());
    return false;
  }
  *rate = value;
  return true;
}

bool ParseRepeat(const QString& text, int* repeat, QString* error) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok || text.startsWith(u'+') || value < 1 || value > audio::kMaxRepeat) {
    *error =
        QStringLiteral("repeat '%1' is not a number from 1 to %2").arg(text).arg(audio::kMaxRepeat);
    return false;
  }
  *repeat = value;
  return true;
}

bool ParseVoice(const QString& text, std::string* voice, QString* error) {
  // The voice goes to a speech program as one argument; a leading '-' would read as its option.
  if (!audio::VoiceNameForm(text.toStdString())) {
    *error = QStringLiteral(
                 "voice '%1' is not a voice name: ENGINE:VOICE or a language (letters, digits, "
                 "'-', '_', '+', '/'; see sonvelle-cli announce --voices)")
                 .arg(text);
    return false;
  }
  *voice = text.toStdString();
  return true;
}

// The result says whether the value was good, and *taken whether the id was one handled here. An
// id that is not handled gives true with *taken false, so a caller has to look at both. Stereo and
// Trim are switches and ignore value.
bool TakeSoundOption(OptionId id, const QString& value, audio::PrepareOptions* options,
                     QString* error, bool* taken) {
  *taken = true;
  switch (id) {
    case OptionId::Loudness: return ParseLoudness(value, &options->loudnessLufs, error);
    case OptionId::Rate: return ParseRate(value, &options->sampleRate, error);
    case OptionId::Stereo: options->stereo = true; return true;
    case OptionId::Trim: options->trim = true; return true;
    default: *taken = false; return true;
  }
}

bool ParsePrepareArgs(int argc, char** argv, PrepareArgs* out, QString* error) {
  // Gathered in a local and copied out at the end, so a usage error leaves *out as the caller had
  // it.
  PrepareArgs args;
  OptionReader reader(kPrepareCommand, argc, argv);
  for (OptionReader::Step step; (step = reader.Next()) != OptionReader::Step::End;) {
    if (step == OptionReader::Step::Problem) {
      *error = reader.Problem();
      return false;
    }
    if (step == OptionReader::Step::Operand) {
      if (!args.input.isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1' (one input file is prepared at a time)")
                     .arg(reader.Text());
        return false;
      }
      args.input = reader.Text();
      continue;
    }
    bool taken = false;
    if (!TakeSoundOption(reader.Row().id, reader.Value(), &args.options, error, &taken))
      return false;
    if (taken) continue;
    if (reader.Row().id == kAsIsOption) {
      args.options.asIs = true;
      continue;
    }
    switch (reader.Row().id) {
      // Help ends the parsing at once: a missing input or output is not reported, and of *out only
      // help is set. A mistake earlier on the line is still reported first.
      case OptionId::Help: out->help = true; return true;
      case OptionId::Json: args.json = true; break;
      case OptionId::Output:
        if (!args.output.isEmpty()) {
          *error = QStringLiteral("--output is given twice");
          return false;
        }
        args.output = reader.Value();
        break;
      default: break;  // the table gives prepare no other option
    }
  }
  // These two checks wait until the loop is done because the input and --output may come in either
  // order.
  if (args.input.isEmpty()) {
    *error = QStringLiteral("no input: give the sound file to prepare");
    return false;
  }
  if (args.output.isEmpty()) {
    *error = QStringLiteral("--output FILE (or -o FILE) is needed");
    return false;
  }
  *out = args;
  return true;
}
