// SPDX-License-Identifier: MIT
#pragma once
// CSonvelleDlg: the main window on template 102. Its client area shows the
// search page or the music slot panel; it holds the connection settings, the
// chosen camera's model and firmware, the upload job and the play state.
#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "music/CameraMusic.h"
#include "music/MusicListFetch.h"
#include "music/UploadHost.h"
#include "music/UploadJob.h"
#include "platform/ui/Dialog.h"

class CDlgMany;
class CDlgSearch;
struct CardChange;

class CSonvelleDlg : public platform::ui::CDialog, public CUploadHost {
 public:
  CSonvelleDlg();
  ~CSonvelleDlg() override;

  // The camera requests; they carry the connection settings and the music list.
  CameraMusic m_music;

  int32_t m_uploadResult = 0;
  QIcon m_hIcon;
  // Connection settings, kept inside m_music so every request reads them.
  QString& m_cameraHost;
  QString& m_userName;
  QString& m_password;
  int32_t& m_timeoutMs;
  QString& m_proxyHost;
  int32_t& m_proxyPort;
  int32_t& m_useProxy;
  int32_t& m_cameraPort;
  int32_t& m_bypassLocal;
  QString& m_proxyBypass;
  QString& m_musicList;
  QString m_currentPath;
  QString m_model;
  QString m_firmware;
  int32_t m_playingSlot = 0;
  int32_t m_isPlaying = 0;
  CDlgSearch* m_searchPage = nullptr;
  // The page for many cameras, while one is shown; it goes with Back.
  CDlgMany* m_manyPage = nullptr;
  UploadJob m_job;
  QList<uint32_t>& m_jobSlots;
  QStringList& m_jobPaths;

  void ShowSlotPanel(bool show);
  intptr_t OnPageDone(uintptr_t wParam, intptr_t lParam);
  void OnBack();

  // The slot panel.
  void OnChooseSlotFile(int slot);
  void OnUploadSlot(int slot);
  void OnUploadAll();
  void OnPlaySlot(int slot);
  void ResetPlayCaption(int slot);
  // The slot now holds the announcement and plays it: its row says so, Play reads Stop.
  void ShowAnnouncement(int slot, const QString& text);
  QString ChooseMusicFile();
  // Forgets the file chosen for a slot, as before "+" (Delete or "Clear file").
  void OnClearSlotFile(int slot);
  // "Prepare sound file...": any sound made camera-ready (audio::PrepareSound) into the slot.
  void OnPrepareSlotFile(int slot);
  // After "+" refused a file that is a readable sound: asks whether to prepare it for the
  // slot, and does.
  void OfferPreparing(int slot);
  void PrepareIntoSlot(int slot, const QString& input);
  // The file "+" refused last; empty when it took one or was cancelled.
  QString m_refusedFile;

  // After a login the panel asks that camera for its music list once, off this
  // thread; true until the answer has been taken or dropped.
  bool LoginListPending() const { return m_loginList != nullptr; }
  static constexpr int32_t kLoginListTimeLimitMs = 10000;

  // CUploadHost
  CameraMusic& UploadMusic() override { return m_music; }
  const UploadJob& UploadJobLists() const override { return m_job; }
  int32_t& UploadResult() override { return m_uploadResult; }
  void SetSlotPlayEnabled(uint32_t slot, bool enabled) override;
  void OnEntryUploaded(int index) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
  void OnClose() override;
  void OnSysCommand(uint32_t id, intptr_t lParam) override;

 private:
  void RunUploadDialog();
  // What the panel put on the camera's card or started there, in the inventory's record of
  // the one camera it knows at this address (none: nothing is kept).
  void RecordOnCard(CardChange change);
  void ShowManyPage();
  void OnManyBack();
  QSize m_sizeBeforeMany;
  void StartLoginList();
  void OnAnnounce();
  void OnLoginList(uint64_t fetchId, const QString& host, int32_t port,
                   const MusicListFetch::Answer& answer);

  std::unique_ptr<MusicListFetch> m_loginList;
  uint64_t m_loginListId = 0;
};
