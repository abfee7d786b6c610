// SPDX-License-Identifier: MIT
#include "app/ManyPageTips.h"

#include <QWidget>

#include "music/MusicSlots.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"

using namespace res::many;

namespace {

// The first control of each slot column; %1 is the slot's label ("01" to "05").
const struct {
  // The control for slot 1; the ids of the later slots must follow it without a gap, since slot 3
  // is looked up as firstId + 2.
  int firstId;
  // UTF-8 text in which %1 is replaced by the slot's label.
  const char* tip;
} kSlotTips[] = {
    {kPathEdit1, "The file for slot %1; right-click to clear it or to prepare a sound file"},
    {kChooseButton1, "Choose an MP3 file for slot %1 of every camera"},
    {kUploadButton1,
     "Upload the file of slot %1 to the cameras chosen in the list, else to every camera"},
    {kPlayButton1,
     "Play slot %1 on the cameras chosen in the list, else on every camera, or stop it"},
};

// Controls that exist once on the page; their texts are set as they stand, with no slot label put
// in.
const struct {
  int id;
  const char* tip;
} kTips[] = {
    {kCameraTable, "The cameras, what each holds in its slots and the last job's result"},
    {kUploadAllButton,
     "Upload the files of all slots that have one to the cameras chosen in the list, else to "
     "every camera, in slot order"},
    {kBackButton, "Back to the search page; a job in flight is abandoned"},
    {kRetryButton,
     "Run the last job again on the cameras it failed on, only the chosen ones if any are"},
    {kExportButton, "Save the grid as a CSV report"},
    {kCancelButton, "Stop the job in flight"},
    {kLoginAgainButton, "Log in again to the cameras that refused the login or did not answer"},
    {kIdentifyButton,
     "Each camera says \"This is camera NAME\" in turn, to tell the speakers apart"},
    {kOffsetEdit, "A loudness offset from -6 to +6 dB for the cameras chosen in the list"},
    {kSetOffsetButton,
     "Keep the offset for the chosen cameras: sounds prepared for them are that much louder"},
};

// An id that the page has no control for is passed over, so a table entry may outlive its control.
void SetTip(platform::ui::CDialog* page, int id, const QString& tip) {
  if (QWidget* control = page->GetDlgItem(id)) {
    control->setToolTip(tip);
    control->setAccessibleDescription(tip);
  }
}

}  // namespace

// The page's controls must exist before this runs, because they are looked up by id and missing
// ones are skipped silently. Running it again only sets the same texts once more.
void ApplyManyPageTips(platform::ui::CDialog* page) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    // Two digits in base 10, padded with a zero: slot 3 gives "03".
    const QString label = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
    for (const auto& column : kSlotTips)
      SetTip(page, column.firstId + slot - 1, QString::fromUtf8(column.tip).arg(label));
  }
  for (const auto& t : kTips) SetTip(page, t.id, QString::fromUtf8(t.tip));
  // The offset field has no label of its own beside it: its name says what it holds.
  if (QWidget* offset = page->GetDlgItem(kOffsetEdit))
    offset->setAccessibleName(QStringLiteral("Loudness offset in dB"));
}
