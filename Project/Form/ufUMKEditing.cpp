// The document window's editing menus, tool bars, font boxes and editing aids
// around the shared rich-text actions.
#include "ufUMK.h"

#include "RichText/PageEditor.h"
#include "udmRvActions.h"
#include "ufDirectory.h"
#include "ufTableSizePicker.h"
#include "uRvEditingAids.h"
#include "uZvControlFunctions.h"
#include "uZvRVUtils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

// Puts the menu's own action on the bar, not a copy, so the button and the overflow entry open the
// same menu. The bold caption is set on the button only when the bar made a tool button for the
// action; otherwise the action is added with no styling.
void addMenuButton(QToolBar *bar, QMenu *menu)
{
    // The menu's own action: its button shows the title, and a bar too narrow
    // for it still offers the menu in its overflow list.
    QAction *item = menu->menuAction();
    // The action takes the menu's object name, so the button row can be searched by the same name
    // as the menu.
    item->setObjectName(menu->objectName());
    bar->addAction(item);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(item))) {
        // InstantPopup opens the menu on any click; the button has no default command of its own.
        button->setPopupMode(QToolButton::InstantPopup);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        // The title with its access key (the action's own text drops the "&").
        auto title = [button, menu] { button->setText(menu->title()); };
        title();
        // Each later setTitle of the menu (Localize sets every title) changes the menu action and
        // fires changed, so the button caption follows, access key included.
        QObject::connect(item, &QAction::changed, button, title);
    }
}

namespace {
// Every bar of the window is fixed in place: it cannot be dragged or torn off, and it uses
// 16-pixel icons.
QToolBar *makeBar(QWidget *parent, const char *name)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// A nullptr in the list stands for a separator. Only a menu or a tool bar gets one; for any other
// widget a nullptr is skipped.
void addAll(QWidget *to, const QList<QAction *> &actions)
{
    for (QAction *a : actions)
        if (a)
            to->addAction(a);
        else if (auto *m = qobject_cast<QMenu *>(to))
            m->addSeparator();
        else if (auto *b = qobject_cast<QToolBar *>(to))
            b->addSeparator();
}

QMenu *makeMenu(QWidget *parent, const char *name)
{
    auto *m = new QMenu(parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// Keeps a flag set while the font boxes follow the caret, also on an error.
struct FlagGuard {
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};
} // namespace

// Runs after tbMenu and actSplitTable exist: the six menu buttons go onto tbMenu, and
// actSplitTable is placed in the Table menu and connected here. The menus must be filled before
// addMenuButton and finishMenuRow, and Localize runs last so that every menu it titles already
// exists.
void TfUMK::createEditingBars(QBoxLayout *layout)
{
    TdmRvActions *a = dmRvActions;
    // Menus of the first row, after "Команды".
    mnuEdit = makeMenu(this, "mnuEdit");
    addAll(mnuEdit, {a->rvActionUndo1, a->rvActionRedo1, nullptr, a->rvActionCut1, a->rvActionCopy1,
                     a->rvActionPaste1, a->rvActionPasteSpecial1, nullptr, a->rvActionSelectAll1, nullptr,
                     a->rvActionFind1, a->rvActionFindNext1, a->rvActionReplace1, nullptr, a->rvActionCharCase1});
    mnuFont = makeMenu(this, "mnuFont");
    // The submenus take their parent menu as Qt parent, so deleting the parent menu deletes them
    // too.
    mnuFontStyle = makeMenu(mnuFont, "mnuFontStyle");
    addAll(mnuFontStyle, {a->rvActionFontBold1, a->rvActionFontItalic1, a->rvActionFontUnderline1,
                          a->rvActionFontStrikeout1, a->rvActionFontOverline1, nullptr, a->rvActionFontAllCaps1,
                          nullptr, a->rvActionSubscript1, a->rvActionSuperscript1});
    mnuFontSize = makeMenu(mnuFont, "mnuFontSize");
    addAll(mnuFontSize, {a->rvActionFontGrow1, a->rvActionFontShrink1, a->rvActionFontGrowOnePoint1,
                         a->rvActionFontShrinkOnePoint1});
    mnuFont->addAction(a->rvActionFontEx1);
    mnuFont->addSeparator();
    mnuFont->addMenu(mnuFontStyle);
    mnuFont->addMenu(mnuFontSize);
    mnuFont->addSeparator();
    addAll(mnuFont, {a->rvActionFontColor1, a->rvActionFontBackColor1});
    mnuPara = makeMenu(this, "mnuPara");
    addAll(mnuPara, {a->rvActionParagraph1, nullptr, a->rvActionAlignLeft1, a->rvActionAlignCenter,
                     a->rvActionAlignRight1, a->rvActionAlignJustify1, nullptr, a->rvActionIndentInc1,
                     a->rvActionIndentDec1, nullptr, a->rvActionLineSpacing1001, a->rvActionLineSpacing1501,
                     a->rvActionLineSpacing2001, nullptr, a->rvActionWordWrap1, nullptr, a->rvActionParaColor1,
                     a->rvActionParaBorder1, nullptr, a->rvActionParaRTL1, a->rvActionParaLTR1, a->rvActionTextRTL1,
                     a->rvActionTextLTR1});
    mnuFormat = makeMenu(this, "mnuFormat");
    addAll(mnuFormat, {a->rvActionParaList1, a->rvActionParaBullets1, a->rvActionParaNumbering1, nullptr,
                       a->rvActionColor1, a->rvActionFillColor1, a->rvActionBackground1, nullptr,
                       a->rvActionItemProperties1, nullptr, a->rvActionShowSpecialCharacters1});
    mnuInsert = makeMenu(this, "mnuInsert");
    addAll(mnuInsert, {a->rvActionInsertFile1, a->rvActionInsertPicture1, a->rvActionInsertHLine1,
                       a->rvActionInsertHyperlink1, a->rvActionInsertSymbol1, nullptr, a->rvActionInsertPageBreak1,
                       a->rvActionRemovePageBreak1});
    mnuTable = makeMenu(this, "mnuTable");
    mnuTableSelect = makeMenu(mnuTable, "mnuTableSelect");
    addAll(mnuTableSelect, {a->rvActionTableSelectTable1, a->rvActionTableSelectRows1, a->rvActionTableSelectCols1,
                            a->rvActionTableSelectCell1});
    mnuTableAlignCellContents = makeMenu(mnuTable, "mnuTableAlignCellContents");
    addAll(mnuTableAlignCellContents, {a->rvActionTableCellVAlignTop1, a->rvActionTableCellVAlignMiddle1,
                                       a->rvActionTableCellVAlignBottom1, a->rvActionTableCellVAlignDefault1});
    mnuTableCellBorders = makeMenu(mnuTable, "mnuTableCellBorders");
    addAll(mnuTableCellBorders, {a->rvActionTableCellLeftBorder1, a->rvActionTableCellTopBorder1,
                                 a->rvActionTableCellRightBorder1, a->rvActionTableCellBottomBorder1, nullptr,
                                 a->rvActionTableCellAllBorders1, a->rvActionTableCellNoBorders1});
    // The Table menu's list ends in a nullptr, which leaves a separator before the three submenus.
    mnuTable->addAction(a->rvActionInsertTable1);
    mnuTable->addSeparator();
    addAll(mnuTable, {a->rvActionTableInsertRowsAbove1, a->rvActionTableInsertRowsBelow1,
                      a->rvActionTableInsertColLeft1, a->rvActionTableInsertColRight1, nullptr,
                      a->rvActionTableDeleteRows1, a->rvActionTableDeleteCols1, a->rvActionTableDeleteTable1, nullptr,
                      a->rvActionTableMergeCells1, a->rvActionTableSplitCells1, actSplitTable, nullptr});
    mnuTable->addMenu(mnuTableSelect);
    mnuTable->addMenu(mnuTableAlignCellContents);
    mnuTable->addMenu(mnuTableCellBorders);
    mnuTable->addSeparator();
    addAll(mnuTable, {a->rvActionTableGrid1, a->rvActionTableProperties1});

    // The buttons appear in this order, after the buttons tbMenu already holds.
    for (QMenu *m : {mnuEdit, mnuFont, mnuPara, mnuFormat, mnuInsert, mnuTable})
        addMenuButton(tbMenu, m);
    finishMenuRow();

    // Row 1: the main and table bars; row 2: the font boxes and the format bar.
    tbMain = makeBar(this, "tbMain");
    addAll(tbMain, {a->rvActionFind1, a->rvActionReplace1, nullptr, a->rvActionCut1, a->rvActionCopy1,
                    a->rvActionPaste1, nullptr, a->rvActionUndo1, a->rvActionRedo1, nullptr,
                    a->rvActionInsertPicture1, a->rvActionInsertTable1, a->rvActionInsertHyperlink1, nullptr,
                    a->rvActionShowSpecialCharacters1});
    // The drop-down picker is attached only when tbMain made a tool button for the insert-table
    // action. With MenuButtonPopup the main part still runs the action and only the arrow opens
    // the size grid.
    if (auto *b = qobject_cast<QToolButton *>(tbMain->widgetForAction(a->rvActionInsertTable1))) {
        // The drop-down part offers the table-size picker.
        mnuInsertTableSize = makeMenu(b, "mnuInsertTableSize");
        TableSizePicker = new TTableSizePicker(mnuInsertTableSize);
        TableSizePicker->setObjectName(QStringLiteral("TableSizePicker"));
        auto *item = new QWidgetAction(mnuInsertTableSize);
        item->setDefaultWidget(TableSizePicker);
        mnuInsertTableSize->addAction(item);
        b->setMenu(mnuInsertTableSize);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        connect(mnuInsertTableSize, &QMenu::aboutToShow, this, &TfUMK::SpTBXSubmenuItem1Popup);
        // The menu is closed before the table is inserted, so the insertion happens with the
        // drop-down already gone.
        connect(TableSizePicker, &TTableSizePicker::picked, this, [this](int rows, int cols) {
            mnuInsertTableSize->close();
            dmRvActions->InsertTable(rows, cols);
        });
    }
    tbTable = makeBar(this, "tbTable");
    addAll(tbTable, {a->rvActionTableInsertColLeft1, a->rvActionTableInsertColRight1, a->rvActionTableInsertRowsAbove1,
                     a->rvActionTableInsertRowsBelow1, nullptr, a->rvActionTableDeleteRows1,
                     a->rvActionTableDeleteCols1, a->rvActionTableDeleteTable1, nullptr, a->rvActionTableMergeCells1,
                     a->rvActionTableSplitCells1, nullptr, a->rvActionTableCellLeftBorder1,
                     a->rvActionTableCellTopBorder1, a->rvActionTableCellRightBorder1,
                     a->rvActionTableCellBottomBorder1, a->rvActionTableCellAllBorders1,
                     a->rvActionTableCellNoBorders1});
    tbFont = makeBar(this, "tbFont");
    cbFont = new QComboBox(tbFont);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setToolTip(QStringLiteral("Шрифт"));
    cbFont->setStatusTip(cbFont->toolTip());
    // The placeholder text of an editable-less combo box is drawn in the palette's PlaceholderText
    // colour. Copying ButtonText into it for the active and inactive groups makes a family that is
    // not installed look like an ordinary entry.
    SetupFontComboBox(cbFont, 300, 14);
    // A font that is not installed is named as placeholder text: drawn like any name.
    QPalette names = cbFont->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        names.setColor(g, QPalette::PlaceholderText, names.color(g, QPalette::ButtonText));
    cbFont->setPalette(names);
    cbFont->setMaxVisibleItems(20);
    cbFont->setMinimumWidth(180);
    cbFontSize = new QComboBox(tbFont);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setToolTip(QStringLiteral("Размер шрифта"));
    cbFontSize->setStatusTip(cbFontSize->toolTip());
    // The size box is editable so any size can be typed. NoInsert keeps typed values out of the
    // list of standard sizes.
    cbFontSize->setEditable(true);
    cbFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int s : TdmRvActions::FontSizes())
        cbFontSize->addItem(QString::number(s));
    cbFontSize->setMinimumContentsLength(3);
    tbFont->addWidget(cbFont);
    tbFont->addWidget(cbFontSize);
    connect(cbFont, &QComboBox::activated, this, &TfUMK::cbFontClick);
    connect(cbFontSize, &QComboBox::activated, this, &TfUMK::cbFontSizeClick);
    // The line edit is filtered as well as the box, because an editable combo box delivers typed
    // keys and focus changes to its line edit.
    for (QWidget *w : {static_cast<QWidget *>(cbFont), static_cast<QWidget *>(cbFontSize),
                       static_cast<QWidget *>(cbFontSize->lineEdit())})
        w->installEventFilter(this);
    tbFormat = makeBar(this, "tbFormat");
    addAll(tbFormat, {a->rvActionFontBold1, a->rvActionFontItalic1, a->rvActionFontUnderline1,
                      a->rvActionFontStrikeout1, nullptr, a->rvActionAlignLeft1, a->rvActionAlignCenter,
                      a->rvActionAlignRight1, a->rvActionAlignJustify1, nullptr, a->rvActionSubscript1,
                      a->rvActionSuperscript1, nullptr, a->rvActionFontGrowOnePoint1, a->rvActionFontShrinkOnePoint1,
                      nullptr, a->rvActionFontColor1, a->rvActionFontBackColor1, nullptr, a->rvActionParaNumbering1,
                      a->rvActionParaBullets1, nullptr, a->rvActionIndentDec1, a->rvActionIndentInc1});
    // Each pair goes in its own horizontal row. The trailing stretch keeps both bars packed to the
    // left instead of spread across the width.
    for (const auto &[left, right] : {std::pair{tbMain, tbTable}, std::pair{tbFont, tbFormat}}) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(left);
        row->addWidget(right);
        row->addStretch(1);
        layout->addLayout(row);
    }

    // UniqueConnection keeps a second call from connecting the split command twice, so one click
    // never splits twice.
    connect(actSplitTable, &QAction::triggered, this, &TfUMK::actSplitTableExecute, Qt::UniqueConnection);
    connect(a, &TdmRvActions::colorPickerShow, this, &TfUMK::ColorPickerShow);
    connect(a, &TdmRvActions::colorPickerHide, this, &TfUMK::ColorPickerHide);
    Localize();
}

void TfUMK::Localize()
{
    const struct {
        QMenu *menu;
        const char *caption;
    } captions[] = {
        {mnuEdit, "&Правка"},
        {mnuFont, "&Шрифт"},
        {mnuPara, "&Абзац"},
        {mnuFormat, "Фо&рмат"},
        {mnuInsert, "&Вставка"},
        {mnuTable, "&Таблица"},
        {mnuFontSize, "Размер"},
        {mnuFontStyle, "Начертание"},
        {mnuTableSelect, "В&ыделить"},
        {mnuTableCellBorders, "Ра&мка ячейки"},
        {mnuTableAlignCellContents, "Выравнивание в &ячейке"},
    };
    // Titles with "&" give their menus an access key. "Размер" and "Начертание" have none.
    for (const auto &c : captions)
        c.menu->setTitle(QString::fromUtf8(c.caption));
    btnExit->setText(QStringLiteral("Вы&ход"));
    // Items showing the font action are drawn again.
    dmRvActions->rvActionFontEx1->setText(dmRvActions->rvActionFontEx1->text());
}

// Wires one page into the window. Keys reach editingEventFilter through the event filter; caret
// style changes update the font boxes; link jumps go to DoRveJump; inserted mime data goes first
// to DoRveOleDrop.
void TfUMK::setupEditorEvents(PageEditor *Editor)
{
    Editor->installEventFilter(this);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &PageEditor::currentTextStyleChanged, this, &TfUMK::DoRveCurTextStyleChanged,
            Qt::UniqueConnection);
    connect(Editor, &PageEditor::jump, this, &TfUMK::DoRveJump, Qt::UniqueConnection);
    Editor->setMimeHook([this, Editor](const QMimeData *Data) { return DoRveOleDrop(Editor, Data); });
    connect(Editor, &QWidget::customContextMenuRequested, this, [this, Editor](const QPoint &at) {
        // Only the page of the active tab gets a menu, since BuildPopupMenu and its actions act on
        // FCurrentEditor.
        if (Editor != FCurrentEditor)
            return;
        // BuildPopupMenu and RVAPopupMenuPopup fill the menu first, so addSpellingItems runs on a
        // complete menu.
        QMenu *menu = BuildPopupMenu();
        Editor->addSpellingItems(menu, at); // live spelling's suggestions first
        menu->exec(Editor->viewport()->mapToGlobal(at));
    });
}

// Shared filter for the pages and the font boxes. For a page, DoRveKeyDown may consume the key;
// otherwise DoRveKeyPress sees the same event and the page still gets it, because the filter
// returns false.
bool TfUMK::editingEventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Ins is the page's own copy key too: the window's command comes first.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<PageEditor *>(watched)) {
        const QKeyCombination key = static_cast<QKeyEvent *>(event)->keyCombination();
        // Consuming the override keeps the page from claiming a key that is bound to
        // actPasteFromDirectory, so the window's shortcut runs instead.
        if (actPasteFromDirectory->shortcuts().contains(QKeySequence(key)))
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *editor = qobject_cast<PageEditor *>(watched)) {
            if (DoRveKeyDown(editor, key))
                return true;
            DoRveKeyPress(editor, key);
            return false;
        }
        // cmbKeyDown: Enter in a font box applies it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (watched == cbFont || watched == cbFontSize || watched == cbFontSize->lineEdit())) {
            if (watched == cbFont)
                cbFontClick();
            else
                cbFontSizeClick();
            // The Enter is consumed so the combo box does not act on it a second time.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && (watched == cbFont || watched == cbFontSize->lineEdit())) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening the box's own drop-down list (popup reason) or switching to another window moves
        // focus away too. Neither counts as leaving the box, so neither applies the font.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == cbFont)
                cbFontClick();
            else
                cbFontSizeClick();
        }
    }
    return false;
}

// ---------------------------------------------------------------- font boxes

void TfUMK::cbFontClick()
{
    const QString name = cbFont->currentIndex() >= 0 ? cbFont->currentText() : cbFont->currentText();
    // While DoRveCurTextStyleChanged is moving the boxes to the caret's font, nothing is applied
    // back to the text.
    if (FUpdatingFont)
        return;
    // MatchFixedString compares without regard to case, so a typed "arial" selects the list's
    // spelling of the name. A name not in the list changes nothing.
    const int i = cbFont->findText(name, Qt::MatchFixedString);
    if (i >= 0) {
        cbFont->setCurrentIndex(i);
        // The family is applied only when it differs from the first family of the caret's format,
        // so choosing the current font again does not touch the text.
        if (FCurrentEditor && FCurrentEditor->caretCharFormat().fontFamilies().toStringList().value(0) != name)
            dmRvActions->ApplyFont(name, 0, TdmRvActions::fpName);
    }
    // Focus goes back to the page, so typing continues there after a choice.
    if (FCurrentEditor)
        FCurrentEditor->setFocus();
}

void TfUMK::cbFontSizeClick()
{
    if (FUpdatingFont)
        return;
    bool ok = false;
    // The text must be a whole number: "12" applies, while "12.5", "" or "abc" beep. A size that
    // ApplyFont rejects also beeps.
    const int size = cbFontSize->currentText().trimmed().toInt(&ok);
    if (!ok || !dmRvActions->ApplyFont(QString(), size, TdmRvActions::fpSize))
        QApplication::beep();
    if (FCurrentEditor)
        FCurrentEditor->setFocus();
}

void TfUMK::DoRveCurTextStyleChanged()
{
    // Only style changes of the active page count, because another page's caret must not drive the
    // shared boxes.
    if (!FCurrentEditor || sender() != FCurrentEditor || !cbFont)
        return;
    // The guard keeps FUpdatingFont set until the function returns, so the box changes below never
    // call back into cbFontClick or cbFontSizeClick.
    FlagGuard guard(FUpdatingFont);
    const QFont f = FCurrentEditor->caretFont();
    const QString family = f.family();
    // For a family not in the list, findText gives -1 and the box is left with no current item. It
    // then shows the placeholder set on the next line.
    cbFont->setCurrentIndex(cbFont->findText(family, Qt::MatchFixedString));
    cbFont->setPlaceholderText(family); // a font not installed is still named
    // A font sized in pixels has no point size (pointSizeF is -1), so the box shows 10. A point
    // size of 10.5 is shown as "10.5".
    cbFontSize->setEditText(QString::number(f.pointSizeF() > 0 ? f.pointSizeF() : 10));
}

// ---------------------------------------------------------------- keys, links, pop-up menu

bool TfUMK::DoRveKeyDown(PageEditor *Editor, QKeyEvent *Key)
{
    // Read-only pages get no typographic replacement and no link detection; the key goes on to the
    // page unchanged.
    if (Editor->isReadOnly())
        return false;
    const QChar ch = RvEditingAids::TypographicChar(Editor->doc(), Key->key(), Key->modifiers());
    // A non-null character replaces the pressed key: it is typed through TypeText, and the key is
    // consumed so the page does not also insert the plain character.
    if (!ch.isNull()) {
        RvEditingAids::TypeText(Editor, QString(ch));
        return true;
    }
    // Link detection runs before the page handles Enter, while the address still ends at the
    // caret. Ctrl+Enter is left to the page.
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && !(Key->modifiers() & Qt::ControlModifier))
        RvEditingAids::DetectHyperlink(Editor);
    return false;
}

// Runs only for keys that DoRveKeyDown did not consume, and before the page inserts the key.
void TfUMK::DoRveKeyPress(PageEditor *Editor, QKeyEvent *Key)
{
    // Enter was seen by DoRveKeyDown; TAB, blank, "," and ";" end an address here.
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter || Key->modifiers() & Qt::ControlModifier)
        return;
    if (RvEditingAids::EndsAddress(Key))
        RvEditingAids::DetectHyperlink(Editor);
}

bool TfUMK::DoRveOleDrop(PageEditor *Editor, const QMimeData *Data)
{
    // Rows of the reference book: their texts as "Вставить из справочника" pastes
    // them, at the caret the page had before the drop, not at the drop point.
    if (!Data->hasFormat(DirectoryDragMimeType) || !DirectoryDragActive())
        return false;
    // Dragged rows are accepted but pasted only into the active, editable page. A drop on any
    // other page is still swallowed (true is returned), so the raw drag data is never inserted.
    if (!Editor->isReadOnly() && Editor == GetCurrentEditor()) {
        if (!Editor->caretBeforeDrop().isNull())
            Editor->setTextCursor(Editor->caretBeforeDrop());
        // DirectorySelectDragged hands each dragged entry to PasteDirectoryEntry, which inserts
        // the collected texts at the caret along with the last one.
        DirectorySelectDragged(std::bind_front(&TfUMK::PasteDirectoryEntry, this));
    }
    return true;
}

// Every link target a page reports is opened as it is, through OpenLink.
void TfUMK::DoRveJump(const QString &Target) { RvEditingAids::OpenLink(Target); }

// One menu is reused for every page and cleared on each call, so it never keeps items from an
// earlier opening or from another page.
QMenu *TfUMK::BuildPopupMenu()
{
    TdmRvActions *a = dmRvActions;
    if (!RVAPopupMenu)
        RVAPopupMenu = makeMenu(this, "RVAPopupMenu");
    RVAPopupMenu->clear();
    addAll(RVAPopupMenu, {a->rvActionCut1, a->rvActionCopy1, a->rvActionPaste1, nullptr, a->rvActionFontEx1,
                          a->rvActionParagraph1, a->rvActionParaList1, nullptr, a->rvActionInsertHyperlink1,
                          a->rvActionItemProperties1});
    // The table items are added only while the insert-rows-above action is enabled.
    if (a->rvActionTableInsertRowsAbove1->isEnabled())
        addAll(RVAPopupMenu, {nullptr, a->rvActionTableInsertRowsAbove1, a->rvActionTableInsertRowsBelow1,
                              a->rvActionTableInsertColLeft1, a->rvActionTableInsertColRight1, nullptr,
                              a->rvActionTableDeleteRows1, a->rvActionTableDeleteCols1, a->rvActionTableDeleteTable1,
                              nullptr, a->rvActionTableMergeCells1, a->rvActionTableSplitCells1,
                              a->rvActionTableProperties1});
    RVAPopupMenuPopup();
    return RVAPopupMenu;
}

void TfUMK::RVAPopupMenuPopup()
{
    // In a table the window's own "Разделить таблицу" joins the menu at 15.
    if (!dmRvActions->rvActionTableSplitCells1->isEnabled())
        return;
    const QList<QAction *> items = RVAPopupMenu->actions();
    // With the table items present the menu has 23 entries, counting separators: 10 general ones,
    // then the table group from index 10. Index 15 is the separator after "insert column right",
    // so the split command lands just before it. With fewer than 16 entries a nullptr position
    // appends the command at the end.
    RVAPopupMenu->insertAction(items.size() >= 16 ? items[15] : nullptr, actSplitTable);
}

void TfUMK::actSplitTableExecute()
{
    // Splitting changes the document, so it is refused on a read-only page.
    if (!FCurrentEditor || FCurrentEditor->isReadOnly())
        return;
    RichTable table;
    int row = -1, col = -1;
    // GetTableAtCaret fills table, row and col only when the caret is in a table; otherwise
    // nothing is split.
    if (GetTableAtCaret(FCurrentEditor->doc(), table, row, col))
        SplitTableAtRow(FCurrentEditor->doc(), table, row, true);
}

// Runs on aboutToShow of the insert-table drop-down.
void TfUMK::SpTBXSubmenuItem1Popup()
{
    // A fresh grid each time; the keys work in it at once.
    TableSizePicker->reset();
    TableSizePicker->setFocus();
}

void TfUMK::ColorPickerShow(QAction *Action)
{
    // Only buttons on tbFormat are held down while the colour picker is open. An action without a
    // button there gives nullptr and is ignored.
    if (auto *b = qobject_cast<QToolButton *>(tbFormat->widgetForAction(Action)))
        b->setDown(true);
}

void TfUMK::ColorPickerHide(QAction *Action)
{
    if (auto *b = qobject_cast<QToolButton *>(tbFormat->widgetForAction(Action)))
        b->setDown(false);
}
