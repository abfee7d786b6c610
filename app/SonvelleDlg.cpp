// SPDX-License-Identifier: MIT
// The main window: start-up, the page switch, the window menu's entries and closing.
// The slot panel's handlers are in SlotPanel.cpp.
#include "app/SonvelleDlg.h"

#include "app/AboutDlg.h"
#include "app/DlgAnnounce.h"
#include "app/DlgMany.h"
#include "app/DlgSchedules.h"
#include "app/LabelsOverPage.h"
#include "app/ManyKnownSounds.h"
#include "app/ManyPageFit.h"
#include "app/PanelToolTips.h"
#include "app/SearchFollow.h"
#include "app/SlotFileClearing.h"
#include "app/SlotTable.h"
#include "discovery/DlgSearch.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/WaitCursor.h"
#include "res/AppIcon.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

using namespace platform::ui;

// The initialisers read from m_music and m_job, so both must be constructed before the members set
// from them. C++ takes that order from the class declaration, not from this list.
CSonvelleDlg::CSonvelleDlg()
    : CDialog(res::kMainTemplate),
      m_hIcon(res::AppIcon()),
      m_cameraHost(m_music.m_settings.m_cameraHost),
      m_userName(m_music.m_settings.m_userName),
      m_password(m_music.m_settings.m_password),
      m_timeoutMs(m_music.m_settings.m_timeoutMs),
      m_proxyHost(m_music.m_settings.m_proxyHost),
      m_proxyPort(m_music.m_settings.m_proxyPort),
      m_useProxy(m_music.m_settings.m_useProxy),
      m_cameraPort(m_music.m_settings.m_cameraPort),
      m_bypassLocal(m_music.m_settings.m_bypassLocal),
      m_proxyBypass(m_music.m_settings.m_proxyBypass),
      m_musicList(m_music.m_musicList),
      m_jobSlots(m_job.m_jobSlots),
      m_jobPaths(m_job.m_jobPaths) {
  m_music.m_waitCursor = [](bool busy) { busy ? BeginWaitCursor() : EndWaitCursor(); };
}

CSonvelleDlg::~CSonvelleDlg() {
  // Before anything goes: once this returns, the fetch posts nothing to this window.
  m_loginList.reset();
  // The pages are child widgets too: delete them before the widget tree goes.
  delete m_manyPage;
  m_manyPage = nullptr;
  // The page for many cameras goes first, as it was given this page's m_finder. After OnClose both
  // pointers are null and the deletes do nothing.
  delete m_searchPage;
  m_searchPage = nullptr;
}

bool CSonvelleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The about entry stays the menu's last.
  AppendSystemMenuItem(res::kSchedulesMenuCommand, res::LoadString(res::kSchedulesMenuString));
  AppendSystemMenuItem(res::kAnnounceMenuCommand, res::LoadString(res::kAnnounceMenuString));
  const QString about = res::LoadString(res::kAboutMenuString);
  if (!about.isEmpty()) AppendSystemMenuItem(IDM_ABOUTBOX, about);
  setWindowIcon(m_hIcon);
  // The window starts on the search page; the slot controls stay hidden until OnPageDone has a
  // camera for them.
  ShowSlotPanel(false);
  m_searchPage = new CDlgSearch;
  m_searchPage->Create(this);
  // Under the labels and the note, which stay visible on both pages.
  m_searchPage->lower();
  // After the menu entries above, because the place of the new entry is counted from the menu's
  // end, and after Create, because a stored choice starts a search on the page at once.
  AddSearchEveryEntry(this, m_searchPage);
  new LabelsOverPage(this);
  ApplyPanelToolTips(this);
  // No pointer is kept: the object makes this window its parent and goes with it, so its callbacks
  // may use this.
  new SlotFileClearing(
      this, [this](int slot) { OnClearSlotFile(slot); },
      [this](int slot) { OnPrepareSlotFile(slot); });
  m_searchPage->show();
  return true;
}

void CSonvelleDlg::ShowSlotPanel(bool show) {
  for (const SlotControls& row : kSlotTable) ShowDlgItem(row.pathEdit, show);
  for (const SlotControls& row : kSlotTable) ShowDlgItem(row.chooseButton, show);
  for (const SlotControls& row : kSlotTable) ShowDlgItem(row.uploadButton, show);
  for (const SlotControls& row : kSlotTable) ShowDlgItem(row.playButton, show);
  ShowDlgItem(res::mainwindow::kBackButton, show);
  ShowDlgItem(res::mainwindow::kUploadAllButton, show);
}

// A lParam other than 0 ends the window. Otherwise wParam tells a choice of many cameras from a
// single one, whose data is read from the search page's members, so the page must have filled them
// before it sends the message.
intptr_t CSonvelleDlg::OnPageDone(uintptr_t wParam, intptr_t lParam) {
  if (lParam != 0) {
    CDialog::OnOK();
    return 0;
  }
  // Null once OnClose has deleted the page, and everything below reads from it.
  if (!m_searchPage) return 0;
  if (wParam == CDlgSearch::kManyChosen) {
    ShowManyPage();
    return 0;
  }
  // The upload handlers and OnAnnounce read the address back from these two fields, not from the
  // search page.
  SetDlgItemText(res::mainwindow::kIpEdit, m_searchPage->m_ipAddress);
  SetDlgItemInt(res::mainwindow::kPortEdit, m_searchPage->m_httpPort, true);
  // Model and firmware are kept for AdmitMusicFile, which judges each chosen or prepared file by
  // them.
  m_model = m_searchPage->m_modelName;
  m_firmware = m_searchPage->m_firmwareVersion;
  ShowSlotPanel(true);
  StartLoginList();
  return 0;
}

void CSonvelleDlg::ShowManyPage() {
  std::vector<ManyCamera> cameras;
  const std::vector<int32_t>& indexes = m_searchPage->m_chosenIndexes;
  // The indexes run parallel to the cameras but may be fewer: with three cameras and two indexes,
  // the third camera gets -1.
  for (size_t i = 0; i < m_searchPage->m_chosenCameras.size(); ++i) {
    const discovery::CameraFields& c = m_searchPage->m_chosenCameras[i];
    cameras.push_back(ManyCamera{c.cameraName, c.ipAddress, c.modelName, c.firmwareVersion,
                                 c.macText, CameraAddress{c.ipAddress, c.httpPort},
                                 i < indexes.size() ? indexes[i] : -1});
  }
  FillKnownSounds(&cameras);
  // A page left from an earlier choice is replaced, not filled again.
  delete m_manyPage;
  m_manyPage = new CDlgMany(std::move(cameras), m_music.m_settings, m_searchPage->m_finder,
                            [this] { OnManyBack(); });
  // On failure the search page is shown again, so the window is not left empty, and the pointer
  // goes back to null because OnAnnounce looks at it to decide which page is up.
  if (!m_manyPage->Create(this)) {
    delete m_manyPage;
    m_manyPage = nullptr;
    m_searchPage->show();
    return;
  }
  // The page is larger than the slot panel: the window grows to hold it, over the labels, as
  // far as the screen allows, and may be resized while it shows.
  m_sizeBeforeMany = size();
  // Only after the size was noted, since this changes the window's size and OnManyBack needs the
  // old one.
  new ManyPageFit(this, m_manyPage);
  m_manyPage->raise();
  m_manyPage->show();
}

void CSonvelleDlg::OnManyBack() {
  // The size is invalid until ShowManyPage has noted one. A fixed size also ends the resizing that
  // was allowed for the larger page.
  if (m_sizeBeforeMany.isValid()) setFixedSize(m_sizeBeforeMany);
  // Deleted later: Back's own click is still on the stack.
  if (m_manyPage) m_manyPage->deleteLater();
  // Null at once, although the page lives until the event loop deletes it, so that OnAnnounce and
  // ShowManyPage no longer take it for the current page.
  m_manyPage = nullptr;
  if (m_searchPage) m_searchPage->show();
}

// The search page was only hidden, not deleted, so it comes back as the same object.
void CSonvelleDlg::OnBack() {
  if (m_searchPage) m_searchPage->show();
  ShowSlotPanel(false);
}

bool CSonvelleDlg::OnCommand(int id) {
  if (id == res::mainwindow::kBackButton) {
    OnBack();
    return true;
  }
  if (id == res::mainwindow::kUploadAllButton) {
    OnUploadAll();
    return true;
  }
  // The ids come from the table, so a row added there is served without a change here; an id in no
  // row goes to the base class.
  for (const SlotControls& row : kSlotTable) {
    if (id == row.chooseButton) {
      OnChooseSlotFile(row.slot);
      return true;
    }
    if (id == row.uploadButton) {
      OnUploadSlot(row.slot);
      return true;
    }
    if (id == row.playButton) {
      OnPlaySlot(row.slot);
      return true;
    }
  }
  return CDialog::OnCommand(id);
}

bool CSonvelleDlg::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                             intptr_t* result) {
  // False leaves the message unhandled, and result is then not written.
  if (message != WM_PAGE_DONE) return false;
  *result = OnPageDone(wParam, lParam);
  return true;
}

// The window object outlives the closing, so the pointers are set to null for the handlers that
// test them and for the destructor, which deletes both again.
void CSonvelleDlg::OnClose() {
  delete m_manyPage;
  m_manyPage = nullptr;
  delete m_searchPage;
  m_searchPage = nullptr;
  DefaultClose();
}

void CSonvelleDlg::OnSysCommand(uint32_t id, intptr_t lParam) {
  // Ids are compared after SC_MASK is applied, so a new menu command must have no bits outside the
  // mask, or its branch is never taken.
  if ((id & SC_MASK) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  if ((id & SC_MASK) == res::kAnnounceMenuCommand) {
    OnAnnounce();
    return;
  }
  if ((id & SC_MASK) == res::kSchedulesMenuCommand) {
    CDlgSchedules schedules;
    schedules.DoModal();
    return;
  }
  DefaultSysCommand(id, lParam);
}

void CSonvelleDlg::OnAnnounce() {
  // On the page for many cameras the announcement goes to every camera of its grid.
  if (m_manyPage != nullptr && !m_manyPage->isHidden()) {
    QList<CameraAddress> cameras;
    for (const ManyRow& row : m_manyPage->Grid().Rows()) cameras.append(row.camera.address);
    CDlgAnnounce announce(cameras, m_music.m_settings, this);
    // m_manyPage can change while the dialog runs its own event loop. The copy lets the test after
    // DoModal tell whether the same page is still current.
    CDlgMany* page = m_manyPage;
    announce.SetSlotContents([page](uint32_t slot) { return page->SlotHolds(slot); });
    announce.DoModal();
    // Slots count from 1, so a PlayedSlot of 0 means that nothing was played and the page stays as
    // it is.
    if (announce.PlayedSlot() != 0 && m_manyPage == page)
      page->ShowAnnouncement(announce.PlayedSlot(), announce.PlayedText(), announce.PlayedOn());
    return;
  }
  const QWidget* back = GetDlgItem(res::mainwindow::kBackButton);
  // The Back button stands for the whole slot panel, as ShowSlotPanel shows and hides them
  // together. Hidden means that no single camera is chosen, and the address fields are not used.
  if (back == nullptr || back->isHidden()) {
    AppMessageBox(QStringLiteral("Log in to a camera first: the announcement is played on the "
                                 "camera of the slot panel."),
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  CameraAddress camera;
  camera.host = GetDlgItemText(res::mainwindow::kIpEdit);
  camera.port = static_cast<uint16_t>(GetDlgItemInt(res::mainwindow::kPortEdit, nullptr, true));
  CDlgAnnounce announce({camera}, m_music.m_settings, this);
  announce.DoModal();
  if (announce.PlayedSlot() != 0)
    ShowAnnouncement(static_cast<int>(announce.PlayedSlot()), announce.PlayedText());
}

// SlotRow gives null for a slot outside the table, such as 0 or 6, and the call then does nothing.
void CSonvelleDlg::SetSlotPlayEnabled(uint32_t slot, bool enabled) {
  if (const SlotControls* row = SlotRow(slot)) EnableDlgItem(row->playButton, enabled);
}
