// SPDX-License-Identifier: MIT
#pragma once
// What the page for many cameras shows, without widgets: a row per camera with the state of
// each music slot and the last job's result, the texts of its cells and the CSV report.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "fleet/CameraAddress.h"
#include "inventory/CameraHealth.h"
#include "music/MusicSlots.h"

struct ManyCamera {
  QString name;
  QString ip;
  QString model;
  QString firmware;
  QString mac;
  CameraAddress address;
  int32_t finderIndex = -1;  // where the search page's finder keeps its login; -1 for none
  // The sound Sonvelle put into each slot, as the inventory knows it; empty when unknown.
  std::array<QString, kSlotCount> knownSounds = {};
  QStringList groups = {};  // as the inventory knows them
  // A stream camera (from the inventory) is reached live at this rtsp:// URL and has no
  // slots; empty for a slot camera. Its credentials come from the file, else the environment.
  QString rtsp = {};
  QString credentialsFile = {};
};

inline bool IsStreamCamera(const ManyCamera& camera) { return !camera.rtsp.isEmpty(); }

// Whether the camera took the page's login. Only a camera that is In takes part in jobs.
enum class LoginState { In, Checking, Refused, NoAnswer };

enum class SlotState { Unknown, OnCard, Uploading, Uploaded, Failed };

struct SlotCell {
  SlotState state = SlotState::Unknown;
  int percent = 0;  // Uploading
  QString cause;    // Failed
};

struct ManyRow {
  ManyCamera camera;
  std::array<SlotCell, kSlotCount> cells;
  QString result;
  QString resultAt;     // UTC, when the result came
  QString files;        // the files of the last upload sent to the camera
  bool failed = false;  // the last job did not succeed on this camera
  LoginState login = LoginState::In;
  // What the page's health checks last learnt; checked is false until the first came.
  bool checked = false;
  inventory::HealthRecord health;
  QString lastSeen;  // UTC, the last good check
  int playing = 0;   // the slot Sonvelle started on the camera and did not stop; 0 for none
};

// Columns: Name, IP address, Model, 01..05, Result; the page's grid adds State (StateText) and
// Groups.
inline constexpr int kManyNameColumn = 0;
inline constexpr int kManyFirstSlotColumn = 3;
inline constexpr int kManyResultColumn = kManyFirstSlotColumn + kSlotCount;
inline constexpr int kManyStateColumn = kManyResultColumn + 1;
inline constexpr int kManyGroupsColumn = kManyStateColumn + 1;  // the page's grid only

class ManyGrid {
 public:
  explicit ManyGrid(std::vector<ManyCamera> cameras);

  const std::vector<ManyRow>& Rows() const { return m_rows; }
  int Size() const { return static_cast<int>(m_rows.size()); }

  // The camera's music list: every slot it names is on the card, shown by its sound's name
  // where the camera's known sounds have one; an upload's cells keep theirs.
  void SetListed(int row, const QString& musicList);
  // An upload of the slot begins: "uploading 00%" whatever the cell said, and the sound known
  // to be there is forgotten.
  void SetQueued(int row, uint32_t slot);
  void SetUploading(int row, uint32_t slot, uint64_t sent, uint64_t total);
  // A failed entry's cause may come later, with the camera's row of results.
  void SetEntryEnded(int row, uint32_t slot, bool uploaded, const QString& cause);
  // The end of the camera's part: cells still uploading or failed without a cause take why.
  void SetResult(int row, bool succeeded, const QString& result, const QString& why);
  // An announcement played from the slot: the cell shows it until something else goes there.
  void SetAnnounced(int row, uint32_t slot, const QString& text);
  // What the grid knows the slot holds ("song.mp3", "on the card"); empty when nothing known.
  QString HeldText(int row, uint32_t slot) const;
  bool AnyFailed() const;

  // A health check's news. A camera that goes offline no longer holds what the grid said it
  // did: its slots are unknown again, its last result is dropped and nothing plays.
  void SetHealth(int row, const inventory::HealthRecord& health, const QString& lastSeen);
  void SetName(int row, const QString& name);
  void SetGroups(int row, const QStringList& groups);
  // The files an upload sends to the camera ("a.mp3; b.mp3"), for the report.
  void SetFiles(int row, const QString& files);
  // Every group a camera of the grid is in, sorted.
  QStringList Groups() const;
  // The slot a Play started (0 after a Stop).
  void SetPlaying(int row, int slot);
  // "online, last seen 10:42:07, playing 03"; empty before any check and play.
  QString StateText(int row) const;

  // The finder's answer to a login check: 0 accepted, 1 refused, anything else no answer.
  void SetLogin(int row, LoginState state);
  static LoginState LoginOf(int32_t finderResult);
  bool LoggedIn(int row) const;
  // The rows in, and those left out because their login failed (Refused or NoAnswer).
  std::vector<int> RowsIn() const;
  std::vector<int> RowsLeftOut() const;
  // "29 of 30 cameras", and how many are still logging in.
  QString CountText() const;

  static QStringList Headers();
  static QString CellText(const SlotCell& cell);
  QStringList RowTexts(int row) const;
  // The report's: the grid's columns, then MAC, Time (of the result, UTC) and File.
  static QStringList ExportHeaders();
  QStringList ExportTexts(int row) const;
  // Headers and rows as inventory/CsvText writes them: quoted where a field needs it, a
  // field that a spreadsheet would evaluate guarded, CR LF line ends.
  QString Csv() const;

 private:
  SlotCell* Cell(int row, uint32_t slot);
  std::vector<ManyRow> m_rows;
};
