/*
 * Gathers widget helpers: a focus-out hook for spin edits, a font list combo box that draws each
 * face in its own font, tool-tip timing, action toggling and drawing of rectangle sides.
 * SetHintPauses keeps the tool-tip delays in a proxy style installed on the application, and adds
 * an application-wide filter that shows each tool tip with the style's hide delay. ControlEvents,
 * through which spin edits are hooked, is created by ZvControlFunctionsInitialize and freed by
 * ZvControlFunctionsFinalize. FontListSize, set by SetupFontComboBox, is shared by every font
 * list.
 */
#include "uZvControlFunctions.h"

#include "Text/FontFamilies.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QSpinBox>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>

TControlEvents *ControlEvents = nullptr;
int FontListSize = 0;

namespace {
// The hint delays of the application, served through its style and its tool-tip events.
class THintPauseStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // These delays are in milliseconds; HintPause is the wait before a tip shows.
    int HintPause = 700;
    int HintShortPause = 2000;
    int HintHidePause = 10000;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPause;
        // The fall-asleep delay is the time after a tip hides during which the next tip shows
        // without the wake-up wait.
        if (hint == SH_ToolTip_FallAsleepDelay)
            return HintShortPause;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

class THintHideFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only tool-tip events of widgets are handled; returning false lets every other event pass
        // on.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        auto *style = dynamic_cast<THintPauseStyle *>(QApplication::style());
        // Without the hint style or a tip text, Qt handles the tip in its usual way.
        if (!style || w->toolTip().isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), w->toolTip(), w, QRect(),
                           style->HintHidePause);
        // Returning true stops Qt from showing the tip a second time with its default timeout.
        return true;
    }
};
THintHideFilter *hintHideFilter = nullptr;
} // namespace

// ---------------------------------------------------------------- spin edits

void TControlEvents::SpinEditExit(QSpinBox *spinEdit)
{
    // An emptied field is set to the spin edit's minimum.
    if (spinEdit && spinEdit->cleanText().isEmpty())
        spinEdit->setValue(spinEdit->minimum());
}

void TControlEvents::HookSpinEditExit(QSpinBox *spinEdit)
{
    // The focus sits in the spin edit's line edit; either may report its loss.
    spinEdit->installEventFilter(this);
    if (auto *edit = spinEdit->findChild<QLineEdit *>())
        edit->installEventFilter(this);
}

bool TControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        QObject *o = watched;
        // Events from the inner line edit are mapped to their parent spin box; anything else casts
        // to null, which SpinEditExit ignores.
        if (!qobject_cast<QSpinBox *>(o))
            o = o->parent();
        SpinEditExit(qobject_cast<QSpinBox *>(o));
    }
    // The event is never consumed, so focus handling goes on as usual.
    return false;
}

// ---------------------------------------------------------------- font box

int TFontComboBoxProcs::MeasureItem(const QString &face)
{
    QFont f(face);
    // A size of 0 or less means the default of 8 points.
    f.setPointSize(FontListSize > 0 ? FontListSize : 8);
    // Row heights stay between 20 and 40 pixels, whatever the face's metrics.
    return std::clamp(QFontMetrics(f).height(), 20, 40);
}

QSize TFontComboBoxProcs::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An invalid index falls back to the base delegate's size.
    if (index.row() < 0)
        return QStyledItemDelegate::sizeHint(option, index);
    const QString face = index.data(Qt::DisplayRole).toString();
    QFont f(face);
    f.setPointSize(FontListSize > 0 ? FontListSize : 8);
    // The 4 extra pixels allow for the 2-pixel left indent used in paint.
    return {QFontMetrics(f).horizontalAdvance(face) + 4, MeasureItem(face)};
}

void TFontComboBoxProcs::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // save and restore keep the font and pen changes from reaching later items.
    painter->save();
    const QString face = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QFont f(face);
    f.setPointSize(FontListSize > 0 ? FontListSize : 8);
    painter->setFont(f);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, face);
    painter->restore();
}

void SetupFontComboBox(QComboBox *combo, int droppedWidth, int fontSize)
{
    FontListSize = fontSize;
    combo->view()->setMinimumWidth(droppedWidth);
    // The edit field keeps the combo box's own font; the list draws each face.
    // (A combo box frees the delegate it replaces, so each gets one of its own.)
    combo->setItemDelegate(new TFontComboBoxProcs(combo));
    QStringList names;
    FillFontNames(names, true);
    combo->clear();
    combo->addItems(names);
}

void FillFontNames(QStringList &items, bool commonFirst) { FillFontNames(items, commonFirst, QFontDatabase::families()); }

void FillFontNames(QStringList &items, bool commonFirst, const QStringList &families)
{
    // Names as documents give them: no foundry tags, each family once.
    QStringList installed;
    for (const QString &family : families)
        if (!QFontDatabase::isPrivateFamily(family))
            installed << family;
    installed = FontFamilies::plainNames(installed);
    items = installed;
    if (!commonFirst)
        return;
    // Each face that is present is inserted at the front, so the second face listed ends up first;
    // both also keep their places further down the list.
    for (const QString &face : {QStringLiteral("Times New Roman"), QStringLiteral("Arial")})
        if (installed.contains(face, Qt::CaseInsensitive))
            items.insert(0, face);
}

// ---------------------------------------------------------------- the rest

QWidget *FindChildControlByClass(QWidget *parent, const QMetaObject &cls)
{
    if (!parent)
        return nullptr;
    for (QObject *child : parent->children())
        if (child->isWidgetType() && child->metaObject() == &cls)
            return static_cast<QWidget *>(child);
    return nullptr;
}

void SetHintPauses(int hintPause, int hintShortPause, int hintHidePause)
{
    auto *style = dynamic_cast<THintPauseStyle *>(QApplication::style());
    // The proxy is installed once; later calls find it and only change its delays.
    if (!style) {
        QStyle *base = QStyleFactory::create(QApplication::style()->name());
        // The proxy wraps a fresh copy of the current style, made by name, so the look of the
        // controls stays the same.
        style = base ? new THintPauseStyle(base) : new THintPauseStyle;
        QApplication::setStyle(style);
    }
    style->HintPause = hintPause;
    style->HintShortPause = hintShortPause;
    style->HintHidePause = hintHidePause;
    if (!hintHideFilter) {
        hintHideFilter = new THintHideFilter(qApp);
        qApp->installEventFilter(hintHideFilter);
    }
}

void ShowAction(QAction *action, bool value)
{
    action->setVisible(value);
    action->setEnabled(value);
}

void DrawRectSides(QPainter *painter, const QRect &rect, uint8_t sides)
{
    // right() and bottom() give the last pixel inside the rectangle, so the lines lie on its own
    // edge pixels.
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // The bits are 1 left, 2 top, 4 right and 8 bottom; for example, 10 draws the top and bottom
    // sides.
    if (sides & 1)
        painter->drawLine(l, t, l, b);
    if (sides & 2)
        painter->drawLine(l, t, r, t);
    if (sides & 4)
        painter->drawLine(r, t, r, b);
    if (sides & 8)
        painter->drawLine(l, b, r, b);
}

void ZvControlFunctionsInitialize() { ControlEvents = new TControlEvents; }

void ZvControlFunctionsFinalize()
{
    delete ControlEvents;
    ControlEvents = nullptr;
}
