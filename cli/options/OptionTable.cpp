// SPDX-License-Identifier: MIT
#include "cli/options/OptionTable.h"

#include "audio/SoundPrepare.h"
#include "audio/Speech.h"
#include "cli/commands/Commands.h"
#include "cli/options/ArgumentText.h"
#include "cli/options/MusicOptions.h"
#include "cli/options/ProxyOptions.h"
#include "fleet/FleetRequest.h"
#include "music/ConnectionSettings.h"
#include "music/MusicSlots.h"
#include "res/Limits.h"
#include "schedule/Schedule.h"

namespace {

QString Words(const OptionRow& row) {
  QString words = QString::fromLatin1(row.name);
  if (row.value != nullptr) words += u' ' + QString::fromLatin1(row.value);
  if (row.kind == OptionRow::kAliasShown) words += QStringLiteral(", ") + row.alias;
  return words;
}

// Each row the command takes, in its descriptor's order, until visit says it is done.
template <typename Visit>
const OptionRow* EachRow(const CommandDescriptor& command, Visit visit) {
  for (const OptionGroup group : command.options)
    for (const OptionRow& row : group)
      if (visit(row)) return &row;
  return nullptr;
}

QString RatesText() {
  QStringList rates;
  for (const int rate : audio::kOutputRates) rates.append(QString::number(rate));
  return rates.join(QStringLiteral(", "));
}

}  // namespace

const OptionRow* FindOption(const CommandDescriptor& command, const std::string& name) {
  return EachRow(command, [&](const OptionRow& row) {
    return row.kind != OptionRow::kHelpOnly &&
           (name == row.name || (row.alias != nullptr && name == row.alias));
  });
}

QString FillNumbers(QString text, const CommandDescriptor& command) {
  for (const HelpWord& word : command.helpWords)
    text.replace(QLatin1String(word.name), QString::fromUtf8(word.text));
  const struct {
    const char* name;
    QString value;
  } numbers[] = {
      {"{slot-max}", QString::number(kSlotCount)},
      {"{time-limit-max}", QString::number(kMaxTimeLimitSeconds)},
      {"{time-limit-default}", QString::number(kDefaultTimeoutMs / 1000)},
      {"{proxy-port}", QString::number(kDefaultProxyPort)},
      {"{jobs-max}", QString::number(kMaxJobs)},
      {"{jobs-default}", QString::number(kDefaultJobs)},
      {"{peak}", QString::number(audio::kTruePeakCeilingDb)},
      {"{size-limit}", QString::number(kMusicSizeLimit)},
      {"{loudness-min}", QString::number(audio::kMinLoudnessLufs)},
      {"{loudness-max}", QString::number(audio::kMaxLoudnessLufs)},
      {"{loudness-default}", QString::number(audio::kDefaultLoudnessLufs)},
      {"{rates}", RatesText()},
      {"{rate-default}", QString::number(audio::kDefaultSampleRate)},
      {"{voice-default}", QString::fromStdString(audio::SpeechOptions().voice)},
      {"{repeat-max}", QString::number(audio::kMaxRepeat)},
      {"{stop-after-max}", QString::number(schedule::kMaxStopAfterSeconds)},
      {"{text-max}", QString::number(schedule::kMaxTextLength)},
      {"{catch-up-min}", QString::number(schedule::kMinCatchUpSeconds)},
      {"{catch-up-max}", QString::number(schedule::kMaxCatchUpSeconds)},
      {"{catch-up-default}", QString::number(schedule::kDefaultCatchUpSeconds)},
      {"{json-list}", QString()},
  };
  for (const auto& number : numbers) text.replace(QLatin1String(number.name), number.value);
  return text;
}

QString OptionHelp(const CommandDescriptor& command, HelpSection section, int column, int indent) {
  QString text;
  QString words;
  QString help;
  const auto flush = [&] {
    if (words.isEmpty()) return;
    const QString lead = QString(indent, u' ');
    text += QStringLiteral("  ") + words;
    if (words.size() + 2 <= column)
      text += QString(column - words.size(), u' ');
    else
      text += u'\n' + lead;
    text += FillNumbers(help, command).replace(u'\n', u'\n' + lead) + u'\n';
    words.clear();
  };
  EachRow(command, [&](const OptionRow& row) {
    if (row.section != section) return false;
    if (row.kind == OptionRow::kJoinAbove) {
      words += QStringLiteral(", ") + Words(row);
      return false;
    }
    flush();
    words = Words(row);
    help = QString::fromUtf8(row.help);
    return false;
  });
  flush();
  return text;
}

QString CompletionWords(const CommandDescriptor& command) {
  QStringList names;
  EachRow(command, [&](const OptionRow& row) {
    if (row.kind != OptionRow::kHelpOnly && !names.contains(QLatin1String(row.name)))
      names.append(QString::fromLatin1(row.name));
    return false;
  });
  return names.join(u' ');
}

QString OptionReader::Text() const {
  QString text;
  QString unused;
  ArgumentText(m_args.Text(), {}, &text, &unused);
  return text;
}

OptionReader::Step OptionReader::Next() {
  m_row = nullptr;
  m_value.clear();
  m_problem.clear();
  const ArgReader::Kind kind = m_args.Next();
  if (kind == ArgReader::Kind::End) return Step::End;
  if (kind == ArgReader::Kind::Operand) {
    QString operand;
    return ArgumentText(m_args.Text(), QStringLiteral("the argument"), &operand, &m_problem)
               ? Step::Operand
               : Step::Problem;
  }
  // Only the name is ever echoed: what follows '=' may be a secret.
  const QString name = QString::fromLocal8Bit(m_args.Name());
  // The commands that reach cameras through the music requests; none takes a password.
  if (m_command.sendsRequests && name.startsWith(QLatin1String("--pass"))) {
    m_problem = QStringLiteral(
        "passwords are never taken from the command line (and the music requests need none)");
    return Step::Problem;
  }
  m_row = FindOption(m_command, m_args.Name());
  if (m_row == nullptr) {
    m_problem = QStringLiteral("unknown option '%1'").arg(name);
    return Step::Problem;
  }
  if (m_row->value != nullptr) {
    std::string text;
    if (!m_args.Value(&text)) {
      m_problem = QStringLiteral("%1 needs a value").arg(name);
      return Step::Problem;
    }
    if (!ArgumentText(text, QStringLiteral("the value of %1").arg(name), &m_value, &m_problem))
      return Step::Problem;
  } else if (m_args.HasInlineValue()) {
    m_problem = QStringLiteral("%1 takes no value").arg(name);
    return Step::Problem;
  }
  return Step::Option;
}
