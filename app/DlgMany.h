// SPDX-License-Identifier: MIT
#pragma once
// CDlgMany: the page for many cameras, a child over the main window. It mirrors the slot panel
// (five rows of path, "+", "△" and Play/Stop; Upload; Back) for every chosen camera at once,
// above them the "Cameras" grid with each camera's slots and result, and below it "Retry
// failed", "Export report..." and Cancel. Jobs run on fleet::FleetEngine off the page's thread.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/ManyGrid.h"
#include "app/ManyHealth.h"
#include "app/ManyIdentify.h"
#include "app/ManyJob.h"
#include "app/ManyLog.h"
#include "app/ManyLogins.h"
#include "app/ManyTalk.h"
#include "music/ConnectionSettings.h"
#include "music/FileAdmission.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTreeWidget;

struct ManySlotControls {
  int pathEdit;
  int chooseButton;
  int uploadButton;
  int playButton;
};

// The page's controls of a slot row follow slot order from each column's first id.
inline ManySlotControls SlotControlsOf(int slot) {
  return {res::many::kPathEdit1 + slot - 1, res::many::kChooseButton1 + slot - 1,
          res::many::kUploadButton1 + slot - 1, res::many::kPlayButton1 + slot - 1};
}

class CDlgMany : public platform::ui::CDialog {
 public:
  // settings: the main window's, for every camera but its address. finder: the search page's,
  // which holds each camera's login to check (a camera without a finder index is taken as
  // logged in). onBack runs after Back.
  CDlgMany(std::vector<ManyCamera> cameras, ConnectionSettings settings, PelqHandle finder,
           std::function<void()> onBack);
  ~CDlgMany() override;

  // The grid is redrawn from the job's reports at most this often.
  static constexpr uint32_t kRefreshTimer = 1;
  static constexpr uint32_t kRefreshMs = 100;
  // A round of health checks starts at each tick (ManyHealthPacing's interval).
  static constexpr uint32_t kHealthTimer = 2;
  // While push to talk runs, the microphone's meter follows its level at this pace.
  static constexpr uint32_t kTalkTimer = 3;
  static constexpr uint32_t kTalkMeterMs = 50;

  const ManyGrid& Grid() const { return m_grid; }
  bool JobRunning() const { return m_job != nullptr || m_identify != nullptr; }
  QTreeWidget* Table() const { return m_table; }
  const ManyLog& Log() const { return m_log; }
  int PlayingSlot() const { return m_playingSlot; }
  bool LoginsPending() const { return m_loginsPending > 0; }
  // The "Check every 15 s" box, and whether its checks run.
  QCheckBox* HealthCheck() const { return m_healthCheck; }
  // The "Group" selector: choosing a group selects its cameras in the grid.
  QComboBox* GroupChoice() const { return m_groupChoice; }
  bool HealthChecking() const { return m_healthOn; }
  // "Push to talk", the microphone's meter, and whether a talk session runs (or ends).
  QPushButton* TalkButton() const { return m_talkButton; }
  QProgressBar* MicLevel() const { return m_micLevel; }
  bool Talking() const { return m_talk != nullptr; }
  // ManyPageAnnounce.cpp: what the cameras that are in hold in a slot, a line per camera where
  // it is known, for the announcement's question.
  QStringList SlotHolds(uint32_t slot) const;
  // An announcement played in the slot of these cameras: their rows show it, and Play is Stop.
  void ShowAnnouncement(uint32_t slot, const QString& text, const QList<CameraAddress>& cameras);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnTimer(uint32_t id) override;
  // Enter acts on the focused button; Escape during a job asks whether to stop it and leave.
  void OnOK() override {}
  void OnCancel() override;

 private:
  void InitTable();
  // ManyPageSlots.cpp: a slot's file, admitted for every camera as the slot panel admits it.
  void OnChooseSlotFile(int slot);
  void OnClearSlotFile(int slot);
  void OnPrepareSlotFile(int slot);
  void PrepareIntoSlot(int slot, const QString& input);
  // The first refusal among the cameras' models and firmware (each pair asked once).
  AdmissionVerdict AdmitForAll(const QString& path) const;
  void OnUpload(const QList<uint32_t>& entrySlots);
  void OnPlay(int slot);
  void OnRetry();
  void OnExport();
  void OnBack();
  // ManyPageAnnounce.cpp: true when nothing runs, or the user chose to stop it and leave.
  bool MayLeave();
  // Runs request on the grid's rows (all when empty); one job at a time.
  void StartJob(FleetRequest request, std::vector<int> rows);
  void Refresh();
  void OnJobFinished();
  void ApplyOutcome(const CameraOutcome& outcome);
  void RedrawRow(int row);
  // A button's text and its accessible name together.
  void SetCaption(int id, const QString& text);
  void EnableControls();
  // ManyPageLogins.cpp
  void StartLogins(const std::vector<int>& rows);
  void OnLoginAnswer(int row, int32_t result);
  void OnLoginAgain();
  void ShowLoginState(int row);
  void ShowCount();
  // ManyPageOffset.cpp
  void OnSetOffset();
  // ManyPageHealth.cpp
  void MakeHealthCheck();
  void StartHealthChecks();
  void StopHealthChecks();
  void OnHealthTick();
  void OnHealthReport(const health::RoundReport& report);
  // The rows chosen in the grid that are in, in order; empty when none is chosen.
  std::vector<int> ChosenRows() const;
  // Whether slot plays on any of rows (every row that is in when rows is empty).
  bool SlotPlaysOn(int slot, const std::vector<int>& rows) const;
  // Each Play reads Stop while its slot plays on a camera it would act on.
  void UpdatePlayCaptions();
  // ManyPageNames.cpp: names and groups from the inventory, edited in place in the grid.
  void LoadNaming();
  void MakeNamingControls();
  QStringList ShownTexts(int row) const;
  void FillGroupChoice();
  void OnGroupChosen(int index);
  void EditCell(int column);
  void OnCellEdited(int row, int column);
  // The last job's results, kept in the inventory as the command line keeps them.
  void KeepResults();
  // ManyPageLog.cpp
  void MakeLogButtons();
  void LogOutcome(int row, const CameraOutcome& outcome);
  void OnViewLog();
  void OnSaveLog();
  // The file a CSV goes to, from the save dialog; empty when the user cancelled.
  QString AskCsvPath(const QString& title, const QString& initialName);
  // ManyTalkPage.cpp: push to talk to the chosen stream cameras; slot jobs leave them out.
  void MakeTalkControls();
  void OnTalkHeld(bool held);
  void StartTalk();
  void OnTalkOpened(int index, const QString& text);
  void OnTalkEnded(const talk::TalkOutcome& outcome);
  void OnTalkFinished();
  void ShowTalkLevel();
  void UpdateTalkButton();
  std::vector<int> ChosenStreamRows() const;
  void SkipStreamRows(const FleetRequest& request, std::vector<int>* rows);
  void LogSkipped(int row, const FleetRequest& request, const QString& why);
  // ManyPageIdentify.cpp
  void OnIdentify();
  void TakeIdentified();
  void OnIdentifyFinished();

  ManyGrid m_grid;
  ConnectionSettings m_settings;
  std::function<void()> m_onBack;
  QTreeWidget* m_table = nullptr;
  std::unique_ptr<ManyJob> m_job;
  std::vector<int> m_jobRows;  // the grid row of each camera of the job
  std::vector<bool> m_dirty;
  // The last job, for "Retry failed": its request and the rows it did not succeed on.
  FleetRequest m_lastRequest;
  std::vector<int> m_lastFailedRows;
  int m_playingSlot = 0;
  PelqHandle m_finder = nullptr;
  std::unique_ptr<ManyLogins> m_logins;
  std::unique_ptr<ManyIdentify> m_identify;  // while the cameras say their names
  std::unique_ptr<ManyHealth> m_health;      // the round of checks in flight or the last one
  QCheckBox* m_healthCheck = nullptr;
  QComboBox* m_groupChoice = nullptr;
  ManyLog m_log;
  int m_editingRow = -1;  // the row and column being renamed or grouped in place
  int m_editingColumn = -1;
  bool m_healthOn = false;  // the check timer runs
  int m_loginsPending = 0;
  // Rows logged in while a job ran: their music lists are asked for once it has ended.
  std::vector<int> m_listWanted;
  QString m_windowTitle;  // the main window's, given back with Back

  std::unique_ptr<ManyTalk> m_talk;  // the talk session, until its thread has ended
  std::vector<int> m_talkRows;       // the grid row of each camera of the session
  QPushButton* m_talkButton = nullptr;
  QProgressBar* m_micLevel = nullptr;
  bool m_talkHeld = false;  // the button or Space is down
};
