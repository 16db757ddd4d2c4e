#pragma once
// Small routines for controls that several windows share: the exit handler of
// spin edits, the font box that draws each font name in its own face, a search
// for a child control by class, the application's hint delays, showing an
// action, and drawing chosen sides of a rectangle.
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>

class QAction;
class QComboBox;
class QPainter;
class QSpinBox;

// Shared event handlers of controls.
class TControlEvents : public QObject {
    Q_OBJECT
public:
    // An empty spin edit takes its minimum value; one holding any text is left alone.
    void SpinEditExit(QSpinBox *spinEdit);
    // Makes SpinEditExit the handler of the spin edit losing the focus.
    void HookSpinEditExit(QSpinBox *spinEdit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
extern TControlEvents *ControlEvents;

// Item heights and drawing of a font box: each name in its own face at FontListSize.
class TFontComboBoxProcs : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height of a name in its face, held within 20 to 40 pixels.
    static int MeasureItem(const QString &face);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Points; set by the latest SetupFontComboBox, used by every font box.
extern int FontListSize;

// Turns a combo box into a list of the installed fonts drawn in their faces.
void SetupFontComboBox(QComboBox *combo, int droppedWidth, int fontSize);
// The installed fonts sorted by name, each family once and without its foundry
// tag; with commonFirst, "Arial" and "Times New Roman" (those installed) also
// stand at the top.
void FillFontNames(QStringList &items, bool commonFirst);
// The same from the families as Qt's font database names them.
void FillFontNames(QStringList &items, bool commonFirst, const QStringList &families);

// The first direct child of parent whose class is exactly cls (a class of its
// own needs Q_OBJECT to count as one); nullptr when there is none.
QWidget *FindChildControlByClass(QWidget *parent, const QMetaObject &cls);
template <class T>
T *FindChildControlByClass(QWidget *parent)
{
    return static_cast<T *>(FindChildControlByClass(parent, T::staticMetaObject));
}

// The application's hint delays in milliseconds: before a hint shows, before the
// next one shows when moving between controls, and before a hint hides.
void SetHintPauses(int hintPause, int hintShortPause, int hintHidePause);

// Sets the action's Visible, then its Enabled, to value.
void ShowAction(QAction *action, bool value);

// Sides: 1 left, 2 top, 4 right, 8 bottom. The lines lie on rect's left(),
// top(), right() and bottom() and take in both corner pixels; the pen is the
// painter's own.
void DrawRectSides(QPainter *painter, const QRect &rect, uint8_t sides);

void ZvControlFunctionsInitialize();
void ZvControlFunctionsFinalize();
