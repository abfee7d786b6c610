// SPDX-License-Identifier: MIT
#pragma once
// CDlgAnnounce: text spoken on a set of cameras, on template 141. "Play now" speaks the text
// (in the chosen voice), uploads it to the chosen slot of every camera and plays it on all of them
// together, off this thread; the table shows per camera "played" or why not. A page for one
// camera or many opens it with their addresses and the connection settings.
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <thread>

#include "app/AnnounceJob.h"
#include "fleet/CameraAddress.h"
#include "music/ConnectionSettings.h"
#include "platform/ui/Dialog.h"

class QCheckBox;
class QComboBox;
class QTreeWidget;

class CDlgAnnounce : public platform::ui::CDialog {
 public:
  CDlgAnnounce(QList<CameraAddress> cameras, ConnectionSettings settings, QWidget* owner = nullptr);
  ~CDlgAnnounce() override;

  // What each camera holds in a slot, one line per camera where it is known ("NAME: SOUND").
  // With one given, "Play now" says what the slot holds before overwriting it and asks once,
  // unless the user said not to ask again.
  using SlotContents = std::function<QStringList(uint32_t slot)>;
  void SetSlotContents(SlotContents contents) { m_slotContents = std::move(contents); }

  // An announcement is on its way; "Play now" is off meanwhile.
  bool Running() const { return m_job != nullptr; }
  // The slot of the last announcement that played on a camera, and its text; 0 when none did.
  uint32_t PlayedSlot() const { return m_playedSlot; }
  const QString& PlayedText() const { return m_playedText; }
  // The cameras it played on, last time.
  const QList<CameraAddress>& PlayedOn() const { return m_playedOn; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnCancel() override;

 private:
  void MakeChoices();
  void OnPlayNow();
  // False when the user would rather not overwrite what the slot holds.
  bool MayOverwrite(uint32_t slot);
  void OnProgress(AnnounceStage stage, double fraction);
  void OnDone(const deskaudio::AnnounceResult& result);
  // Cancels the running announcement, if any, and waits for its thread.
  void StopJob();

  QList<CameraAddress> m_cameras;
  ConnectionSettings m_settings;
  QTemporaryDir m_folder;  // the spoken MP3s, gone with the dialog
  std::unique_ptr<deskaudio::AnnounceJob> m_job;
  std::thread m_thread;
  int m_runs = 0;
  uint32_t m_slotAsked = 0;  // of the announcement on its way
  QString m_textAsked;
  uint32_t m_playedSlot = 0;
  QString m_playedText;
  QList<CameraAddress> m_playedOn;
  SlotContents m_slotContents;
  QComboBox* m_language = nullptr;
  QComboBox* m_slot = nullptr;
  QCheckBox* m_chime = nullptr;
  QTreeWidget* m_table = nullptr;
};
