// SPDX-License-Identifier: MIT
#include "schedule/Schedule.h"

#include <optional>

#include "res/Limits.h"
#include "res/TextRules.h"

namespace schedule {

namespace {

// ASCII ranges rather than QChar::isLetter, which would let in letters such as 'é'. CheckName and
// the voice check in CheckAction share this, so a wider set here loosens both.
bool IsNameChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'_';
}

// The category covers line feeds, tabs and DEL. A line feed matters most: in a unit file it would
// end the line and start another directive.
bool HasControl(const QString& text) {
  for (QChar c : text) {
    if (c.category() == QChar::Other_Control) return true;
  }
  return false;
}

ScheduleStatus BadAction(const QString& message) {
  return ScheduleStatus::Fail(ScheduleError::BadAction, message);
}

// The camera options a schedule may carry; anything else (--all, a proxy, a time limit)
// would change what the job does behind the schedule's description.
constexpr const char16_t* kCameraOptions[] = {u"--camera", u"--group"};

// Each enumerator needs a row in kActionWords, as OptionOf falls back to an empty string for one
// without, and a case in the switch of ParseActionWords.
enum class ActionWord { Play, StopAfter, Announce, Voice, Chime, Repeat, Slot };
struct ActionWordSpec {
  const char16_t* option;
  ActionWord word;
  // When false the option stands alone, and the word after it is read as the next option.
  bool takesValue;
};
// The one place where the options are spelled, so that ActionWords writes exactly what
// ParseActionWords recognises.
constexpr ActionWordSpec kActionWords[] = {
    {u"--play", ActionWord::Play, true},         {u"--stop-after", ActionWord::StopAfter, true},
    {u"--announce", ActionWord::Announce, true}, {u"--voice", ActionWord::Voice, true},
    {u"--chime", ActionWord::Chime, false},      {u"--repeat", ActionWord::Repeat, true},
    {u"--slot", ActionWord::Slot, true},
};

// Matches the whole word, case included; there are no abbreviations and no "--play=2" form. The
// pointer is into the static table and stays valid.
const ActionWordSpec* FindActionWord(const QString& option) {
  for (const ActionWordSpec& spec : kActionWords) {
    if (option == QStringView(spec.option)) return &spec;
  }
  return nullptr;
}

const char16_t* OptionOf(ActionWord word) {
  for (const ActionWordSpec& spec : kActionWords) {
    if (spec.word == word) return spec.option;
  }
  return u"";
}

// Digits only: "+3", " 3" and "3s" are refused rather than read as 3.
std::optional<int> ParseCount(const QString& text) {
  // Nine digits reach at most 999999999, which fits an int, so toInt below cannot overflow.
  // Leading zeros are allowed: "007" is 7.
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  return text.toInt();
}

}  // namespace

ScheduleStatus CheckName(const QString& name) {
  bool good = !name.isEmpty() && name.size() <= kMaxNameLength;
  // An empty name skips this loop, so it is the test above that refuses it.
  for (QChar c : name) good = good && IsNameChar(c);
  if (good) return {};
  return ScheduleStatus::Fail(
      ScheduleError::BadName,
      QStringLiteral("the schedule name '%1' is refused: use 1 to %2 letters, digits, '-' or '_'")
          .arg(name)
          .arg(kMaxNameLength));
}

ScheduleStatus CheckCalendarText(const QString& calendar) {
  // No calendar uses '%' or '\\'; in a unit line they would be a specifier or join the next line.
  if (calendar.trimmed().isEmpty() || HasControl(calendar) || calendar.startsWith(u'-') ||
      calendar.contains(u'%') || calendar.contains(u'\\')) {
    return ScheduleStatus::Fail(
        ScheduleError::BadCalendar,
        QStringLiteral("the calendar '%1' is refused: it is empty, starts with '-' or holds a "
                       "control character, '%' or a backslash")
            .arg(calendar));
  }
  return {};
}

// The list is flat, with options at even places and their values at odd ones. Only its form is
// judged; whether a camera or group exists is not looked up.
ScheduleStatus CheckCameras(const QStringList& cameras) {
  if (cameras.isEmpty()) {
    return ScheduleStatus::Fail(
        ScheduleError::BadCameras,
        QStringLiteral("a schedule needs at least one --camera or --group"));
  }
  // Has to come before the loop, which reads cameras[i + 1] without a bounds test. With --camera
  // name:Hall --group the size is 3, and the message names --group.
  if (cameras.size() % 2 != 0) {
    return ScheduleStatus::Fail(
        ScheduleError::BadCameras,
        QStringLiteral("the camera option '%1' has no value").arg(cameras.last()));
  }
  for (qsizetype i = 0; i < cameras.size(); i += 2) {
    bool known = false;
    for (const char16_t* option : kCameraOptions) known = known || cameras[i] == option;
    if (!known) {
      return ScheduleStatus::Fail(
          ScheduleError::BadCameras,
          QStringLiteral("'%1' is not a camera option (--camera or --group)").arg(cameras[i]));
    }
    const QString& value = cameras[i + 1];
    if (value.isEmpty() || HasControl(value)) {
      return ScheduleStatus::Fail(
          ScheduleError::BadCameras,
          QStringLiteral("%1 '%2' is refused: empty or holding a control character")
              .arg(cameras[i], value));
    }
  }
  return {};
}

// Judges the finished values, so it covers actions built in code as well as those from
// ParseActionWords, which calls it last.
ScheduleStatus CheckAction(const ScheduleAction& action) {
  if (const auto* play = std::get_if<PlayAction>(&action)) {
    if (play->slot < 1 || play->slot > kSlotCount) {
      return BadAction(
          QStringLiteral("slot %1 is not a slot from 1 to %2").arg(play->slot).arg(kSlotCount));
    }
    // Zero passes, as it means that no stop is planned; ParseActionWords is what refuses a zero
    // typed by the user.
    if (play->stopAfterSeconds < 0 || play->stopAfterSeconds > kMaxStopAfterSeconds) {
      return BadAction(QStringLiteral("stop after %1 s is not from 1 to %2 seconds")
                           .arg(play->stopAfterSeconds)
                           .arg(kMaxStopAfterSeconds));
    }
    return {};
  }
  const auto& announce = std::get<AnnounceAction>(action);
  // Trimmed for the test only: the text keeps its outer blanks.
  if (announce.text.trimmed().isEmpty())
    return BadAction(QStringLiteral("the announcement text is empty"));
  // An empty result means the text is acceptable; otherwise the result is itself the message
  // shown.
  if (const std::string problem = textrules::AnnounceTextProblem(announce.text.toStdString());
      !problem.empty()) {
    return BadAction(QString::fromStdString(problem));
  }
  // A voice never starts with '-', so the CLI cannot read it as an option of its own.
  bool voiceGood = announce.voice.size() <= kMaxVoiceLength && !announce.voice.startsWith(u'-') &&
                   !announce.voice.contains(QStringLiteral(":-"));
  // ':' parts an engine from its voice (flite:rms).
  for (QChar c : announce.voice) voiceGood = voiceGood && (IsNameChar(c) || c == u'+' || c == u':');
  // An empty voice passes, leaving the choice open. flite:rms passes too, while flite:-x is
  // refused for the '-' right after the ':'.
  if (!voiceGood) {
    return BadAction(QStringLiteral("the voice '%1' is refused: use up to %2 letters, digits, "
                                    "'-', '_', '+' or ':', not first '-' nor after ':'")
                         .arg(announce.voice)
                         .arg(kMaxVoiceLength));
  }
  if (announce.repeat < 1 || announce.repeat > kMaxRepeat) {
    return BadAction(
        QStringLiteral("repeat %1 is not from 1 to %2").arg(announce.repeat).arg(kMaxRepeat));
  }
  // Unlike for play, 0 is allowed here: it stands for no slot chosen, and ActionWords then writes
  // no --slot.
  if (announce.slot < 0 || announce.slot > kSlotCount) {
    return BadAction(
        QStringLiteral("slot %1 is not a slot from 1 to %2").arg(announce.slot).arg(kSlotCount));
  }
  return {};
}

ScheduleStatus CheckCatchUp(int seconds) {
  // Both ends are allowed: 10 and 3600 pass, 9 and 3601 do not.
  if (seconds >= kMinCatchUpSeconds && seconds <= kMaxCatchUpSeconds) return {};
  return BadAction(QStringLiteral("catch-up %1 s is not from %2 to %3 seconds")
                       .arg(seconds)
                       .arg(kMinCatchUpSeconds)
                       .arg(kMaxCatchUpSeconds));
}

ScheduleStatus CheckEnvironment(const QStringList& environment) {
  QStringList seen;
  for (const QString& entry : environment) {
    // Only the first '=' parts name from value, so A=b=c is the name A with the value b=c. An
    // entry without '=' is all name, which is why the test below also asks for the sign itself.
    const QString name = entry.section(u'=', 0, 0);
    const QString value = entry.section(u'=', 1);
    const EnvironmentKey* key = nullptr;
    for (const EnvironmentKey& known : kEnvironmentKeys) {
      if (name == QStringView(known.name)) key = &known;
    }
    // An empty search list is a list too (no probe leaves the machine); a file needs a path.
    const bool good = key != nullptr && !seen.contains(name) && entry.contains(u'=') &&
                      !HasControl(value) && (!key->path || value.startsWith(u'/'));
    // An empty value passes for a key that holds no path and fails for one that does, since it
    // cannot start with '/'.
    if (!good) {
      return ScheduleStatus::Fail(
          ScheduleError::BadEnvironment,
          QStringLiteral("the service's variable '%1' is refused: not one of ours, given twice, "
                         "holding a control character or (a file) not an absolute path")
              .arg(entry));
    }
    // Remembered by name, so a second entry for the same variable is refused even when its value
    // is identical.
    seen.append(name);
  }
  return {};
}

ScheduleStatus CheckSchedule(const Schedule& schedule) {
  // The braces run all six checks before the loop starts; the list's order only decides which
  // refusal is reported. A check added here must therefore cope with fields that an earlier one
  // has refused.
  for (const ScheduleStatus& status :
       {CheckName(schedule.name), CheckCalendarText(schedule.calendar),
        CheckCameras(schedule.cameras), CheckAction(schedule.action),
        CheckCatchUp(schedule.catchUpSeconds), CheckEnvironment(schedule.environment)}) {
    if (!status.Ok()) return status;
  }
  return {};
}

// Fields at their defaults are left out and ParseActionWords fills them in again, so a valid
// action survives the round trip. Slot 2 with a stop after 30 s gives --play 2 --stop-after 30.
QStringList ActionWords(const ScheduleAction& action) {
  const auto option = [](ActionWord word) { return QString::fromUtf16(OptionOf(word)); };
  if (const auto* play = std::get_if<PlayAction>(&action)) {
    QStringList words{option(ActionWord::Play), QString::number(play->slot)};
    // Leaving out the zero is required, not just shorter: ParseActionWords refuses --stop-after 0.
    if (play->stopAfterSeconds > 0) {
      words << option(ActionWord::StopAfter) << QString::number(play->stopAfterSeconds);
    }
    return words;
  }
  const auto& announce = std::get<AnnounceAction>(action);
  // The text is a word of its own and may start with '-', because the parser takes whatever
  // follows --announce as its value.
  QStringList words{option(ActionWord::Announce), announce.text};
  if (!announce.voice.isEmpty()) words << option(ActionWord::Voice) << announce.voice;
  if (announce.chime) words << option(ActionWord::Chime);
  // The 1 here and the 0 for the slot are the defaults of AnnounceAction. If those change, these
  // tests must follow, or a left-out option would read back as another value.
  if (announce.repeat != 1) words << option(ActionWord::Repeat) << QString::number(announce.repeat);
  if (announce.slot != 0) words << option(ActionWord::Slot) << QString::number(announce.slot);
  return words;
}

// Works in two passes: the first collects the options and finds which action is meant, the second
// applies them. Order is therefore free, and --stop-after 30 --play 2 is accepted.
ScheduleStatus ParseActionWords(const QStringList& words, ScheduleAction* action) {
  std::optional<PlayAction> play;
  std::optional<AnnounceAction> announce;
  // Kept in the order given, so the last of a repeated setting wins: --slot 1 --slot 2 ends as
  // slot 2.
  QList<std::pair<ActionWord, QString>> settings;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const ActionWordSpec* spec = FindActionWord(words[i]);
    if (!spec) return BadAction(QStringLiteral("'%1' is not an action option").arg(words[i]));
    if (spec->takesValue && i + 1 >= words.size()) {
      return BadAction(QStringLiteral("%1 needs a value").arg(words[i]));
    }
    // The next word is the value even if it looks like an option. In --voice --chime the voice
    // becomes "--chime", which CheckAction then refuses for its leading '-'.
    const QString value = spec->takesValue ? words[++i] : QString();
    if (spec->word == ActionWord::Play || spec->word == ActionWord::Announce) {
      // This also catches the same option given twice, so past this loop exactly one of play and
      // announce is set.
      if (play || announce) return BadAction(QStringLiteral("give one of --play or --announce"));
      if (spec->word == ActionWord::Play) play.emplace();
      // The text is stored at once, which leaves the Announce case in the switch below with
      // nothing to do.
      if (spec->word == ActionWord::Announce) announce.emplace().text = value;
    }
    settings.append({spec->word, value});
  }
  if (!play && !announce) return BadAction(QStringLiteral("give --play K or --announce TEXT"));

  for (const auto& [word, value] : settings) {
    const QString option = QString::fromUtf16(OptionOf(word));
    const bool forPlay = word == ActionWord::Play || word == ActionWord::StopAfter;
    const bool forAnnounce = word != ActionWord::Play && word != ActionWord::StopAfter;
    // --slot belongs to announcements alone, since --play already carries its slot as its value.
    // Past this test the pointer used in each case of the switch is known to be set.
    if ((play && !forPlay) || (announce && !forAnnounce)) {
      return BadAction(
          QStringLiteral("%1 does not go with %2")
              .arg(option, play ? QStringLiteral("--play") : QStringLiteral("--announce")));
    }
    std::optional<int> count;
    // The options left over are the numeric ones. Each has a count by the time the switch
    // dereferences it, so a new option with a text value must be listed here.
    if (word != ActionWord::Announce && word != ActionWord::Voice && word != ActionWord::Chime) {
      count = ParseCount(value);
      if (!count)
        return BadAction(QStringLiteral("%1 '%2' is not a whole number").arg(option, value));
    }
    switch (word) {
      case ActionWord::Play: play->slot = *count; break;
      case ActionWord::StopAfter: play->stopAfterSeconds = *count; break;
      case ActionWord::Voice: announce->voice = value; break;
      case ActionWord::Chime: announce->chime = true; break;
      case ActionWord::Repeat: announce->repeat = *count; break;
      case ActionWord::Slot: announce->slot = *count; break;
      case ActionWord::Announce: break;
    }
  }
  // A zero in the field may be the default or a typed value, and the number of settings tells them
  // apart. --play 2 leaves one entry; --play 2 --stop-after 0 leaves two and is refused.
  if (play && play->stopAfterSeconds == 0 && settings.size() > 1) {
    return BadAction(
        QStringLiteral("--stop-after must be from 1 to %1 seconds").arg(kMaxStopAfterSeconds));
  }
  const ScheduleAction parsed = play ? ScheduleAction(*play) : ScheduleAction(*announce);
  ScheduleStatus status = CheckAction(parsed);
  // Written only on success: after any refusal the caller's action is as it was.
  if (status.Ok()) *action = parsed;
  return status;
}

// For reading only: quotes inside the text are not escaped, so the line cannot be split back
// reliably. ActionWords gives the form that can be parsed.
QString DescribeAction(const ScheduleAction& action) {
  if (const auto* play = std::get_if<PlayAction>(&action)) {
    QString text = QStringLiteral("play slot %1").arg(play->slot);
    if (play->stopAfterSeconds > 0)
      text += QStringLiteral(", stop after %1 s").arg(play->stopAfterSeconds);
    return text;
  }
  const auto& announce = std::get<AnnounceAction>(action);
  QString text = QStringLiteral("announce \"%1\"").arg(announce.text);
  // As in ActionWords, only what differs from the defaults is named: a chime and two sayings give
  // announce "Closing time", chime, repeat 2.
  if (!announce.voice.isEmpty()) text += QStringLiteral(", voice %1").arg(announce.voice);
  if (announce.chime) text += QStringLiteral(", chime");
  if (announce.repeat != 1) text += QStringLiteral(", repeat %1").arg(announce.repeat);
  if (announce.slot != 0) text += QStringLiteral(", slot %1").arg(announce.slot);
  return text;
}

}  // namespace schedule
