// SPDX-License-Identifier: MIT
#include "cli/reports/PrepareReport.h"

#include <unistd.h>

#include <QJsonDocument>

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "cli/reports/JsonLine.h"

namespace {

// Silence has no loudness: shown as "silence", null in JSON.
QString Lufs(double lufs) {
  return std::isfinite(lufs) ? QStringLiteral("%1 LUFS").arg(lufs, 0, 'f', 1)
                             : QStringLiteral("silence");
}

// Rounds by scaling up and back: -14.237 with 2 decimals becomes -1423.7, rounds to -1424 and
// comes back as -14.24.
QJsonValue Number(double value, int decimals) {
  // JSON has no way to write infinity or NaN, so such a level becomes null and stays distinct from
  // a measured 0.
  if (!std::isfinite(value)) return QJsonValue();
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

QString Channels(int channels) {
  return channels == 1   ? QStringLiteral("mono")
         : channels == 2 ? QStringLiteral("stereo")
                         : QStringLiteral("%1 channels").arg(channels);
}

QString Duration(double seconds) { return QString::fromStdString(audio::FormatDuration(seconds)); }

}  // namespace

// The table fixes both the wording and the order of the words, and several flags can hold at once:
// a cached result that was also trimmed gives "cached, trimmed".
QString PrepareNotes(const audio::PrepareResult& r) {
  const struct {
    bool applies;
    const char* word;
  } notes[] = {{r.cached, "cached"},
               {r.usedAsIs, "used as is"},
               {r.readyLevelled, "levelled though camera-ready"},
               {r.silenceKept, "silence kept"},
               {r.shortSound, "short sound"},
               {r.soloChannel >= 0, "one channel"},
               {r.targetMissed, "target missed"},
               {r.trimmed, "trimmed"},
               {r.limited, "limited"}};
  QStringList words;
  for (const auto& note : notes)
    if (note.applies) words.append(QString::fromLatin1(note.word));
  return words.join(QStringLiteral(", "));
}

// The found, made and loudness lines are there for every result, and the notes line only when a
// flag calls for it. Each line ends in a newline, so the text can be printed as it stands.
QString PrepareLines(const QString& input, const QString& output, const audio::PrepareResult& r) {
  QString text =
      QStringLiteral("found: '%1': %2, %3 Hz, %4, %5, %6\n")
          .arg(input, QString::fromStdString(r.inputFormat))
          .arg(r.inputRate)
          .arg(Channels(r.inputChannels), Duration(r.inputSeconds), Lufs(r.loudnessBefore));
  text += QStringLiteral("made: '%1': MPEG-1 Layer III, %2 Hz, %3, %4 kbit/s, %5, %6 bytes\n")
              .arg(output)
              .arg(r.outputRate)
              .arg(Channels(r.outputChannels))
              .arg(r.kbps)
              .arg(Duration(r.outputSeconds))
              .arg(r.outputBytes);
  text += QStringLiteral("loudness: %1 before, %2 after, true peak %3 dBTP\n")
              .arg(Lufs(r.loudnessBefore), Lufs(r.loudnessAfter))
              .arg(r.truePeakAfter, 0, 'f', 1);
  QStringList notes;
  if (r.cached) notes.append(QStringLiteral("taken from the cache"));
  // A sound used as is gets one of two notes: this one when the preparation settled on it alone,
  // the next when it was asked for. Testing asIsAsked here keeps both from appearing together.
  if (r.usedAsIs && !r.asIsAsked) notes.append(QStringLiteral("already camera-ready, used as is"));
  // The loudness and peak are repeated in this note because the sound keeps the level it came
  // with.
  if (r.asIsAsked)
    notes.append(QStringLiteral("camera-ready, used as is as asked, at %1 and %2 dBTP")
                     .arg(Lufs(r.loudnessAfter))
                     .arg(r.truePeakAfter, 0, 'f', 1));
  if (r.readyLevelled)
    notes.append(QStringLiteral("camera-ready, but not at the target and under -1 dBTP: levelled"));
  if (r.silenceKept) notes.append(QStringLiteral("too quiet to measure: level kept"));
  if (r.shortSound)
    notes.append(QStringLiteral("shorter than 0.4 s: levelled by its mean power over its length"));
  // soloChannel counts from 0 and is negative when no channel was singled out, so the first
  // channel, 0, is shown as "channel 1".
  if (r.soloChannel >= 0)
    notes.append(
        QStringLiteral("the channels cancel when mixed (anti-phase): channel %1 taken alone")
            .arg(r.soloChannel + 1));
  if (r.targetMissed)
    notes.append(QStringLiteral("the target was missed by %1 LU: more gain would only flatten the "
                                "sound under the peak ceiling")
                     .arg(r.shortfallLu, 0, 'f', 1));
  if (r.trimmed)
    notes.append(QStringLiteral("trimmed to %1, the longest that fits a slot")
                     .arg(Duration(r.outputSeconds)));
  if (r.limited) notes.append(QStringLiteral("peaks limited"));
  // Joined with semicolons, since some of these notes hold commas themselves; the short words of
  // PrepareNotes have none and are joined with commas.
  if (!notes.isEmpty())
    text += QStringLiteral("notes: ") + notes.join(QStringLiteral("; ")) + u'\n';
  return text;
}

// Builds the same facts as PrepareLines, but as numbers without units: lengths to a thousandth of
// a second, levels to a hundredth. A level that is not finite becomes null through Number.
QByteArray PrepareJson(const QString& input, const QString& output, const audio::PrepareResult& r) {
  const QJsonObject found{{"format", QString::fromStdString(r.inputFormat)},
                          {"rate", r.inputRate},
                          {"channels", r.inputChannels},
                          {"seconds", Number(r.inputSeconds, 3)}};
  const QJsonObject made{{"format", QStringLiteral("MPEG-1 Layer III")},
                         {"rate", r.outputRate},
                         {"channels", r.outputChannels},
                         {"seconds", Number(r.outputSeconds, 3)},
                         {"kbps", r.kbps},
                         {"bytes", static_cast<qint64>(r.outputBytes)},
                         {"title", QString::fromStdString(r.title)}};
  const QJsonObject loudness{{"before", Number(r.loudnessBefore, 2)},
                             {"after", Number(r.loudnessAfter, 2)},
                             {"truePeak", Number(r.truePeakAfter, 2)},
                             {"gainDb", Number(r.gainDb, 2)}};
  // Every key is present whatever happened, so a reader need not test for missing ones.
  // soloChannel counts from 1 as in the text, and is null when no channel was taken alone;
  // shortfallLu is null unless the target was missed.
  const QJsonObject notes{
      {"cached", r.cached},
      {"usedAsIs", r.usedAsIs},
      {"asIsAsked", r.asIsAsked},
      {"readyLevelled", r.readyLevelled},
      {"silenceKept", r.silenceKept},
      {"shortSound", r.shortSound},
      {"soloChannel", r.soloChannel >= 0 ? QJsonValue(r.soloChannel + 1) : QJsonValue()},
      {"targetMissed", r.targetMissed},
      {"shortfallLu", r.targetMissed ? Number(r.shortfallLu, 2) : QJsonValue()},
      {"trimmed", r.trimmed},
      {"limited", r.limited}};
  const QJsonObject all{{"input", input}, {"output", output},     {"found", found},
                        {"made", made},   {"loudness", loudness}, {"notes", notes}};
  return JsonLine(all);
}

// Whether standard error is a terminal is asked once, here; when it is redirected to a file or a
// pipe, Show and the destructor write nothing.
ProgressBar::ProgressBar(QString label)
    : m_label(std::move(label)), m_terminal(::isatty(STDERR_FILENO) == 1) {}

// Goes back to the start of the line and erases to its end, so that the next message does not
// begin behind a leftover bar. Nothing is erased if no bar was ever drawn.
ProgressBar::~ProgressBar() {
  if (m_terminal && m_shown >= 0) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void ProgressBar::Show(double fraction) {
  if (!m_terminal) return;
  // The fraction is held within 0 and 1, which keeps both bar lengths below from going negative.
  // The percent is cut off, not rounded: 0.999 shows as 99%.
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  const auto now = std::chrono::steady_clock::now();
  // A redraw per percent, at most every 50 ms: a long sound reports thousands of blocks.
  if (percent == m_shown || (m_shown >= 0 && now - m_lastDraw < std::chrono::milliseconds(50)))
    return;
  constexpr int kWidth = 30;
  // Multiplying before dividing keeps the integer result useful: 42% gives 42 * 30 / 100 = 12
  // filled places and 18 dashes, where 42 / 100 first would give 0.
  const int filled = percent * kWidth / 100;
  // The bar and the padded percent have a fixed width, so each drawing covers the one before it
  // after the carriage return, with no need to erase first.
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", m_label.toLocal8Bit().constData(),
               QByteArray(filled, '#').constData(), QByteArray(kWidth - filled, '-').constData(),
               percent);
  std::fflush(stderr);
  // Set only after a real drawing: a percent skipped for coming too soon does not count as shown,
  // and a later call can still draw it.
  m_shown = percent;
  m_lastDraw = now;
}
