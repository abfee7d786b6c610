// SPDX-License-Identifier: MIT
#include "platform/ui/ControlFactory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>

namespace platform::ui {
namespace {

// "&&" shows one ampersand; a single one marks a mnemonic and is not shown.
QString WithoutMnemonics(const QString& text) {
  // A "&" and the character after it are consumed together: "A&&B" gives "A&B", "&File" gives
  // "File", and a "&" at the very end is dropped.
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
      ++i;
      if (i < text.size() && text[i] != u'&') out += text[i];
      continue;
    }
    out += text[i];
  }
  return out;
}

// The boxes were laid out for a narrower face than the one we may have, so
// a text that would be cut off is drawn smaller instead, down to a floor.
constexpr double kSmallestScale = 0.6;
// In points. With a 9-point base the floor is 5.4, so Fit can go down to 5.5 and stops there,
// because the next step, 5.25, would be below it.
constexpr double kPointStep = 0.25;

// A label that picks its own font size. It has no Q_OBJECT macro, so FitControlText has to find it
// with dynamic_cast.
class StaticText : public QLabel {
 public:
  using QLabel::QLabel;

  // Starts each time from the parent's font, not from the label's current one, so a text that was
  // shrunk grows back when a shorter text or a larger box allows it. An empty box, or a font sized
  // in pixels (whose point size reads as -1), keeps the base font.
  void Fit() {
    const QFont base = parentWidget() ? parentWidget()->font() : QApplication::font();
    QFont font = base;
    const QRect box = contentsRect();
    if (!box.isEmpty() && base.pointSizeF() > 0) {
      const double floor = base.pointSizeF() * kSmallestScale;
      while (!Holds(font, box) && font.pointSizeF() - kPointStep >= floor)
        font.setPointSizeF(font.pointSizeF() - kPointStep);
    }
    // Setting an equal font again would cause a needless font change and repaint on each resize.
    if (font != this->font()) setFont(font);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Fit();
  }

 private:
  // Measures the text as the label would lay it out, with the same alignment and wrapping, and
  // compares width and height with the box separately.
  bool Holds(const QFont& font, const QRect& box) const {
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const QFontMetrics metrics(font);
    const QRect need = metrics.boundingRect(box, flags, text());
    // Each line past the first takes a line spacing, the first only the font's height:
    // a one-line box is exactly one font height tall.
    const int spacing = std::max(1, metrics.lineSpacing());
    // Rounds to the nearest whole line count. With a line spacing of 16 and a font height of 14, a
    // bounding height of 30 gives (30 + 8) / 16 = 2 lines, which need 16 + 14 = 30 pixels; one
    // line needs just 14.
    const int lines = std::max(1, (need.height() + spacing / 2) / spacing);
    // One line is as wide as its advance; the bounding box adds the last glyph's overhang.
    const int width = lines == 1 ? metrics.horizontalAdvance(text()) : need.width();
    return width <= box.width() && (lines - 1) * spacing + metrics.height() <= box.height();
  }
};

// Plain text keeps Qt from reading markup into a text such as "<b>". Mnemonic marks are taken out
// of the template's text only; a text set later through SetControlText is shown as given.
QWidget* CreateStatic(const ControlTemplate& c, const QString& text, QWidget* parent) {
  auto* label = new StaticText(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText((c.style & CsNoPrefix) ? text : WithoutMnemonics(text));
  return label;
}

// Border, read-only and password come from separate style bits and can be combined. Password
// changes only what is drawn, so ControlText still returns the real text.
QWidget* CreateEdit(const ControlTemplate& c, const QString& text, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setFrame((c.style & CsBorder) != 0);
  edit->setReadOnly((c.style & CsReadOnly) != 0);
  if (c.style & CsPassword) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Both push button kinds come through here and differ only in the default mark. The click is
// connected by the dialog, which knows the control's id.
QWidget* CreateButton(const ControlTemplate& c, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setDefault(c.kind == ControlKind::DefPushButton);
  return button;
}

// A tree widget made to act as a flat table: no expanders, whole rows selected, rows left in the
// order they are inserted. It starts without columns, so the user of the list must set them up
// before rows can show anything.
QWidget* CreateListView(const ControlTemplate& c, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSortingEnabled(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode((c.style & CsSingleSel) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
  list->setFrameShape((c.style & CsBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
  list->setColumnCount(0);
  list->header()->setStretchLastSection(false);
  return list;
}

// Shows the application's window icon, whatever the template's text says; without one the label
// stays blank. It is a plain QLabel, so FitControlText leaves it alone.
QWidget* CreateIcon(const ControlTemplate& c, QWidget* parent) {
  auto* label = new QLabel(parent);
  Q_UNUSED(c);
  const QIcon icon = QGuiApplication::windowIcon();
  if (!icon.isNull()) label->setPixmap(icon.pixmap(32, 32));
  return label;
}

// The range is fixed at 0 to 100, so positions are set as percentages.
QWidget* CreateProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

// Picks the widget by kind, then applies the focus, enabled and visible styles in one place for
// all kinds. Placing the widget and fitting its text are left to the caller.
QWidget* CreateControl(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromUtf8(c.text);
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::Static: w = CreateStatic(c, text, parent); break;
    case ControlKind::Edit: w = CreateEdit(c, text, parent); break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: w = CreateButton(c, text, parent); break;
    case ControlKind::ListView: w = CreateListView(c, parent); break;
    case ControlKind::Icon: w = CreateIcon(c, parent); break;
    case ControlKind::ProgressBar: w = CreateProgressBar(parent); break;
  }
  const bool focusable = c.kind == ControlKind::Edit || c.kind == ControlKind::PushButton ||
                         c.kind == ControlKind::DefPushButton || c.kind == ControlKind::ListView;
  // A tab stop takes focus by Tab and by click, other input controls by click only. Statics, icons
  // and progress bars never take it, whatever their style says.
  w->setFocusPolicy(!focusable              ? Qt::NoFocus
                    : (c.style & CsTabStop) ? Qt::StrongFocus
                                            : Qt::ClickFocus);
  w->setEnabled((c.style & CsDisabled) == 0);
  // Showing a child of a hidden dialog only lets it appear along with the dialog. Hiding it
  // explicitly is what keeps it hidden when the dialog is shown.
  w->setVisible((c.style & CsVisible) != 0);
  return w;
}

// The casts pick the text property each class really uses; any other widget, a list for example,
// falls back to its window title. Null gives an empty string, which lets callers pass on a failed
// lookup.
QString ControlText(const QWidget* control) {
  if (!control) return QString();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return control->windowTitle();
}

// Follows the same order of classes as ControlText, so a text set here is read back from the same
// property. Null is ignored.
void SetControlText(QWidget* control, const QString& text) {
  if (!control) return;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
    // A new text does not resize the label, so no resize event would refit it.
    FitControlText(label);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else {
    control->setWindowTitle(text);
  }
}

// Does nothing for null or for a widget that is not a StaticText, so it can be called on every
// control.
void FitControlText(QWidget* control) {
  if (auto* text = dynamic_cast<StaticText*>(control)) text->Fit();
}

}  // namespace platform::ui
