// SPDX-License-Identifier: MIT
#include "cli/reports/FleetReport.h"
#include "cli/reports/JsonLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <utility>

#include "cli/reports/Messages.h"
#include "cli/running/SignalWatch.h"
#include "fleet/OutcomeText.h"
#include "fleet/ShownText.h"

namespace {

// Live lines beyond this many become one "+N more" line, whatever the terminal's height.
constexpr int kMostLiveLines = 24;

QString Bytes(uint64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(double(bytes) / 1024, 0, 'f', 1);
  if (bytes < uint64_t{1024} * 1024 * 1024)
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
  return QStringLiteral("%1 GiB").arg(double(bytes) / (1024 * 1024 * 1024), 0, 'f', 2);
}

double SecondsSince(FleetClock::time_point since) {
  return std::chrono::duration<double>(FleetClock::now() - since).count();
}

// Columns and rows of the terminal on standard output; 80 x 24 when it does not say.
void TerminalSize(int* columns, int* rows) {
  // The call can succeed and still report zero for a size that is not set, so columns and rows are
  // tested as well: 100 x 0 becomes 100 x 24.
  winsize size{};
  const bool known = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  *columns = known ? size.ws_col : 80;
  *rows = known && size.ws_row > 0 ? size.ws_row : 24;
}

// One terminal row: cut to the width, so that no line wraps and the redraw stays in place.
QString FitTo(const QString& line, int columns) {
  // Counted in code points and not in QString's 16-bit units, so the cut cannot split a surrogate
  // pair. The last column stays free: at 80 columns a line of 79 passes whole and one of 80 is cut
  // to 79.
  const QList<uint> units = line.toUcs4();
  if (units.size() < columns) return line;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(units.constData()), columns - 1);
}

QString SlotsText(const QList<uint32_t>& list) {
  QStringList names;
  for (const uint32_t slot : list) names.append(QStringLiteral("slot %1").arg(slot));
  return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

}  // namespace

// For an upload, splits the wanted slots by what the outcome says arrived. With entries for slots
// 1, 2 and 3 and only 1 uploaded, it gives "stopped by SIGINT; uploaded: slot 1; not uploaded:
// slot 2, slot 3". Other commands have no partial result to list.
QString StoppedText(MusicCommand command, const QList<uint32_t>& entrySlots,
                    const CameraOutcome& outcome, const char* signalName) {
  QString text = QStringLiteral("stopped by %1").arg(QString::fromLatin1(signalName));
  if (command != MusicCommand::Upload) return text + QStringLiteral(" (the request was abandoned)");
  QList<uint32_t> notUploaded;
  for (const uint32_t slot : entrySlots)
    if (!outcome.uploaded.contains(slot)) notUploaded.append(slot);
  return text + QStringLiteral("; uploaded: %1; not uploaded: %2")
                    .arg(SlotsText(outcome.uploaded), SlotsText(notUploaded));
}

// The options, the camera list and the signal watch are kept as references, so they must outlive
// the report. There is one Live per camera, found by the camera's index, and the array is never
// resized; that is why the callbacks can reach their element without the mutex.
FleetReport::FleetReport(MusicCommand command, Mode mode, const MusicOptions& options,
                         const QList<CameraAddress>& cameras, const SignalWatch& watch)
    : m_command(command),
      m_mode(mode),
      m_options(options),
      m_cameras(cameras),
      m_watch(watch),
      m_began(FleetClock::now()),
      m_live(new Live[static_cast<size_t>(cameras.size())]) {}

void FleetReport::OnCameraStarted(int camera) {
  Live& live = m_live[static_cast<size_t>(camera)];
  live.phase.store(Live::kWaiting);
  live.startedMs.store(
      std::chrono::duration_cast<std::chrono::milliseconds>(FleetClock::now() - m_began).count());
  // Set last: DrawLive tests inFlight first, so once it sees the camera it also finds the new
  // phase and start time.
  live.inFlight.store(true);
}

// Takes no lock, so a sender does not wait while a redraw holds the mutex. The count is stored and
// not added, so sent has to be the running count of this entry and not the size of the latest
// piece.
void FleetReport::OnEntryProgress(int camera, int entry, uint64_t sent, uint64_t total) {
  Live& live = m_live[static_cast<size_t>(camera)];
  live.entry.store(entry);
  live.sent.store(sent);
  live.total.store(total);
  live.phase.store(Live::kSending);
}

void FleetReport::OnEntryEnded(int camera, int, bool uploaded) {
  Live& live = m_live[static_cast<size_t>(camera)];
  // Moves the ended entry's bytes into the camera's earlier total and sets sent to zero in one
  // exchange, so the next entry starts from nothing and the bytes are not added twice.
  live.earlierBytes.fetch_add(live.sent.exchange(0));
  live.phase.store(uploaded ? Live::kListing : Live::kWaiting);
}

void FleetReport::OnWaiting() {
  if (m_mode != Mode::Live) return;
  std::lock_guard lock(m_mutex);
  EraseLive();
  DrawLive();
  std::fflush(stdout);
}

// Works on a copy, since the texts for a stopped or unstarted camera are made here from the
// signal's name. Then, under one lock, it updates the counts and prints the row, so the total line
// drawn with that row already includes this camera.
void FleetReport::OnCameraEnded(const CameraOutcome& ended) {
  CameraOutcome o = ended;
  if (o.end == CameraOutcome::End::Stopped)
    o.detail = StoppedText(m_command, m_options.uploadSlots, o, m_watch.SignalName());
  if (o.end == CameraOutcome::End::NotStarted) {
    o.error = QStringLiteral("not started (stopped by %1)")
                  .arg(QString::fromLatin1(m_watch.SignalName()));
    o.detail = o.error;
  }
  std::lock_guard lock(m_mutex);
  // Has to come before PrintRow, whose redraw would otherwise show the ended camera as in flight
  // and count its bytes twice, once in m_bytes and once from its Live.
  m_live[static_cast<size_t>(o.index)].inFlight.store(false);
  ++m_done;
  m_bytes += o.bytes;
  if (o.end == CameraOutcome::End::Succeeded) {
    ++m_succeeded;
    m_succeededIndex.push_back(o.index);
  } else
    m_unsucceeded.push_back(o);
  if (o.answered) {
    // The first answer sets both ends of the range, because the default time points are the
    // clock's epoch and not real answers. Cameras may end in another order than they answered, so
    // each answer is compared with both ends.
    if (m_answers == 0 || o.answeredAt < m_firstAnswer) m_firstAnswer = o.answeredAt;
    if (m_answers == 0 || o.answeredAt > m_lastAnswer) m_lastAnswer = o.answeredAt;
    ++m_answers;
  }
  PrintRow(o);
  // Standard error: the rows stay what they were, and a script still sees the doubt.
  if (o.end == CameraOutcome::End::Succeeded) {
    const QString warning = ListIncompleteText(o.camera, o.listCapped, o.listHadNul);
    if (!warning.isEmpty()) SayToUser(m_command, warning);
  }
}

// The caller holds m_mutex, which guards standard output and m_drawn.
void FleetReport::PrintRow(const CameraOutcome& o) {
  if (m_mode == Mode::Json) {
    // Slot 0 and an empty error are written as null, so these keys are present in each row. The
    // name, mac and model keys are left out when empty, and list appears only for a List that
    // succeeded.
    QJsonObject row{{"camera", CameraText(o.camera)},
                    {"slot", o.slot == 0 ? QJsonValue() : QJsonValue(static_cast<int>(o.slot))},
                    {"status", o.status},
                    {"bytes", static_cast<qint64>(o.bytes)},
                    {"ms", static_cast<qint64>(o.ms)},
                    {"error", o.error.isEmpty() ? QJsonValue() : QJsonValue(o.error)}};
    if (m_command == MusicCommand::List && o.end == CameraOutcome::End::Succeeded)
      row.insert(QStringLiteral("list"), QJsonArray::fromStringList(o.list));
    // Who the camera is, where the inventory knows it: a report can be retried by MAC.
    const std::pair<const char*, const QString*> identity[] = {
        {"name", &o.name}, {"mac", &o.mac}, {"model", &o.model}};
    for (const auto& [key, value] : identity)
      if (!value->isEmpty()) row.insert(QLatin1String(key), *value);
    std::printf("%s\n", JsonLine(row).constData());
    // Standard output to a pipe is buffered in blocks; the flush lets a reader have each row as
    // its camera ends.
    std::fflush(stdout);
    return;
  }
  // The live block is removed, the row is printed where the block began, and the block is drawn
  // again below it. Ended rows therefore stay on the screen above the live ones.
  if (m_mode == Mode::Live) EraseLive();
  std::printf("%s\n", HumanLine(o).toLocal8Bit().constData());
  if (m_mode == Mode::Live) DrawLive();
  std::fflush(stdout);
}

QString FleetReport::HumanLine(const CameraOutcome& o) const {
  const QString camera = ShownText(CameraText(o.camera));
  switch (o.end) {
    case CameraOutcome::End::Succeeded: return camera + QStringLiteral(": ") + o.detail;
    case CameraOutcome::End::Failed: return camera + QStringLiteral(": failed: ") + o.detail;
    case CameraOutcome::End::Stopped:
    case CameraOutcome::End::NotStarted: break;
  }
  // The detail of these two already says that the camera was stopped or not started, so no
  // "failed" is put before it.
  return camera + QStringLiteral(": ") + o.detail;
}

// Moves up by the lines DrawLive counted and clears from there to the end of the screen. The move
// is skipped at zero because terminals take a count of 0 as 1, which would erase an ended row.
void FleetReport::EraseLive() {
  if (m_drawn > 0) std::printf("\033[%dA", m_drawn);
  std::fputs("\r\033[J", stdout);
  m_drawn = 0;
}

void FleetReport::DrawLive() {
  int columns = 0;
  int rows = 0;
  TerminalSize(&columns, &rows);
  // Limits the camera lines, not counting the two below them: 24 rows give 22, 50 rows give 24,
  // and a tiny terminal still gets 1.
  const int room = std::max(1, std::min(kMostLiveLines, rows - 2));
  const int64_t nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(FleetClock::now() - m_began).count();
  int inFlight = 0;
  for (qsizetype index = 0; index < m_cameras.size(); ++index) {
    const Live& slot = m_live[static_cast<size_t>(index)];
    if (!slot.inFlight.load()) continue;
    // Cameras past the limit are counted but not drawn. With room for 22 and 30 in flight, the
    // line below says "+8 more in flight".
    if (++inFlight > room) continue;
    QString line = QStringLiteral("  ") + ShownText(CameraText(m_cameras[index]));
    const uint64_t total = slot.total.load();
    const int phase = slot.phase.load();
    // value() gives 0 for an index outside the list, so commands without upload slots can pass
    // here too.
    const uint32_t entrySlot = m_options.uploadSlots.value(slot.entry.load());
    // Without a known total there is nothing to divide by, so such a camera gets the waiting line.
    if (phase == Live::kSending && total > 0) {
      const uint64_t sent = slot.sent.load();
      line += QStringLiteral("  slot %1  %2%  (%3 of %4)")
                  .arg(entrySlot)
                  .arg(int(sent * 100 / total), 3)
                  .arg(Bytes(sent), Bytes(total));
    } else if (phase == Live::kListing) {
      line += QStringLiteral("  slot %1  uploaded; asking for the music list").arg(entrySlot);
    } else {
      line += QStringLiteral("  waiting %1 s")
                  .arg(double(nowMs - slot.startedMs.load()) / 1000, 0, 'f', 1);
    }
    std::printf("%s\n", FitTo(line, columns).toLocal8Bit().constData());
    ++m_drawn;
  }
  if (inFlight > room) {
    std::printf("  +%d more in flight\n", inFlight - room);
    ++m_drawn;
  }
  std::printf("%s\n", FitTo(TotalLine(), columns).toLocal8Bit().constData());
  // Each printed line, this one included, must add to m_drawn, or the next EraseLive stops short
  // and leaves old lines behind.
  ++m_drawn;
}

// Adds the bytes of cameras in flight to those of ended ones: 3 MiB ended, 1 MiB of earlier
// entries and 512 KiB of the current one show as 4.5 MiB. The failed count here includes stopped
// and unstarted cameras, which Finish counts apart. The caller holds m_mutex.
QString FleetReport::TotalLine() const {
  uint64_t bytes = m_bytes;
  for (qsizetype index = 0; index < m_cameras.size(); ++index) {
    const Live& live = m_live[static_cast<size_t>(index)];
    if (live.inFlight.load()) bytes += live.earlierBytes.load() + live.sent.load();
  }
  const double seconds = SecondsSince(m_began);
  const int failed = m_done - m_succeeded;
  QString line = QStringLiteral("%1 of %2 cameras done, %3 failed")
                     .arg(m_done)
                     .arg(m_cameras.size())
                     .arg(failed);
  if (m_command == MusicCommand::Upload || m_command == MusicCommand::List)
    line += QStringLiteral(", %1 %2, %3/s")
                .arg(Bytes(bytes),
                     m_command == MusicCommand::Upload ? QStringLiteral("sent")
                                                       : QStringLiteral("received"),
                     Bytes(seconds > 0 ? uint64_t(double(bytes) / seconds) : 0));
  return line + QStringLiteral(", %1 s").arg(seconds, 0, 'f', 1);
}

// Returns a copy made under the lock, so the caller can use it while further cameras end.
std::vector<int> FleetReport::Succeeded() const {
  std::lock_guard lock(m_mutex);
  return m_succeededIndex;
}

int FleetReport::Finish(const char* signalName) {
  std::lock_guard lock(m_mutex);
  if (m_mode == Mode::Live) {
    // The live block is cleared and flushed before anything goes to standard error, so on a shared
    // terminal the summary does not land among the live lines.
    EraseLive();
    std::fflush(stdout);
  }
  const int failed = m_done - m_succeeded;
  int stopped = 0;
  QStringList notStarted;
  for (const CameraOutcome& o : m_unsucceeded) {
    if (o.end == CameraOutcome::End::Stopped) ++stopped;
    if (o.end == CameraOutcome::End::NotStarted) notStarted.append(CameraText(o.camera));
  }
  // Stopped and unstarted cameras are taken out of the failed figure. Of 10 cameras with 6
  // succeeded, 1 stopped and 2 not started, the line says 1 failed, while the function returns 4.
  QString total = QStringLiteral("%1 camera(s): %2 succeeded, %3 failed")
                      .arg(m_cameras.size())
                      .arg(m_succeeded)
                      .arg(failed - stopped - int(notStarted.size()));
  if (signalName != nullptr)
    total += QStringLiteral(", %1 abandoned, %2 not started (stopped by %3)")
                 .arg(stopped)
                 .arg(notStarted.size())
                 .arg(QString::fromLatin1(signalName));
  if (m_command == MusicCommand::Upload || m_command == MusicCommand::List)
    total += QStringLiteral("; %1 %2").arg(Bytes(m_bytes), m_command == MusicCommand::Upload
                                                               ? QStringLiteral("sent")
                                                               : QStringLiteral("received"));
  total += QStringLiteral(" in %1 s").arg(SecondsSince(m_began), 0, 'f', 1);
  SayToUser(m_command, total);
  for (const CameraOutcome& o : m_unsucceeded) {
    // Unstarted cameras have no reason of their own to show, so they share one line after the
    // loop.
    if (o.end == CameraOutcome::End::NotStarted) continue;
    std::fprintf(stderr, "  %s: %s\n", ShownText(CameraText(o.camera)).toLocal8Bit().constData(),
                 o.detail.toLocal8Bit().constData());
  }
  if (!notStarted.isEmpty())
    std::fprintf(stderr, "  not started: %s\n",
                 ShownText(notStarted.join(QStringLiteral(", "))).toLocal8Bit().constData());
  // Cameras that did not answer have no time to compare, so the spread covers m_answers cameras
  // and not the whole fleet; with a single answer it is 0 ms.
  if (m_command == MusicCommand::Play && m_answers > 0) {
    const auto spread =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_lastAnswer - m_firstAnswer);
    std::fprintf(
        stderr, "sonvelle-cli play: spread %lld ms between first and last answer (%d %s)\n",
        static_cast<long long>(spread.count()), m_answers, m_answers == 1 ? "camera" : "cameras");
  }
  std::fflush(stderr);
  return failed;
}
