// SPDX-License-Identifier: MIT
#include "app/ManyLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "app/WrapRow.h"
#include "music/MusicSlots.h"
#include "platform/ui/Dialog.h"
#include "res/ResourceIds.h"

using namespace res::many;

namespace {

// Left of the gap the buttons about the last job, right of it those that leave or send.
constexpr int kJobButtons[] = {kRetryButton,    kExportButton, kCancelButton,   kLoginAgainButton,
                               kIdentifyButton, kOffsetEdit,   kSetOffsetButton};
constexpr int kSendButtons[] = {kBackButton, kUploadAllButton};
// The grid keeps a few rows in sight however small the window.
constexpr int kGridMinRows = 4;
// A path field narrower than this shows too little of its file's name to be told apart.
constexpr int kPathMinChars = 16;

void AddItem(QLayout* layout, platform::ui::CDialog* page, int id) {
  if (QWidget* w = page->GetDlgItem(id)) layout->addWidget(w);
}

}  // namespace

QScrollArea* LayOutManyPage(platform::ui::CDialog* page) {
  const QList<QWidget*> focusOrder =
      page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("manyScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  const int gap = page->fontMetrics().height() / 3;
  column->setSpacing(gap);

  if (auto* table = page->Item<QTreeWidget>(kCameraTable)) {
    const int rowHeight = table->fontMetrics().height() + 4;
    table->setMinimumHeight(rowHeight * (kGridMinRows + 1));
    table->setMinimumWidth(0);
    column->addWidget(table, 1);
  }

  // The slot rows under the grid: label, path (stretching), "+", "△", Play.
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(gap);
  rows->setVerticalSpacing(gap);
  const QList<QLabel*> labels = page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const QString label = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
    for (QLabel* l : labels)
      if (l->text() == label) rows->addWidget(l, slot - 1, 0, Qt::AlignVCenter);
    const int ids[] = {kPathEdit1, kChooseButton1, kUploadButton1, kPlayButton1};
    for (int c = 0; c < static_cast<int>(std::size(ids)); ++c) {
      QWidget* w = page->GetDlgItem(ids[c] + slot - 1);
      if (w == nullptr) continue;
      // Buttons keep their template width; the path field gives way.
      if (c == 0)
        w->setMinimumWidth(page->fontMetrics().averageCharWidth() * kPathMinChars);
      else
        w->setFixedWidth(w->width());
      rows->addWidget(w, slot - 1, c + 1);
    }
  }
  rows->setColumnStretch(1, 1);
  column->addLayout(rows);

  auto* buttons = new WrapRow;
  buttons->setSpacing(gap);
  for (int id : kJobButtons) AddItem(buttons, page, id);
  // The page's own controls, which no template holds, follow the job's buttons.
  const auto addMade = [&](QWidget* made) {
    made->setFixedWidth(made->sizeHint().width());
    buttons->addWidget(made);
  };
  for (const char* name : {"viewLog", "saveLog"})
    if (QWidget* made = page->findChild<QWidget*>(QString::fromLatin1(name))) addMade(made);
  // The group selector and its label wrap as one, so that a line never ends on the label.
  QWidget* groupLabel = page->findChild<QWidget*>(QStringLiteral("groupLabel"));
  QWidget* groupChoice = page->findChild<QWidget*>(QStringLiteral("groupChoice"));
  if (groupLabel != nullptr && groupChoice != nullptr) {
    auto* pair = new QWidget(content);
    auto* both = new QHBoxLayout(pair);
    both->setContentsMargins(0, 0, 0, 0);
    both->setSpacing(gap);
    groupLabel->setFixedWidth(groupLabel->sizeHint().width());
    groupChoice->setFixedWidth(groupChoice->sizeHint().width());
    both->addWidget(groupLabel);
    both->addWidget(groupChoice);
    addMade(pair);
  }
  if (QWidget* made = page->findChild<QWidget*>(QStringLiteral("healthCheck"))) addMade(made);
  // Push to talk and its meter wrap as one, the meter as wide as the button.
  QWidget* talk = page->findChild<QWidget*>(QStringLiteral("pushToTalk"));
  QWidget* meter = page->findChild<QWidget*>(QStringLiteral("micLevel"));
  if (talk != nullptr && meter != nullptr) {
    auto* pair = new QWidget(content);
    auto* both = new QHBoxLayout(pair);
    both->setContentsMargins(0, 0, 0, 0);
    both->setSpacing(gap);
    talk->setFixedWidth(talk->sizeHint().width());
    meter->setFixedWidth(talk->sizeHint().width());
    both->addWidget(talk);
    both->addWidget(meter);
    addMade(pair);
  }
  buttons->AddGap();
  for (int id : kSendButtons) AddItem(buttons, page, id);
  // Each button keeps its template width, which its text was fitted to.
  for (int i = 0; i < buttons->count(); ++i)
    if (QWidget* w = buttons->itemAt(i)->widget()) w->setFixedWidth(w->width());
  column->addLayout(buttons);

  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // Moving a control into the layout moves it in the focus chain too: keep the template's.
  QWidget* previous = nullptr;
  for (QWidget* w : focusOrder) {
    if (w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
  return scroll;
}
