// SPDX-License-Identifier: MIT
#include "app/ManyGrid.h"

#include <QDateTime>
#include <algorithm>

#include "health/HealthText.h"
#include "inventory/CameraFields.h"
#include "inventory/CsvText.h"

namespace {

constexpr uint32_t kSlots = static_cast<uint32_t>(kSlotCount);
const char* const kFixedHeaders[] = {"Name", "IP address", "Model"};
// The result column of a camera not logged in, by LoginState; an In camera shows its job's.
const char* const kLoginTexts[] = {nullptr, "logging in...",
                                   "left out: the camera refused the login",
                                   "left out: the camera did not answer the login"};

}  // namespace

ManyGrid::ManyGrid(std::vector<ManyCamera> cameras) {
  m_rows.reserve(cameras.size());
  for (ManyCamera& camera : cameras) {
    ManyRow row;
    row.camera = std::move(camera);
    m_rows.push_back(std::move(row));
  }
}

SlotCell* ManyGrid::Cell(int row, uint32_t slot) {
  if (row < 0 || row >= Size() || slot < 1 || slot > kSlots) return nullptr;
  return &m_rows[static_cast<size_t>(row)].cells[slot - 1];
}

void ManyGrid::SetListed(int row, const QString& musicList) {
  for (uint32_t slot = 1; slot <= kSlots; ++slot) {
    SlotCell* cell = Cell(row, slot);
    if (!cell || cell->state == SlotState::Uploading) continue;
    const bool held = ListHoldsSlot(musicList, slot);
    if (held && cell->state != SlotState::Uploaded) *cell = SlotCell{SlotState::OnCard, 0, {}};
    if (!held && cell->state == SlotState::OnCard) *cell = SlotCell{};
  }
}

void ManyGrid::SetQueued(int row, uint32_t slot) {
  SlotCell* cell = Cell(row, slot);
  if (!cell) return;
  *cell = SlotCell{SlotState::Uploading, 0, {}};
  // What the inventory knew was there is there no longer.
  m_rows[static_cast<size_t>(row)].camera.knownSounds[slot - 1].clear();
}

void ManyGrid::SetUploading(int row, uint32_t slot, uint64_t sent, uint64_t total) {
  SlotCell* cell = Cell(row, slot);
  if (!cell) return;
  // A late progress report must not undo the entry's end.
  if (cell->state == SlotState::Uploaded || cell->state == SlotState::Failed) return;
  const int percent =
      total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(sent, total) * 100 / total);
  *cell = SlotCell{SlotState::Uploading, percent, {}};
}

void ManyGrid::SetEntryEnded(int row, uint32_t slot, bool uploaded, const QString& cause) {
  if (SlotCell* cell = Cell(row, slot))
    *cell = SlotCell{uploaded ? SlotState::Uploaded : SlotState::Failed, 0, cause};
}

void ManyGrid::SetResult(int row, bool succeeded, const QString& result, const QString& why) {
  if (row < 0 || row >= Size()) return;
  ManyRow& r = m_rows[static_cast<size_t>(row)];
  r.result = result;
  r.resultAt = inventory::NowUtc();
  r.failed = !succeeded;
  for (SlotCell& cell : r.cells) {
    if (cell.state == SlotState::Uploading ||
        (cell.state == SlotState::Failed && cell.cause.isEmpty()))
      cell = SlotCell{SlotState::Failed, 0, why};
  }
}

void ManyGrid::SetAnnounced(int row, uint32_t slot, const QString& text) {
  SlotCell* cell = Cell(row, slot);
  if (!cell) return;
  *cell = SlotCell{SlotState::OnCard, 0, {}};
  m_rows[static_cast<size_t>(row)].camera.knownSounds[slot - 1] =
      QStringLiteral("Announcement: %1").arg(text);
}

QString ManyGrid::HeldText(int row, uint32_t slot) const {
  if (row < 0 || row >= Size() || slot < 1 || slot > kSlots) return QString();
  const ManyRow& r = m_rows[static_cast<size_t>(row)];
  const SlotCell& cell = r.cells[slot - 1];
  if (cell.state != SlotState::OnCard && cell.state != SlotState::Uploaded) return QString();
  const QString& sound = r.camera.knownSounds[slot - 1];
  return cell.state == SlotState::OnCard && !sound.isEmpty() ? sound : CellText(cell);
}

void ManyGrid::SetHealth(int row, const inventory::HealthRecord& health, const QString& lastSeen) {
  if (row < 0 || row >= Size()) return;
  ManyRow& r = m_rows[static_cast<size_t>(row)];
  const bool wentAway = health.state == inventory::HealthState::Offline &&
                        (!r.checked || r.health.state != inventory::HealthState::Offline);
  r.checked = true;
  r.health = health;
  r.lastSeen = lastSeen;
  if (!wentAway) return;
  r.result.clear();
  r.failed = false;
  r.playing = 0;
  for (SlotCell& cell : r.cells)
    if (cell.state == SlotState::OnCard || cell.state == SlotState::Uploaded) cell = SlotCell{};
}

void ManyGrid::SetName(int row, const QString& name) {
  if (row >= 0 && row < Size()) m_rows[static_cast<size_t>(row)].camera.name = name;
}

void ManyGrid::SetGroups(int row, const QStringList& groups) {
  if (row >= 0 && row < Size()) m_rows[static_cast<size_t>(row)].camera.groups = groups;
}

void ManyGrid::SetFiles(int row, const QString& files) {
  if (row >= 0 && row < Size()) m_rows[static_cast<size_t>(row)].files = files;
}

QStringList ManyGrid::Groups() const {
  QStringList groups;
  for (const ManyRow& row : m_rows)
    for (const QString& group : row.camera.groups)
      if (!groups.contains(group)) groups << group;
  groups.sort();
  return groups;
}

void ManyGrid::SetPlaying(int row, int slot) {
  if (row >= 0 && row < Size()) m_rows[static_cast<size_t>(row)].playing = slot;
}

QString ManyGrid::StateText(int row) const {
  if (row < 0 || row >= Size()) return QString();
  const ManyRow& r = m_rows[static_cast<size_t>(row)];
  QStringList parts;
  if (r.checked) {
    parts << health::HealthText(r.health);
    const QDateTime seen = QDateTime::fromString(r.lastSeen, Qt::ISODate);
    if (seen.isValid())
      parts << QStringLiteral("last seen %1").arg(seen.toLocalTime().toString(u"HH:mm:ss"));
  }
  if (r.playing != 0) parts << QStringLiteral("playing %1").arg(r.playing, 2, 10, QLatin1Char('0'));
  return parts.join(QStringLiteral(", "));
}

bool ManyGrid::AnyFailed() const {
  for (const ManyRow& row : m_rows)
    if (row.failed) return true;
  return false;
}

void ManyGrid::SetLogin(int row, LoginState state) {
  if (row < 0 || row >= Size()) return;
  m_rows[static_cast<size_t>(row)].login = state;
}

LoginState ManyGrid::LoginOf(int32_t finderResult) {
  switch (finderResult) {
    case 0: return LoginState::In;
    case 1: return LoginState::Refused;
    default: return LoginState::NoAnswer;
  }
}

bool ManyGrid::LoggedIn(int row) const {
  return row >= 0 && row < Size() && m_rows[static_cast<size_t>(row)].login == LoginState::In;
}

std::vector<int> ManyGrid::RowsIn() const {
  std::vector<int> rows;
  for (int row = 0; row < Size(); ++row)
    if (LoggedIn(row)) rows.push_back(row);
  return rows;
}

std::vector<int> ManyGrid::RowsLeftOut() const {
  std::vector<int> rows;
  for (int row = 0; row < Size(); ++row) {
    const LoginState state = m_rows[static_cast<size_t>(row)].login;
    if (state == LoginState::Refused || state == LoginState::NoAnswer) rows.push_back(row);
  }
  return rows;
}

QString ManyGrid::CountText() const {
  int checking = 0;
  for (const ManyRow& row : m_rows) checking += row.login == LoginState::Checking ? 1 : 0;
  QString text =
      QStringLiteral("%1 of %2 cameras").arg(static_cast<int>(RowsIn().size())).arg(Size());
  if (checking > 0) text += QStringLiteral(", %1 logging in").arg(checking);
  return text;
}

QStringList ManyGrid::Headers() {
  QStringList headers;
  for (const char* h : kFixedHeaders) headers << QString::fromLatin1(h);
  for (uint32_t slot = 1; slot <= kSlots; ++slot)
    headers << QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
  headers << QStringLiteral("Result");
  return headers;
}

QString ManyGrid::CellText(const SlotCell& cell) {
  switch (cell.state) {
    case SlotState::Unknown: return QString();
    case SlotState::OnCard: return QStringLiteral("on the card");
    case SlotState::Uploading:
      return QStringLiteral("uploading %1%").arg(cell.percent, 2, 10, QLatin1Char('0'));
    case SlotState::Uploaded: return QStringLiteral("uploaded");
    case SlotState::Failed: return QStringLiteral("failed: %1").arg(cell.cause);
  }
  return QString();
}

QStringList ManyGrid::RowTexts(int row) const {
  const ManyRow& r = m_rows.at(static_cast<size_t>(row));
  QStringList texts{r.camera.name, r.camera.ip, r.camera.model};
  for (size_t i = 0; i < r.cells.size(); ++i) {
    // A stream camera has no card: its slot columns say so rather than "unknown".
    if (IsStreamCamera(r.camera)) {
      texts << QStringLiteral("\u2013");
      continue;
    }
    const QString& sound = r.camera.knownSounds[i];
    texts << (r.cells[i].state == SlotState::OnCard && !sound.isEmpty() ? sound
                                                                        : CellText(r.cells[i]));
  }
  const char* loginText = kLoginTexts[static_cast<int>(r.login)];
  texts << (loginText ? QString::fromUtf8(loginText) : r.result);
  return texts;
}

QStringList ManyGrid::ExportHeaders() {
  return Headers() << QStringLiteral("MAC") << QStringLiteral("Time") << QStringLiteral("File");
}

QStringList ManyGrid::ExportTexts(int row) const {
  const ManyRow& r = m_rows.at(static_cast<size_t>(row));
  return RowTexts(row) << r.camera.mac << r.resultAt << r.files;
}

QString ManyGrid::Csv() const {
  QString text = inventory::CsvRecordString(ExportHeaders());
  for (int row = 0; row < Size(); ++row) text += inventory::CsvRecordString(ExportTexts(row));
  return text;
}
