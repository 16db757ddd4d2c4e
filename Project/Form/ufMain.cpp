/*
 * Runs the main window, which holds a VirtualTree of plan rows (programmes, sections and topics
 * under RootElement). The rows are read through MainPlanStore, edited in place by TVTCustomEditor
 * and changed by toolbar and menu commands. Commands change the elements and nodes first, then
 * write the rows and their sibling orders in one transaction. A failed write goes to storeFailed,
 * which tells the user and reloads the tree from the database. The constructor reads a first
 * screen of rows; tmrStart then reads the rest, places the window and applies the font size.
 * PendingEditKey and EditRootElement pass the typed key and the top-level parent to the editor.
 */
#include "ufMain.h"

#include "Controls/TextLimit.h"
#include "Dialogs/MessageDialog.h"
#include "Graphics/GradientFill.h"
#include "Text/Cp1251.h"
#include "uDBPlanElement.h"
#include "uFieldLengths.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"
#include "uZvControlFunctions.h"
#include "uZvFormInfoThreaded.h"
#include "uZvFunctions.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "uDirectory.h"
#include "ufDirectory.h"
#include "udmRes.h"
#include "ufAbout.h"
#include "ufPlanParams.h"
#include "ufUMK.h"
#include "ufUserParams.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QtMath>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>

TfMain *fMain = nullptr;
const QString TfMain::ExportRootTitle = QStringLiteral("Записи интерактивной таблицы");
// Holds a character typed on a focused cell. vstKeyPress sets it just before EditNode, and
// PrepareEdit uses it as the editor's starting text or value and then clears it.
QString PendingEditKey;
// The element that EndEdit uses as the parent of top-level rows. The constructor and
// vstCreateEditor set it to RootElement; the destructor resets it only while it still points to
// this window's root.
TPlanElement *EditRootElement = nullptr;

namespace {
// The font size range for the spinner and ApplyFontSize. A size outside 6..20 is held inside it.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 20;
// The arrows of an hours box stop at this value, while typed values may go above it.
constexpr int kMaxSpinHours = 5000;
// Design metrics: the row and header heights used before any font size applies, and the smallest
// size FitToolBar shrinks bar items to.
constexpr int kDesignRowHeight = 23;
constexpr int kDesignHeaderHeight = 50;
constexpr int kDesignFontSize = 8;

const QColor kFocusedTop(73, 202, 253);
const QColor kFocusedBottom(47, 127, 251);
const QColor kProgrammeTop(255, 221, 111);
const QColor kProgrammeBottom(255, 194, 0);
const QColor kSectionColor(236, 233, 216);
const QColor kGridColor(128, 128, 128);

bool isNamed(const TPlanElement *e) // programmes and sections
{
    // These rows show their title across the section and title cells; topics show a Roman number
    // in the section cell and their title in the title cell.
    return e->Kind == pekProgramme || e->Kind == pekSection;
}

// A rectangle given by its edge coordinates: lines drawn on its sides lie on them.
QRect edges(int l, int t, int r, int b)
{
    // Built from two corner points, the rectangle has right() == r and bottom() == b, so edges(0,
    // 0, 10, 10) is 11 pixels wide.
    return QRect(QPoint(l, t), QPoint(r, b));
}

QPixmap makeGlyph(bool expanded)
{
    // An 11x11 box with a minus sign, plus a vertical stroke when collapsed. il[0] holds the
    // collapsed glyph and il[1] the expanded one.
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 10, 10);
    p.setPen(Qt::black);
    p.drawLine(3, 5, 7, 5);
    if (!expanded)
        p.drawLine(5, 3, 5, 7);
    return pm;
}

// Hours: the arrows keep to 0..5000, typed values are taken as they stand.
class THoursSpinEdit : public QSpinBox {
public:
    // The full int range stops the box from clamping a typed value; only the arrows are kept to
    // 0..5000.
    explicit THoursSpinEdit(QWidget *parent) : QSpinBox(parent) { setRange(0, INT_MAX); }
    void stepBy(int steps) override
    {
        // An arrow step from 7000 gives clamp(7001, 0, 5000) = 5000. The value is then selected,
        // so the next typed digit replaces it.
        setValue(std::clamp(value() + steps, 0, kMaxSpinHours));
        selectAll();
    }
    void CaretToEnd()
    {
        // After the editor opens with a typed digit, the caret goes after it so more digits follow
        // instead of replacing it.
        lineEdit()->deselect();
        lineEdit()->setCursorPosition(lineEdit()->text().size());
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled s = StepNone;
        if (value() > 0)
            s |= StepDownEnabled;
        if (value() != kMaxSpinHours) // above the range an arrow brings it back
            s |= StepUpEnabled;
        return s;
    }
};

// The values of an element before an in-place edit, put back when the write fails and the stored
// row cannot be read either.
struct EditedValues {
    QString Title;
    int Hours = 0;
    int CheckHours = 0;
};
} // namespace

// ---------------------------------------------------------------- the store


namespace MainPlanStore {
// The window's rows come without their descriptions, which are read where needed.
bool ReadTree(TPlanElement *root)
{
    // Reads the top level (parent id 0) and the levels below it into the root's children.
    return ReadChildren(&root->Children, 0);
}

bool ReadChildren(TPlanElementList *list, int parentId)
{
    return ReadPlanElements(list, parentId, nullptr, false);
}

// Reads only about minRows rows, so a large plan shows before it has all been read.
bool ReadFirstScreen(TPlanElement *root, int minRows) { return ReadPlanFirstScreen(&root->Children, minRows); }

int NewId()
{
    // Takes the next value of a database generator. InsertElement treats a result below 1 as a
    // failure.
    return NextId(QStringLiteral("GEN_THEME_PLAN_ID"));
}

bool UpdateOrders(TPlanElement *element, FbTransaction *transaction)
{
    return UpdatePlanElementOrders(element, transaction);
}

bool DeleteElement(TPlanElement *element, FbTransaction *transaction)
{
    return DeletePlanElement(element, transaction);
}

bool CloneElement(TPlanElement *source, TPlanElement *target)
{
    return ClonePlanElement(source, target);
}

bool SaveElement(TPlanElement *element, int parentId, FbTransaction *transaction)
{
    return SavePlanElement(element, parentId, transaction);
}

bool Commit(FbTransaction &transaction, const QString &what)
{
    return CommitCommand(transaction, what);
}

bool RereadElement(TPlanElement *element)
{
    TDBPlanElementReadCmd1 cmd(nullptr);
    cmd.Element = element;
    cmd.WithChildren = false;
    // False both when the command fails and when the row is no longer stored, so the caller cannot
    // tell these apart.
    return cmd.Execute() && cmd.Found;
}
} // namespace MainPlanStore

namespace {
const QString kStoreFailedText = QStringLiteral("Не удалось сохранить изменения в базе данных.");
const QString kTreeReadFailedText =
    QStringLiteral("Не все строки рабочих программ удалось прочитать из базы данных.\r\n"
                   "Они не показаны; подробности записаны в журнал работы программы.");

void logStoreFailure(const QString &what)
{
    // Without a logger the failure is only shown to the user, not written.
    if (ZvLogger)
        ZvLogger->Write(QStringLiteral("Ошибка записи в базу данных: ") + what, 7, lmTextFile);
}

// Runs the writes of one user command in one transaction and commits them all,
// or leaves the database as it was.
bool inOneTransaction(const QString &what, const std::function<bool(FbTransaction *)> &steps)
{
    FbTransaction transaction(CurrentDatabase);
    transaction.Params = WriteTransactionParams();
    // Any step that returns false skips the remaining steps and the commit; the result tells the
    // caller whether all of it was stored.
    return steps(&transaction) && MainPlanStore::Commit(transaction, what);
}

// Writes an edited element; on failure tells the user and shows what the database holds.
void storeEditedElement(TPlanElement *element, int parentId, const EditedValues &before)
{
    if (MainPlanStore::SaveElement(element, parentId))
        return;
    logStoreFailure(QStringLiteral("изменение строки %1").arg(element->Id));
    MessageDlg(DBFailureText(kStoreFailedText), mtError, mbOK);
    // When even the stored values cannot be read, the values from before the edit are put back, so
    // the row does not show text that was not stored.
    if (!MainPlanStore::RereadElement(element)) {
        element->Title = before.Title;
        element->Hours = before.Hours;
        element->CheckHours = before.CheckHours;
    }
}
} // namespace

// ---------------------------------------------------------------- the in-place editor

class TVTCustomEditor::Filter : public QObject {
public:
    // Passes the edit control's key presses to the editor. Detach cuts that link, so a control
    // still waiting for deleteLater never calls an editor that is gone.
    Filter(TVTCustomEditor *editor, QObject *parent) : QObject(parent), m_editor(editor) {}
    void Detach() { m_editor = nullptr; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // What EditKeyDown returns decides whether the key is swallowed or left to the control.
        if (m_editor && event->type() == QEvent::KeyPress)
            return m_editor->EditKeyDown(static_cast<QKeyEvent *>(event));
        if (m_editor && event->type() == QEvent::ShortcutOverride) {
            // Enter and Esc belong to the editor, not to the window's shortcuts.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return false;
    }

private:
    TVTCustomEditor *m_editor;
};

TVTCustomEditor::~TVTCustomEditor()
{
    // The control is freed by deleteLater, and its filter is detached first so it no longer calls
    // this editor.
    freeControl();
}

void TVTCustomEditor::freeControl()
{
    if (!EditControl)
        return;
    // The filter is a child of the control and lives until the control is deleted; detaching it
    // stops late key events from reaching this editor.
    if (m_filter)
        m_filter->Detach();
    m_filter = nullptr;
    EditControl->hide();
    // It may be in the middle of handling its own key press.
    EditControl->deleteLater();
    EditControl = nullptr;
}

QPlainTextEdit *TVTCustomEditor::memo() const
{
    // Each cast yields nullptr for the other kind of control, which is how the methods below tell
    // a title edit from an hours edit.
    return qobject_cast<QPlainTextEdit *>(EditControl);
}

QSpinBox *TVTCustomEditor::spinEdit() const
{
    return qobject_cast<QSpinBox *>(EditControl);
}

bool TVTCustomEditor::PrepareEdit(VirtualTree *tree, VirtualNode *node, int column)
{
    // Each edit starts from scratch: a control left from an earlier edit is freed, and the font
    // follows the element's kind at the window's font size.
    Element = static_cast<TPlanElement *>(VTVNodeObject(tree, node));
    if (!Element)
        return false;
    Tree = tree;
    Node = node;
    Column = column;
    freeControl();
    QFont font;
    QColor color;
    SetElementFont(font, color, Element->Kind, false, TfMain::FontSize());
    font.setFamily(QStringLiteral("Tahoma"));
    bool result = true;
    // Name columns get a multi-line memo, hours columns a spin box; any other column opens no
    // editor and PrepareEdit returns false.
    if (column == TfMain::colSection || column == TfMain::colTitle) {
        auto *m = new QPlainTextEdit(tree->viewport());
        m->hide();
        m->setFrameStyle(QFrame::Box | QFrame::Plain);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setFont(font);
        // A typed key replaces the title, so typing a letter on a cell starts a new title with
        // that letter.
        QString text = PendingEditKey.isEmpty() ? Element->Title : PendingEditKey;
        m->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        LimitStoredLength(m, FieldLength::PlanTitle); // a save never fails for length
        // The memo grows as lines are added or wrap.
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [this] { AdjustMemoHeight(); });
        EditControl = m;
    } else if (column == TfMain::colHours || column == TfMain::colCheckHours) {
        auto *s = new THoursSpinEdit(tree->viewport());
        s->hide();
        s->setFont(font);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        if (ControlEvents)
            ControlEvents->HookSpinEditExit(s);
        bool ok = false;
        // A typed digit such as "7" starts the box at 7. A letter does not parse, so the element's
        // stored hours are shown instead.
        const int typed = PendingEditKey.toInt(&ok);
        s->setValue(ok && typed >= 0 ? typed : (column == TfMain::colHours ? Element->Hours : Element->CheckHours));
        EditControl = s;
    } else {
        result = false;
    }
    if (EditControl) {
        // The filter is parented to the control so the two are deleted together.
        m_filter = new Filter(this, EditControl);
        EditControl->installEventFilter(m_filter);
        if (QSpinBox *s = spinEdit())
            s->findChild<QLineEdit *>()->installEventFilter(m_filter); // it may get the keys first
    }
    // Cleared here so the next edit, opened by mouse or F4, does not reuse this key.
    PendingEditKey.clear();
    return result;
}

void TVTCustomEditor::SetBounds(const QRect &cell)
{
    QHeaderView *h = Tree->header();
    // The editor spans the column's full header section from left to right, and the row's height.
    int left = h->sectionViewportPosition(Column);
    int right = left + h->sectionSize(Column); // one past the last pixel
    int top = cell.top(), bottom = cell.bottom() + 1;
    if (memo()) {
        // A programme or section memo covers both name columns. With section at 0 (width 80) and
        // title at 80 (width 492), editing the section cell gives left 0 and right 572, then 571
        // after the one-pixel trim.
        if (isNamed(Element)) {
            const int other = Column == TfMain::colSection ? TfMain::colTitle : TfMain::colSection;
            const int otherLeft = h->sectionViewportPosition(other);
            if (Column == TfMain::colSection)
                right = otherLeft + h->sectionSize(other);
            else
                left = otherLeft;
        }
        right -= 1;
        bottom += 1;
    }
    Bounds = QRect(left, top, right - left, bottom - top);
    EditControl->setGeometry(Bounds);
    if (memo())
        AdjustMemoHeight();
}

QRect TVTCustomEditor::GetBounds() const
{
    // Once the control exists, its own geometry counts, since AdjustMemoHeight may have made it
    // taller than Bounds.
    return EditControl ? EditControl->geometry() : Bounds;
}

void TVTCustomEditor::AdjustMemoHeight()
{
    QPlainTextEdit *m = memo();
    if (!m)
        return;
    // The whole text as the memo lays it out in its width, wrapped lines included,
    // with the document's margins and the frame: every line shows.
    QTextDocument *doc = m->document();
    qreal text = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        text += doc->documentLayout()->blockBoundingRect(b).height();
    const QMargins frame = m->contentsMargins();
    // The height adds the laid-out text, the document's margins on both sides, the contents
    // margins and the frame on both sides, then rounds up.
    const int h = qCeil(text + 2 * doc->documentMargin()) + frame.top() + frame.bottom() + 2 * m->frameWidth();
    const int rowHeight = Tree && Node ? Tree->NodeHeight(Node) : Bounds.height();
    int height = std::max(h, rowHeight);
    // It grows over the rows below as far as the table reaches, then scrolls.
    if (Tree)
        height = std::min(height, std::max(rowHeight, Tree->viewport()->height() - m->y()));
    m->resize(m->width(), height);
    // The memo is capped short of its text, so the caret is scrolled into view.
    if (height < h)
        m->ensureCursorVisible();
}

bool TVTCustomEditor::BeginEdit()
{
    if (!EditControl)
        return false;
    // The control stays hidden from creation until here, so it is placed by SetBounds before it
    // appears.
    EditControl->show();
    EditControl->raise();
    EditControl->setFocus();
    if (QPlainTextEdit *m = memo()) {
        // The caret goes to the end, so typing after a key-started edit continues that text.
        m->moveCursor(QTextCursor::End);
        AdjustMemoHeight(); // wrapped lines are known once the memo is shown
    } else if (auto *s = static_cast<THoursSpinEdit *>(spinEdit())) {
        s->CaretToEnd();
    }
    return true;
}

bool TVTCustomEditor::EditKeyDown(QKeyEvent *event)
{
    const int key = event->key();
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // In the memo, Shift+Enter inserts a line break, and Ctrl or Alt with Enter is swallowed.
        // A plain Enter, or any Enter in the hours box, ends the edit.
        if (memo() && mods != Qt::NoModifier) {
            if (mods == Qt::ShiftModifier)
                memo()->textCursor().insertText(QStringLiteral("\n"));
            return true; // the edit stays open
        }
        // EndEditNode leads to EndEdit, which stores the value; Esc leads to CancelEdit, which
        // keeps nothing.
        Tree->EndEditNode();
        return true;
    }
    if (key == Qt::Key_Escape) {
        Tree->CancelEditNode();
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // A title never takes a TAB: Tab and Shift+Tab go on to the row's next or previous cell.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            StepToCell(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1);
        return true;
    }
    return false;
}

void TVTCustomEditor::StepToCell(int step)
{
    // The edit ends here and this editor goes with it: keep what is needed.
    VirtualTree *tree = Tree;
    VirtualNode *node = Node;
    const int column = Column;
    const bool named = isNamed(Element);
    // EndEditNode stores the value and frees this editor, so only the locals copied above may be
    // used from here. If the focus left the node, the refused new row was removed.
    if (!tree->EndEditNode() || tree->FocusedNode() != node) // a refused new row is gone
        return;
    QHeaderView *h = tree->header();
    // The walk follows visual column order and opens the first cell the tree agrees to edit. For
    // example, Tab from a topic's title reaches colHours, which vstEditing allows.
    for (int v = h->visualIndex(column) + step; v >= 0 && v < h->count(); v += step) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || (named && (c == TfMain::colSection || c == TfMain::colTitle)))
            continue; // the name cell of a programme or section is one cell
        if (tree->EditNode(node, c))
            return;
    }
    // No editable cell is left in that direction, so the focus stays on the cell that was being
    // edited.
    tree->SetFocusedColumn(column);
}

bool TVTCustomEditor::EndEdit()
{
    QString text;
    // The memo's LF breaks are turned back into the stored CRLF form.
    if (QPlainTextEdit *m = memo())
        text = m->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    else if (QSpinBox *s = spinEdit())
        text = s->text();
    if (EditControl)
        EditControl->hide();
    Tree->setFocus();
    // A snapshot for storeEditedElement, so a failed write can be undone.
    const EditedValues before{Element->Title, Element->Hours, Element->CheckHours};
    bool ok = false;
    switch (Column) {
    case TfMain::colSection:
    case TfMain::colTitle:
        Element->Title = text;
        break;
    case TfMain::colHours: {
        // Text that does not parse or is negative leaves the hours as they were, but the row is
        // still written.
        const int v = text.trimmed().toInt(&ok);
        if (ok && v >= 0)
            Element->Hours = v;
        break;
    }
    case TfMain::colCheckHours: {
        const int v = text.trimmed().toInt(&ok);
        if (ok && v >= 0)
            Element->CheckHours = v;
        break;
    }
    default:
        // Other columns hold nothing to store.
        return true;
    }
    VirtualNode *parentNode = Tree->NodeParent(Node);
    // A top-level row has no parent node, so EditRootElement stands in as its parent; with none,
    // parent id 0 is written.
    auto *parent = parentNode ? static_cast<TPlanElement *>(VTVNodeObject(Tree, parentNode)) : EditRootElement;
    // For the row InsertElement just made, a title that cannot be stored removes the whole row.
    // For any other row, the stored values are shown again.
    if (Untitled && Owner) {
        if (!MainPlanStore::SaveElement(Element, parent ? parent->Id : 0)) {
            Owner->removeRefusedRow(Node);
            return true;
        }
    } else {
        storeEditedElement(Element, parent ? parent->Id : 0, before);
    }
    // The row's height follows the new title's wrapping.
    Tree->RemeasureNode(Node);
    return true;
}

bool TVTCustomEditor::CancelEdit()
{
    // Nothing is written: a new row cancelled here keeps what InsertElement stored.
    if (EditControl)
        EditControl->hide();
    Tree->setFocus();
    return true;
}

// ---------------------------------------------------------------- the window

TfMain::TfMain(QWidget *parent, bool loadTree) : TfZvForm(parent)
{
    // With loadTree false, no rows are read and tmrStart is not started, so the window comes up
    // empty.
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(ProgramCaption());
    resize(792, 386);
    SetHintPauses(100, 50, 10000);
    RootElement = new TPlanElement;
    EditRootElement = RootElement;
    il[0] = makeGlyph(false);
    il[1] = makeGlyph(true);

    vst = new VirtualTree(this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->SetColumnCount(colCount);
    // One design row per column, indexed by column number: caption, width, min and max width,
    // visibility and hint. The two-line captions are split by CRLF.
    struct Design {
        const char *caption;
        int width, min, max;
        bool visible;
        const char *hint;
    };
    static const Design design[colCount] = {
        {"+", 20, 20, 20, true, "Свернуть/развернуть рабочую программу"},
        {"ID", 30, 30, 10000, false, ""},
        {"Раздел", 80, 50, 10000, true, ""},
        {"Название", 492, 100, 10000, true, ""},
        {"Кол-во\r\nчасов", 90, 90, 10000, true, ""},
        {"В том числе\r\nконтр. раб.", 110, 90, 10000, true, "Количество часов на контрольные работы"},
        {"№", 30, 30, 100, false, ""},
    };
    for (int c = 0; c < colCount; ++c) {
        const Design &d = design[c];
        VirtualColumn &col = vst->Column(c);
        col.Hint = QString::fromUtf8(d.hint);
        // Every caption except the title's may wrap over lines; the title column is the widest.
        col.WrapCaption = c != colTitle;
        vst->SetColumnCaption(c, QString::fromUtf8(d.caption));
        vst->SetColumnMinWidth(c, d.min);
        vst->SetColumnMaxWidth(c, d.max);
        vst->SetColumnWidth(c, d.width);
        vst->SetColumnVisible(c, d.visible);
    }
    vst->SetHeaderHeight(kDesignHeaderHeight);
    vst->header()->setFont(DefaultFont());
    // The title column takes whatever width the other columns leave.
    vst->SetAutoSizeColumn(colTitle);
    // Expand buttons live in colExpand; Indent 0 keeps the columns of deeper rows from shifting
    // right.
    vst->MainColumn = colExpand;
    vst->Indent = 0;
    vst->ButtonWidth = 20;
    vst->setContextMenuPolicy(Qt::CustomContextMenu);

    vst->OnGetText = [this](VirtualNode *n, int c) { return vstGetText(n, c); };
    vst->OnAfterCellPaint = [this](QPainter &p, VirtualNode *n, int c, const QRect &r) { vstAfterCellPaint(p, n, c, r); };
    vst->OnMeasureItem = [this](VirtualNode *n, int proposed) { return vstMeasureItem(n, proposed); };
    vst->OnInitNode = [this](VirtualNode *n) { vstInitNode(n); };
    vst->OnCollapsing = [this](VirtualNode *n) { return vstCollapsing(n); };
    vst->OnKeyDown = [this](QKeyEvent *e) { return vstKeyDown(e); };
    vst->OnKeyPress = [this](QChar &c) { vstKeyPress(c); };
    vst->OnEditing = [this](VirtualNode *n, int c) { return vstEditing(n, c); };
    // A wider or narrower title column changes how titles wrap, so every row is measured again.
    // Captions may also wrap differently, so the header height is refit.
    connect(vst->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == colTitle)
            vst->RemeasureNodes(); // titles wrap anew
        FitHeaderHeight();
    });
    vst->OnCreateEditor = [this](VirtualNode *n, int c) { return vstCreateEditor(n, c); };

    // The status bar holds the font size spinner on the right.
    sb1 = new QWidget(this);
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setFixedHeight(25);
    auto *sbLayout = new QHBoxLayout(sb1);
    sbLayout->setContentsMargins(4, 0, 4, 0);
    sbLayout->addStretch();
    lblFontSize = new QLabel(QStringLiteral("Размер шрифта:"), sb1);
    eFontSize = new QSpinBox(sb1);
    eFontSize->setRange(kMinFontSize, kMaxFontSize);
    eFontSize->setValue(8);
    eFontSize->setFixedWidth(40);
    const QString fontHint = QStringLiteral("Изменение размера шрифта для улучшения читаемости текста.\r\n"
                                            "Горячие клавиши:\r\nAlt+Up - увеличить размер шрифта\r\n"
                                            "Alt+Down - уменьшить размер шрифта");
    for (QWidget *w : {static_cast<QWidget *>(lblFontSize), static_cast<QWidget *>(eFontSize)}) {
        w->setToolTip(fontHint);
        // This property marks widgets whose font follows the chosen size; FitToolBar uses it to
        // pick which bar items to resize.
        w->setProperty("FontSizePercent", 100);
        sbLayout->addWidget(w);
    }

    createActions();
    createToolBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tb);
    layout->addWidget(vst, 1);
    layout->addWidget(sb1);

    // The saved column options are applied after the design table and override it.
    VTVInitObjectTree(vst);
    ApplyColumnOptions();
    vst->SetDefaultNodeHeight(kDesignRowHeight);
    if (loadTree) {
        LoadFontSize(); // before the rows come: each is measured once, in its final font
        LoadFirstScreen();
    }
    // Video entries whose files are missing are switched off before the menu is first shown.
    HideMissingVideos();

    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    // The start work runs 50 ms after construction, once the event loop is running, and again at
    // that interval while the window waits to be mapped.
    tmrStart->setInterval(50);
    tmrStart->setSingleShot(true);
    connect(tmrStart, &QTimer::timeout, this, &TfMain::tmrStartTimer);
    if (loadTree)
        tmrStart->start();
}

TfMain::~TfMain()
{
    // The nodes point to elements, so they go before the elements are freed.
    vst->Clear();
    // Another window may have set EditRootElement, so it is cleared only when it points to this
    // root.
    if (EditRootElement == RootElement)
        EditRootElement = nullptr;
    delete RootElement;
    RootElement = nullptr;
}

int TfMain::FontSize()
{
    return ProgramFontSize();
}

void TfMain::ApplyFontSize(int size)
{
    // Sizes outside the range are held within 6..20. Rows scale from the design size: 8 gives
    // height 20, 12 gives 30 and 20 gives 50.
    size = std::clamp(size, kMinFontSize, kMaxFontSize);
    QFont f = DefaultFont();
    f.setPixelSize(PointsToPixels(size));
    setFont(f);
    vst->header()->setFont(f);
    vst->SetDefaultNodeHeight(size * 20 / 8);
    // Every row is first reset to the new default height, then rows with wrapped titles are
    // measured again.
    VTVSetNodeHeights(vst, vst->DefaultNodeHeight());
    vst->RemeasureNodes(); // wrapped titles keep their room
    SpTBXSetFormFontSize(this, size);
    // The width limits are reset so sizeHint reflects the new font before the width is fixed
    // again.
    eFontSize->setMinimumWidth(0);
    eFontSize->setMaximumWidth(QWIDGETSIZE_MAX);
    eFontSize->setFixedWidth(std::max(40, eFontSize->sizeHint().width())); // two digits stay readable
    sb1->setFixedHeight(std::max(25, sb1->layout()->sizeHint().height())); // the spinner shows whole
    m_fontSize = size;
    FitHeaderHeight();
    // One pixel wider and back: everything lays itself out for the new size
    // (a maximised window keeps its size and is laid out all the same).
    // A hidden window is laid out when it is shown.
    if (isVisible()) {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            if (layout())
                layout()->activate();
        } else {
            resize(width() + 1, height());
            resize(width() - 1, height());
        }
    }
    FitToolBar();
}

void TfMain::FitHeaderHeight()
{
    // The header is made as tall as the tallest visible caption wrapped in its section width, and
    // never lower than the 50-pixel design height.
    QHeaderView *h = vst->header();
    const QFontMetrics fm(h->font());
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    int needed = 0;
    for (int c = 0; c < colCount; ++c) {
        if (h->isSectionHidden(c))
            continue;
        QString caption = vst->Column(c).Caption;
        caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const int flags = Qt::AlignCenter | (vst->Column(c).WrapCaption ? Qt::TextWordWrap : 0);
        // The very tall room keeps the height from being limited. The width is the section minus
        // its margins, and at least 1 so a narrow section still measures.
        const QRect room(0, 0, std::max(1, h->sectionSize(c) - 2 * margin - 2), 1 << 20);
        needed = std::max(needed, fm.boundingRect(room, flags, caption).height());
    }
    const int height = std::max(kDesignHeaderHeight, needed + 2 * margin + 4);
    // The height is set only when it changes, so refitting after every section resize does not
    // relayout needlessly.
    if (height != h->height())
        vst->SetHeaderHeight(height);
}

void TfMain::resizeEvent(QResizeEvent *event)
{
    // Each change of window width may let bar items grow back or make them shrink.
    TfZvForm::resizeEvent(event);
    FitToolBar();
}

void TfMain::FitToolBar()
{
    // m_fitting stops re-entry, because changing fonts and styles here may resize widgets and call
    // back in.
    if (!tb || m_fitting || !isVisible()) // laid out once shown
        return;
    m_fitting = true;
    auto done = qScopeGuard([this] { m_fitting = false; });
    QList<QWidget *> items;
    for (QAction *a : tb->actions())
        if (QWidget *w = tb->widgetForAction(a); w && a->isVisible())
            items << w;
    // What the bar needs to show every item, by the items' own wishes.
    auto required = [&] {
        // The bar's margins, its layout margins and the spacing between the shown items.
        const QMargins m = tb->contentsMargins() + tb->layout()->contentsMargins();
        int total = m.left() + m.right() + tb->layout()->spacing() * std::max(0, int(items.size()) - 1);
        for (QWidget *w : items)
            total += std::max(0, w->sizeHint().width());
        return total + 8; // room for the bar's own handle and rounding
    };
    auto setSize = [&](int size) {
        for (QWidget *w : items)
            if (w->property("FontSizePercent").isValid())
                SpTBXSetItemFontSize(w, size);
        QFont link = btnSite->font();
        // The link is one fifth larger than the item font: a 10-pixel size gives 12 pixels.
        link.setPixelSize(std::max(1, PointsToPixels(size) * 6 / 5));
        btnSite->setFont(link);
    };
    const int available = width();
    // Each fit starts again from the user's caption choice and full size, so a wider window can
    // show captions again.
    applyButtonStyle(m_showCaptions);
    int size = m_fontSize;
    setSize(size);
    // Items shrink one point at a time, down to the design size 8. For example, at size 14 with
    // the bar needing 900 pixels in an 800-pixel window, sizes 13, 12 and so on are tried until it
    // fits.
    while (required() > available && size > kDesignFontSize)
        setSize(--size);
    // Only the style is dropped; m_showCaptions keeps the user's choice for the next fit.
    if (required() > available && m_showCaptions)
        applyButtonStyle(false);
}

void TfMain::eFontSizeChange(int value)
{
    // The size is stored before it is applied, so the setting keeps the value as typed even where
    // ApplyFontSize holds it within range.
    if (ProgramSettings)
        ProgramSettings->SetInt(QStringLiteral("FontSize"), value);
    ApplyFontSize(value);
}

// Rows of a tall screen at the smallest font and more: the rows the window shows
// before the rest of a large plan is read.
constexpr int kFirstScreenRows = 300;

void TfMain::LoadFirstScreen()
{
    TPlanElement fresh;
    // If the first-screen read fails, the whole tree is read at once and nothing remains for
    // tmrStart.
    if (!MainPlanStore::ReadFirstScreen(&fresh, kFirstScreenRows))
        return LoadPlanTree();
    ShowPlanTree(fresh, true, false);
    // Tells tmrStartTimer that the rest of the plan still has to be read.
    m_restToRead = true;
}

void TfMain::LoadPlanTree(bool TellMissingRows)
{
    // Read first: a database that cannot be read at all leaves the table as it is;
    // rows that could be read are shown even when others could not.
    TPlanElement fresh;
    const bool read = MainPlanStore::ReadTree(&fresh);
    // Cleared even when the read fails, so tmrStart does not try again.
    m_restToRead = false;
    ShowPlanTree(fresh, read, TellMissingRows);
}

void TfMain::ShowPlanTree(TPlanElement &fresh, bool read, bool TellMissingRows)
{
    // Rows left out are hidden data: say so, unless a table already shown stays as it is.
    const bool tell =
        TellMissingRows && !read && (fresh.Children.Count() > 0 || RootElement->Children.Count() == 0);
    // Runs when ShowPlanTree returns, so the warning comes after the rows that could be read are
    // on the screen. When read failed with nothing while an older table is shown, tell is false
    // and that table stays silently.
    auto report = qScopeGuard([tell] {
        if (!tell)
            return;
        if (ZvLogger)
            ZvLogger->Write(QStringLiteral("Рабочие программы прочитаны не полностью"), 7, lmTextFile);
        MessageDlg(kTreeReadFailedText, mtWarning, mbOK);
    });
    // Nothing could be read: the table shown stays as it is.
    if (!read && fresh.Children.Count() == 0)
        return;
    // Nodes go before the elements they point to.
    vst->Clear();
    RootElement->Children.Clear();
    // Extract hands each element over without freeing it, so destroying fresh leaves the moved
    // rows alone.
    while (fresh.Children.Count() > 0)
        RootElement->Children.Add(fresh.Children.Extract(0));
    vst->BeginUpdate();
    AddElementNodes(RootElement, nullptr);
    vst->EndUpdate();
    if (VirtualNode *first = vst->GetFirst()) {
        // The first row's name cell takes the focus, as Down and Right would give it.
        vst->SetFocusedColumn(colExpand);
        VTVSelectNode(vst, first);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(vst, &right);
    }
}

TPlanElement *TfMain::NodeElement(VirtualNode *node) const
{
    return static_cast<TPlanElement *>(VTVNodeObject(vst, node));
}

TPlanElement *TfMain::FocusedElement() const
{
    return static_cast<TPlanElement *>(VTVFocusedObject(vst));
}

TPlanElement *TfMain::ParentElement() const
{
    // With no focused node, NodeParent of nullptr is taken here, and the root stands in.
    VirtualNode *parent = vst->NodeParent(vst->FocusedNode());
    TPlanElement *e = parent ? NodeElement(parent) : nullptr;
    // Top-level rows, and the case with no focus, have RootElement as their parent.
    return e ? e : RootElement;
}

TPlanElement *TfMain::CurrentProgramme() const
{
    // The search walks up from the focused row, so a topic or section finds the programme it
    // belongs to; rows outside any programme give nullptr.
    for (VirtualNode *n = vst->FocusedNode(); n; n = vst->NodeParent(n))
        if (TPlanElement *e = NodeElement(n); e && e->Kind == pekProgramme)
            return e;
    return nullptr;
}

void TfMain::AddElementNodes(TPlanElement *Element, VirtualNode *ParentNode)
{
    // Nodes of the whole subtree first, then one full expansion: the same
    // result as expanding after every level, without walking the tree each time.
    struct Adder {
        // Nodes are made depth first, each under the node of its parent element, in the order of
        // the Children lists.
        VirtualTree *tree;
        void add(TPlanElement *e, VirtualNode *parent)
        {
            for (int i = 0; i < e->Children.Count(); ++i) {
                TPlanElement *child = e->Children.GetItem(i);
                add(child, VTVAddObjectNode(tree, child, parent));
            }
        }
    };
    Adder{vst}.add(Element, ParentNode);
    vst->FullExpand();
}

void TfMain::UpdateElementLinks()
{
    // Every node is visited in tree order, and the element links are set from the node structure.
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n)) {
        TPlanElement *e = NodeElement(n);
        if (!e)
            break;
        VirtualNode *parent = vst->NodeParent(n);
        // Level counts from 1 at the top: a row whose parent node is at tree level 0 gets 2. Index
        // is the 1-based place among siblings.
        e->Level = parent ? vst->GetNodeLevel(parent) + 2 : 1;
        e->Parent = parent ? NodeElement(parent) : nullptr;
        e->Index = n->Index + 1;
    }
}

void TfMain::ApplyColumnOptions()
{
    // Without tab options the design table stays.
    if (!TabOptions)
        return;
    const QString &prefix = ColumnSectionPrefix;
    for (int n = 0; n < colCount; ++n) {
        // A caption from the options is taken only for shown columns.
        if (TabOptions->Visible(prefix, n)) {
            vst->SetColumnCaption(n, TabOptions->Caption(prefix, n));
            vst->SetColumnVisible(n, true);
        } else {
            vst->SetColumnVisible(n, false);
        }
        const int position = TabOptions->Position(prefix, n);
        // A negative position keeps the column where it stands.
        if (position >= 0)
            vst->SetColumnPosition(n, position);
        vst->SetColumnMinWidth(n, TabOptions->MinWidth(prefix, n));
        vst->SetColumnMaxWidth(n, TabOptions->MaxWidth(prefix, n));
        vst->SetColumnWidth(n, TabOptions->Width(prefix, n));
    }
}

void TfMain::closeEvent(QCloseEvent *event)
{
    // A running edit is ended, and so stored, before anything closes.
    if (vst->IsEditing())
        vst->EndEditNode();
    // A document window may refuse to close, which keeps this window open too.
    if (!CloseOtherWindows()) {
        event->ignore();
        return;
    }
    TfZvForm::closeEvent(event);
    if (event->isAccepted()) {
        // m_closed stops actDocsExecute's restore step from showing the window again.
        m_closed = true;
        emit Closed();
    }
}

bool TfMain::CloseOtherWindows()
{
    // QPointer is used because closing one window may delete another that is still in the list.
    QList<QPointer<QWidget>> others;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            others << w;
    for (const QPointer<QWidget> &w : others)
        if (auto *documents = qobject_cast<TfUMK *>(w.data()); documents && !documents->close())
            return false;
    CloseDirectoryWindow();
    for (const QPointer<QWidget> &w : others)
        if (w && w->isVisible())
            w->close();
    return true;
}

// ---------------------------------------------------------------- tree events

QString TfMain::CellText(VirtualNode *node, int column) const
{
    return vstGetText(node, column);
}

QString TfMain::vstGetText(VirtualNode *node, int column) const
{
    // A node without an element shows empty cells.
    TPlanElement *e = NodeElement(node);
    if (!e)
        return {};
    const bool named = isNamed(e);
    switch (column) {
    case colId:
        return QString::number(e->Id);
    // Named rows show their title here; a topic shows its number within its programme (the whole
    // plan when none) in Roman numerals.
    case colSection: {
        if (named)
            return e->Title;
        TPlanElement *programme = FindKindOnPath(RootElement, e, pekProgramme);
        return IntToRoman(TopicNumber(programme ? programme : RootElement, e));
    }
    case colTitle:
        return named ? QString() : e->Title;
    case colHours:
        // SumHours gives the hours and the check-work hours; the second argument picks between
        // them.
        return QString::number(SumHours(e, false));
    case colCheckHours:
        return QString::number(SumHours(e, true));
    case colNumber:
        // Only rows at tree level 2 are numbered, by their 1-based place among siblings.
        return vst->GetNodeLevel(node) == 2 ? QString::number(node->Index + 1) : QString();
    default:
        return {};
    }
}

bool TfMain::isFocusedCell(VirtualNode *node, int column) const
{
    return vst->FocusedNode() == node && vst->FocusedColumn() == column;
}

QRect TfMain::mergedRect(VirtualNode *node, const QRect &cell) const
{
    (void)node;
    // The span of both name columns in either visual order. With section 0..80 and title 80..572,
    // the merged rect starts at 0 and is 572 wide.
    QHeaderView *h = vst->header();
    const int l2 = h->sectionViewportPosition(colSection), l3 = h->sectionViewportPosition(colTitle);
    const int left = std::min(l2, l3);
    const int right = std::max(l2 + h->sectionSize(colSection), l3 + h->sectionSize(colTitle));
    return QRect(left, cell.top(), right - left, cell.height());
}

void TfMain::PaintCellBackground(QPainter &p, VirtualNode *node, int column, const QRect &cell) const
{
    TPlanElement *e = NodeElement(node);
    if (!e)
        return;
    QRect r = cell;
    bool focused;
    // Named rows paint their two name cells as one, so the merged rect is focused when either cell
    // holds the focus.
    if (isNamed(e) && (column == colSection || column == colTitle)) {
        r = mergedRect(node, cell);
        focused = vst->FocusedNode() == node &&
                  (vst->FocusedColumn() == colSection || vst->FocusedColumn() == colTitle);
    } else {
        focused = isFocusedCell(node, column);
    }
    // The fill is picked in this order: the focus gradient, the programme gradient, the section
    // fill (not in column 0), and otherwise the base colour.
    if (focused)
        GradientFillRect(p, r, kFocusedTop, kFocusedBottom);
    else if (e->Kind == pekProgramme)
        GradientFillRect(p, r, kProgrammeTop, kProgrammeBottom);
    else if (e->Kind == pekSection && column > 0)
        p.fillRect(r, kSectionColor);
    else
        p.fillRect(r, vst->palette().color(QPalette::Base));
    // The expand glyph is centred in a programme's colExpand cell and follows its expanded state.
    if (column == colExpand && e->Kind == pekProgramme) {
        const QPixmap &glyph = il[node->Expanded ? 1 : 0];
        p.drawPixmap(r.left() + (r.width() - glyph.width()) / 2, r.top() + (r.height() - glyph.height()) / 2, glyph);
    }
}

QRect TfMain::cellTextRect(const TPlanElement *e, int column, const QRect &cell, int *align) const
{
    // Edges as the cell's coordinates: right and bottom one past the last pixel.
    const int L = cell.left(), T = cell.top(), R = cell.right() + 1, B = cell.bottom() + 1;
    // Cells right of the section column start one pixel to the left, so they share a border line
    // with their left neighbour.
    const int wl = column > colSection ? L - 1 : L, wt = T - 1;
    const bool named = isNamed(e);
    int a = Qt::AlignHCenter;
    QRect r;
    // The title of a named row is drawn in the title column's x-range, even when the section cell
    // is painted. The same text and clip keep both halves aligned.
    if (named && (column == colSection || column == colTitle)) {
        // The title in column 3's width, above the row's bottom line.
        const QHeaderView *h = vst->header();
        const int l3 = h->sectionViewportPosition(colTitle);
        r = edges(l3, wt + 2, l3 + h->sectionSize(colTitle) - 1, B - 2);
        a = Qt::AlignLeft;
    } else if (column == colExpand) {
        // A programme's expand cell gets an empty rect, so only the glyph shows there.
        if (e->Kind != pekProgramme)
            r = edges(wl + 3, wt + 3, R - 1, B - 1);
    } else {
        // Inside the cell's box, above its bottom line.
        r = edges(wl + 3, wt + 3, R - 2, B - 3);
        if (column == colTitle)
            a = Qt::AlignLeft;
    }
    if (align)
        *align = a;
    return r;
}

void TfMain::vstAfterCellPaint(QPainter &p, VirtualNode *node, int column, const QRect &cell) const
{
    TPlanElement *e = NodeElement(node);
    if (!e)
        return;
    // The background goes first, then borders, then text over it.
    PaintCellBackground(p, node, column, cell);
    const bool named = isNamed(e);
    const bool pair = named && (column == colSection || column == colTitle);
    bool focused = isFocusedCell(node, column);
    QString text = vstGetText(node, column);
    if (pair) {
        // Both name cells of a named row draw the title. Focus on either cell makes both render as
        // focused.
        text = e->Title;
        focused = focused || isFocusedCell(node, column == colSection ? colTitle : colSection);
    }
    QFont font;
    QColor color;
    SetElementFont(font, color, e->Kind, focused, FontSize());
    // A topic's Roman number is bold.
    if (column == colSection && e->Kind == pekTopic)
        font.setBold(true);
    // The background is already painted; columns outside the known range get no borders or text.
    if (column >= colCount || column < 0)
        return;

    // Borders in the grid colour; which sides each kind of cell draws comes from the bit sets
    // below.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGridColor, 1));
    // Edges as the cell's coordinates: right and bottom one past the last pixel.
    const int L = cell.left(), T = cell.top(), R = cell.right() + 1, B = cell.bottom() + 1;
    const int wl = column > colSection ? L - 1 : L, wt = T - 1;
    if (pair)
        DrawRectSides(&p, edges(wl, wt, R - 1, B - 1), column == colSection ? (2 | 8) : (2 | 4 | 8));
    else if (column == colExpand && e->Kind == pekProgramme)
        DrawRectSides(&p, edges(wl, wt, R - 1, B - 1), 2 | 8);
    else if (column == colExpand)
        DrawRectSides(&p, edges(wl, wt, R - 1, B), 4);
    else
        DrawRectSides(&p, edges(wl, wt, R - 2, B - 2),
                      column == colSection && e->Kind == pekTopic ? (2 | 4 | 8) : (1 | 2 | 4 | 8));
    int align = 0;
    const QRect textRect = cellTextRect(e, column, cell, &align);
    // An empty text, or a cell with no text rect such as a programme's expander, ends after the
    // borders.
    if (text.isEmpty() || textRect.isEmpty())
        return;
    p.setFont(font);
    p.setPen(color);
    // Qt wraps on LF, so the stored CRLF breaks are turned into LF before drawing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p.drawText(textRect, align | Qt::AlignTop | Qt::TextWordWrap, text);
}

int TfMain::vstMeasureItem(VirtualNode *node, int proposed) const
{
    // A node without an element keeps the height the tree proposes.
    TPlanElement *e = NodeElement(node);
    if (!e)
        return proposed;
    // As high as the whole title as it is painted: its font, its width, its margins.
    QFont font;
    QColor color;
    SetElementFont(font, color, e->Kind, vst->Selected(node), FontSize());
    QString title = e->Title;
    title.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty title keeps the default height.
    if (title.isEmpty())
        return vst->DefaultNodeHeight();
    // A very tall cell gives cellTextRect's text rect, and the cell height minus the text height
    // is the vertical margin around the text. For a topic the rect runs from 2 to tall-3, a margin
    // of 4, so a 28-pixel title gives a 32-pixel row.
    constexpr int tall = 1 << 20;
    const QRect cell(vst->header()->sectionViewportPosition(colTitle), 0, vst->ColumnWidth(colTitle), tall);
    int align = 0;
    const QRect text = cellTextRect(e, colTitle, cell, &align);
    const int textHeight =
        QFontMetrics(font).boundingRect(QRect(0, 0, text.width(), tall), align | Qt::AlignTop | Qt::TextWordWrap, title)
            .height();
    // Short titles still get at least the default row height.
    return std::max(textHeight + tall - text.height(), vst->DefaultNodeHeight());
}

void TfMain::vstInitNode(VirtualNode *node)
{
    // Every node may span several lines, so its height comes from vstMeasureItem.
    node->MultiLine = true;
}

bool TfMain::vstCollapsing(VirtualNode *node)
{
    TPlanElement *e = NodeElement(node);
    // Only programme rows may be collapsed; section and topic rows stay open.
    return e && e->Kind == pekProgramme;
}

bool TfMain::vstKeyDown(QKeyEvent *event)
{
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    // The two name cells of a named row act as one: Right from the section goes to the title and
    // Left from the title goes to the section. Returning false lets the tree go on handling the
    // key from the column set here.
    if (mods == Qt::NoModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        TPlanElement *e = FocusedElement();
        if (e && isNamed(e)) {
            if (key == Qt::Key_Right && vst->FocusedColumn() == colSection)
                vst->SetFocusedColumn(colTitle);
            else if (key == Qt::Key_Left && vst->FocusedColumn() == colTitle)
                vst->SetFocusedColumn(colSection);
        }
    } else if (mods == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The spinner's change signal stores and applies the new size; the range keeps it within
        // 6..20.
        eFontSize->setValue(eFontSize->value() + (key == Qt::Key_Up ? 1 : -1));
        return true;
    }
    return false;
}

bool TfMain::vstEditing(VirtualNode *node, int column)
{
    TPlanElement *e = NodeElement(node);
    if (!e)
        return false;
    // Named rows edit only their name cells. Topics edit the title and the columns after it, but
    // not their Roman number.
    if (isNamed(e))
        return column == colSection || column == colTitle;
    return column > colSection;
}

std::unique_ptr<VirtualEditLink> TfMain::vstCreateEditor(VirtualNode *node, int)
{
    // Reset on every edit, so the editor finds the root even after another window changed it.
    EditRootElement = RootElement;
    auto editor = std::make_unique<TVTCustomEditor>();
    editor->Owner = this;
    const TPlanElement *e = NodeElement(node);
    // m_untitledId is set only around InsertElement's EditNode call, so only the row it just added
    // is marked untitled.
    editor->Untitled = e && m_untitledId != 0 && e->Id == m_untitledId;
    return editor;
}

void TfMain::vstKeyPress(QChar &key)
{
    // A character with no Windows-1251 form does not start an edit.
    if (!vst->FocusedNode() || !Cp1251::canEncode(QString(key)))
        return;
    const QByteArray code = Cp1251::encode(QString(key));
    const int c = code.isEmpty() ? 0 : static_cast<unsigned char>(code[0]);
    // Only codes in the ranges and values this condition lists start an edit; any other key is
    // left to the tree.
    if (!((c >= 32 && c <= 126) || c == 184 || c == 185 || c >= 192))
        return;
    PendingEditKey = QString(key);
    // The edit was refused, so the key is dropped and is not carried into a later edit.
    if (!vst->EditNode(vst->FocusedNode(), vst->FocusedColumn()))
        PendingEditKey.clear();
}

// ---------------------------------------------------------------- plan editing

void TfMain::createActions()
{
    auto make = [this](const char *name, const char *caption, const char *hint, const QList<QKeySequence> &keys,
                       int image = -1) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        const QString h = QString::fromUtf8(hint);
        // A hint is split at "|" into a tool tip and a status tip. "A|B" gives tool tip "A" and
        // status tip "B"; without a bar both get the whole hint.
        const int bar = h.indexOf(QLatin1Char('|'));
        a->setToolTip(bar < 0 ? h : h.left(bar));
        a->setStatusTip(bar < 0 ? h : h.mid(bar + 1));
        a->setShortcuts(keys);
        // Shortcuts work anywhere in this window. addAction makes each action the window's, which
        // suspendActions relies on to find them.
        a->setShortcutContext(Qt::WindowShortcut);
        if (image >= 0)
            a->setIcon(dmRes::Image(image));
        addAction(a);
        return a;
    };
    using namespace dmRes;
    actNew = make("actNew", "Добавить", "Добавить строку", {}, imgNew);
    actNewAbove = make("actNewAbove", "Добавить сверху", "Добавить строку выше текущей", {QKeySequence(Qt::Key_Insert)});
    actNewBelow = make("actNewBelow", "Добавить снизу", "Добавить строку ниже текущей",
                       {QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    actNewInto = make("actNewInto", "Добавить в раздел", "Добавить строку в текущую",
                      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actEdit = make("actEdit", "Изменить", "Редактировать текущую строку", {QKeySequence(Qt::Key_F4)}, imgEdit);
    actDelete = make("actDelete", "Удалить", "Удалить текущую строку|Также удалятся все строки, входящие в текущую",
                     {QKeySequence(Qt::Key_F8), QKeySequence(Qt::CTRL | Qt::Key_Delete)}, imgDelete);
    actMoveUp = make("actMoveUp", "Вверх", "Переместить текущую строку на одну позицию выше",
                     {QKeySequence(Qt::CTRL | Qt::Key_Up)}, imgUp);
    actMoveDown = make("actMoveDown", "Вниз", "Переместить текущую строку на одну позицию ниже",
                       {QKeySequence(Qt::CTRL | Qt::Key_Down)}, imgDown);
    actClone = make("actClone", "Дублировать",
                    "Сделать копию выделенной строки|При выборе для дублирования рабочей программы также "
                    "скопируются все документы",
                    {}, imgClone);
    actDocs = make("actDocs", "Генератор документов", "", {QKeySequence(Qt::Key_F9)}, imgDocs);
    actUserParams = make("actUserParams", "Карточка РП", "", {QKeySequence(Qt::Key_F6)}, imgCard);
    actDirectory = make("actDirectory", "Справочник", "Открыть справочник",
                        {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_F5)}, imgDirectory);
    actCopyVSTToClipbrd = make("actCopyVSTToClipbrd", "Скопировать в справочник",
                               "Скопировать интерактивную таблицу в \r\nбуфер обмена для импорта в справочник", {},
                               imgExport);
    actUserGuide = make("actUserGuide", "Справка", "Показать справку по текущему рабочему окну",
                        {QKeySequence(Qt::Key_F1)}, imgHelp);
    actContent = make("actContent", "Содержание", "", {});
    actMovie1 = make("actMovie1", "Видеопример 1", "", {}, imgMovie);
    actMovie2 = make("actMovie2", "Видеопример 2", "", {}, imgMovie);
    actMovie3 = make("actMovie3", "Запись вебинара", "", {}, imgMovie);
    actLicense = make("actLicense", "Лицензионное соглашение", "", {}, imgLicense);
    actAbout = make("actAbout", "О программе", "", {}, imgHelp);
    actHideDebug = make("actHideDebug", "Отладка", "", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F9)});
    // The video actions carry their help topic numbers, which HideMissingVideos also uses as keys.
    // The debug action's data holds its toggle state, starting at 0.
    actMovie1->setData(7);
    actMovie2->setData(8);
    actMovie3->setData(9);
    actHideDebug->setData(0);

    // The plain Add command and Add-into-section both add as last child; Tag 0 selects that in
    // actNewExecute.
    connect(actNew, &QAction::triggered, this, [this] { actNewExecute(0); });
    connect(actNewAbove, &QAction::triggered, this, [this] { actNewExecute(-1); });
    connect(actNewBelow, &QAction::triggered, this, [this] { actNewExecute(1); });
    connect(actNewInto, &QAction::triggered, this, [this] { actNewExecute(0); });
    connect(actEdit, &QAction::triggered, this, &TfMain::actEditExecute);
    connect(actDelete, &QAction::triggered, this, &TfMain::actDeleteExecute);
    connect(actMoveUp, &QAction::triggered, this, [this] { DoMoveElementExecute(-1); });
    connect(actMoveDown, &QAction::triggered, this, [this] { DoMoveElementExecute(1); });
    connect(actClone, &QAction::triggered, this, &TfMain::actCloneExecute);
    connect(actDocs, &QAction::triggered, this, &TfMain::actDocsExecute);
    connect(actUserParams, &QAction::triggered, this, &TfMain::actUserParamsExecute);
    connect(actDirectory, &QAction::triggered, this, &TfMain::actDirectoryExecute);
    connect(actCopyVSTToClipbrd, &QAction::triggered, this, &TfMain::actCopyVSTToClipbrdExecute);
    connect(actUserGuide, &QAction::triggered, this, &TfMain::actUserGuideExecute);
    connect(actContent, &QAction::triggered, this, &TfMain::actContentExecute);
    for (QAction *movie : {actMovie1, actMovie2, actMovie3})
        connect(movie, &QAction::triggered, this, [this, movie] { actMovieExecute(movie->data().toInt()); });
    connect(actLicense, &QAction::triggered, this, &TfMain::actLicenseExecute);
    connect(actAbout, &QAction::triggered, this, &TfMain::actAboutExecute);
    connect(actHideDebug, &QAction::triggered, this, &TfMain::actHideDebugExecute);
    // Until the reference book has a window, its command has nothing to open.
    actDirectory->setEnabled(DirectoryAvailable());

    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    pm->addAction(actNewAbove);
    pm->addAction(actNewBelow);
    pm->addAction(actNewInto);
    pm->addAction(actClone);
    pm->addSeparator();
    pm->addAction(actMoveUp);
    pm->addAction(actMoveDown);
    pm->addSeparator();
    pm->addAction(actEdit);
    pm->addAction(actDelete);
    connect(vst, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Enabling is brought up to date before the menu shows, so it does not lag behind the 100
        // ms timer.
        ActionListUpdate();
        pm->popup(vst->viewport()->mapToGlobal(pos));
    });

    // The enabling rules follow the focused row and a running edit, as an idle update would.
    auto *update = new QTimer(this);
    // Polled every 100 ms: the focused row and a running edit change without a signal this window
    // listens to.
    update->setInterval(100);
    connect(update, &QTimer::timeout, this, &TfMain::ActionListUpdate);
    update->start();
}

void TfMain::createToolBar()
{
    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(32, 32));
    tb->setMinimumHeight(55);
    tb->setContextMenuPolicy(Qt::PreventContextMenu);

    auto dropDown = [this](QToolButton *&button, QMenu *&menu, const QString &name, QAction *main) {
        // A button with a default action and a menu: its main part runs the action and its arrow
        // opens the menu.
        menu = new QMenu(this);
        button = new QToolButton(tb);
        button->setObjectName(name);
        if (main)
            button->setDefaultAction(main);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        tb->addWidget(button);
    };
    dropDown(btnNew, mnuNew, QStringLiteral("btnNew"), actNew);
    mnuNew->addAction(actNewAbove);
    mnuNew->addAction(actNewBelow);
    mnuNew->addAction(actNewInto);
    mnuNew->addSeparator();
    mnuNew->addAction(actClone);
    tb->addAction(actEdit);
    tb->addAction(actDelete);
    tb->addSeparator();
    tb->addAction(actMoveUp);
    tb->addAction(actMoveDown);
    tb->addSeparator();
    tb->addAction(actUserParams);
    tb->addAction(actDocs);
    if (QWidget *docs = tb->widgetForAction(actDocs)) {
        QFont bold = docs->font();
        bold.setBold(true);
        docs->setFont(bold);
        auto *glow = new QGraphicsDropShadowEffect(docs);
        glow->setColor(QColor(0, 0, 128, 170));
        glow->setOffset(0, 0);
        glow->setBlurRadius(6);
        docs->setGraphicsEffect(glow);
        // A disabled button shows plain grey, like the others.
        glow->setEnabled(actDocs->isEnabled());
        connect(actDocs, &QAction::enabledChanged, glow, &QGraphicsEffect::setEnabled);
    }
    // Without the reference book the button only opens its menu, so the copy stays at hand.
    dropDown(btnDirectory, mnuDirectory, QStringLiteral("btnDirectory"), DirectoryAvailable() ? actDirectory : nullptr);
    mnuDirectory->addAction(actCopyVSTToClipbrd);
    if (!DirectoryAvailable()) {
        btnDirectory->setText(actDirectory->text());
        btnDirectory->setIcon(actDirectory->icon());
        btnDirectory->setToolTip(actCopyVSTToClipbrd->toolTip());
        btnDirectory->setPopupMode(QToolButton::InstantPopup);
    }

    auto *spacer = new QWidget(tb);
    // The spacer takes the spare width and pushes the shop link and the help button to the right
    // end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(spacer);

    btnSite = new QToolButton(tb);
    btnSite->setObjectName(QStringLiteral("btnSite"));
    btnSite->setText(QStringLiteral("Магазин издательства"));
    btnSite->setToolTip(QStringLiteral("Перейти в интернет-магазин издательства"));
    btnSite->setCursor(Qt::PointingHandCursor);
    btnSite->setAutoRaise(true);
    btnSite->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The shop button is drawn as a blue underlined link without a frame.
    btnSite->setStyleSheet(QStringLiteral("QToolButton { color: blue; border: none; }"));
    QFont link(QStringLiteral("Arial"));
    link.setUnderline(true);
    link.setPixelSize(TfZvForm::DefaultFont().pixelSize() * 6 / 5);
    btnSite->setFont(link);
    connect(btnSite, &QToolButton::clicked, this, &TfMain::btnSiteClick);
    tb->addWidget(btnSite);

    mnuHelp = new QMenu(QStringLiteral("Помощь"), this);
    mnuHelp->addAction(actUserGuide);
    mnuHelp->addAction(actContent);
    mnuMovie = mnuHelp->addMenu(dmRes::Image(dmRes::imgMovie), QStringLiteral("Видеопримеры"));
    mnuMovie->addAction(actMovie1);
    mnuMovie->addAction(actMovie2);
    mnuMovie->addAction(actMovie3);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actLicense);
    mnuHelp->addAction(actAbout);
    btnHelp = new QToolButton(tb);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(mnuHelp->title());
    btnHelp->setIcon(dmRes::Image(dmRes::imgHelp));
    btnHelp->setMenu(mnuHelp);
    btnHelp->setPopupMode(QToolButton::InstantPopup);
    tb->addWidget(btnHelp);

    for (QAction *a : tb->actions())
        if (QWidget *w = tb->widgetForAction(a); w && w != spacer && w != btnSite)
            w->setProperty("FontSizePercent", 100);
    // Captions are shown when there are no settings.
    ShowButtonCaptions(!ProgramSettings || ProgramSettings->GetBool(QStringLiteral("ShowButtonCaptions")));
}

void TfMain::ShowButtonCaptions(bool show)
{
    m_showCaptions = show;
    applyButtonStyle(show);
    FitToolBar();
}

void TfMain::applyButtonStyle(bool captions)
{
    const auto style = captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    // Nothing to do when the style is already set, which keeps FitToolBar's repeated calls cheap.
    if (tb->toolButtonStyle() == style)
        return;
    tb->setToolButtonStyle(style);
    // These buttons were added as widgets, so they take the style here and not from the bar.
    for (QToolButton *b : {btnNew, btnDirectory, btnHelp})
        b->setToolButtonStyle(style);
}

bool TfMain::canEditRow() const
{
    // Row commands need a focused row and no running edit.
    return !vst->IsEditing() && FocusedElement();
}

void TfMain::ActionListUpdate()
{
    // While a modal document window runs, the saved states must not be overwritten.
    if (!m_suspended.empty())
        return;
    const bool editing = vst->IsEditing();
    const bool row = canEditRow();
    for (QAction *a : {actEdit, actDelete, actClone, actMoveUp, actMoveDown})
        a->setEnabled(row);
    for (QAction *a : {actNew, actNewAbove, actNewBelow, actNewInto})
        a->setEnabled(!editing);
    actDocs->setEnabled(!editing && CurrentProgramme());
    // The copy command needs at least one row to export.
    actCopyVSTToClipbrd->setEnabled(vst->TotalCount() > 0);
}

void TfMain::suspendActions()
{
    // The states are snapshotted per action, so resumeActions can put back exactly what was
    // enabled.
    m_suspended.clear();
    for (QAction *a : actions()) {
        m_suspended.emplace_back(a, a->isEnabled());
        a->setEnabled(false);
    }
}

void TfMain::resumeActions()
{
    for (const auto &[action, enabled] : m_suspended)
        action->setEnabled(enabled);
    m_suspended.clear();
    // The states may be stale after the document window, so the rules are applied again.
    ActionListUpdate();
}

void TfMain::actDocsExecute()
{
    TPlanElement *programme = CurrentProgramme();
    if (!programme)
        return;
    // The document window reads Level, Parent and Index, which are kept up to date only here and
    // in DirectoryExchangeText.
    UpdateElementLinks();
    CloseDirectoryWindow();
    ZvFormInfo()->Show(QStringLiteral("Открытие рабочей программы"), QStringLiteral("Пожалуйста, подождите..."), true);
    std::unique_ptr<TfUMK> documents;
    // Runs both on normal return and after an exception. The document window is freed before the
    // actions come back, and the window reappears unless it was closed meanwhile.
    auto restore = qScopeGuard([this, &documents] {
        ZvFormInfo()->Hide();
        documents.reset();
        resumeActions();
        ToggleAppToolWindow();
        if (!m_closed)
            show();
    });
    try {
        documents = std::make_unique<TfUMK>();
        documents->SetPlanElement(programme);
        documents->SetPlanNode(FocusedElement());
        // The wait notice goes before this window hides, so it is not left on the screen.
        ZvFormInfo()->Hide();
        hide();
        SetAppToolWindow();
        // Shortcuts and timer updates stay off while the modal document window runs.
        suspendActions();
        documents->ShowModal();
    } catch (const std::exception &e) {
        ZvFormInfo()->Hide();
        if (ZvLogger)
            ZvLogger->Write(QString::fromUtf8(e.what()), 7, lmTextFile);
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// ---------------------------------------------------------------- the other commands

bool TfMain::DirectoryAvailable()
{
    // Returns true, so the directory command is enabled and the button has its default action.
    return true;
}

void TfMain::CloseDirectoryWindow()
{
    // The reference-book window is hidden before commands that open other windows.
    CloseDirectoryForm();
}

void TfMain::actUserParamsExecute()
{
    CloseDirectoryWindow();
    ShowUserParams();
}

void TfMain::actDirectoryExecute()
{
    ShowDirectoryForm(nullptr, false, true, nullptr);
}

QString TfMain::DirectoryExchangeText()
{
    // The root is written as the top folder under this title at Level 0, and the rows beneath it
    // at their Levels.
    RootElement->Title = ExportRootTitle;
    UpdateElementLinks();
    RootElement->Level = 0;
    QString text = DirectoryExchangeHeader + QStringLiteral("\r\n");
    struct Writer {
        QString &out;
        void write(const TPlanElement *e)
        {
            TDirectory d;
            d.Title = e->Title;
            d.OrderPosition = e->OrderPosition;
            d.Description = e->Description;
            // Topics become entries; programmes and sections become folders.
            d.IsFolder = e->Kind != pekTopic;
            d.Flags = 0;
            out += d.ExportLine(e->Level);
            out += QStringLiteral("\r\n");
            for (int i = 0; i < e->Children.Count(); ++i)
                write(e->Children.GetItem(i));
        }
    };
    Writer{text}.write(RootElement);
    return text;
}

void TfMain::actCopyVSTToClipbrdExecute()
{
    // Rows are read without descriptions, so they are read here before the export.
    if (!ReadPlanElementDescriptions(RootElement)) {
        storeFailed(QStringLiteral("чтение описаний строк для справочника"));
        return;
    }
    QGuiApplication::clipboard()->setText(DirectoryExchangeText());
    // Yes opens the reference book through its action.
    if (MessageDlg(QStringLiteral("Интерактивная таблица экспортирована в буфер обмена.\r\n"
                                  "Теперь Вы можете ее импортировать в справочник \"ТАВРЕЛ-ПРО\".\r\n"
                                  "Открыть справочник? "),
                   mtInformation, mbYes | mbNo) == mrYes)
        actDirectory->trigger();
}

void TfMain::actUserGuideExecute()
{
    ShowHelpTopic(1, true);
}

void TfMain::actContentExecute()
{
    ShowHelpByName(QStringLiteral("Contents"), true);
}

void TfMain::actMovieExecute(int Tag)
{
    ShowHelpTopic(Tag, true);
}

void TfMain::actLicenseExecute()
{
    ShowHelpTopic(2, true);
}

void TfMain::actAboutExecute()
{
    ShowAbout();
}

void TfMain::actHideDebugExecute()
{
    // The data toggles between 0 and 1. With 1, the expand, ID and number columns are hidden and
    // the focus goes to the title. With 0, all three are shown, including ID and number, which the
    // design keeps hidden.
    const int tag = actHideDebug->data().toInt() == 0 ? 1 : 0;
    actHideDebug->setData(tag);
    for (int column : {colExpand, colId, colNumber})
        vst->SetColumnVisible(column, tag == 0);
    if (tag == 1)
        vst->SetFocusedColumn(colTitle);
}

void TfMain::btnSiteClick()
{
    OpenProductSite(QStringLiteral("PublisherUrl"));
}

void TfMain::HideMissingVideos()
{
    bool any = false;
    for (QAction *movie : {actMovie1, actMovie2, actMovie3}) {
        const QString file = ReadIniString(HelpIniFileName, QStringLiteral("HelpContent"),
                                           QString::number(movie->data().toInt()), QString());
        // A video counts only when the help ini names a file for its tag and that file exists
        // beside the program.
        const bool exists = !file.isEmpty() && QFileInfo(ExePath + file).isFile();
        any = any || exists;
        if (!exists)
            EnableAction(movie, false, true);
    }
    // The submenu is hidden when none of the videos exists.
    mnuMovie->menuAction()->setVisible(any);
}

std::optional<QRect> TfMain::WindowBounds(const QSize &screen, const QRect &workArea)
{
    // A screen 800 pixels wide or less gets no bounds, which means maximise. So does any screen up
    // to 1280 wide, since the width would fill it.
    if (screen.width() <= 800)
        return std::nullopt;
    const int width = std::min(screen.width(), 1280);
    if (width >= screen.width())
        return std::nullopt;
    // For example, a 1920x1080 screen with a 1920x1040 work area gives width 1280 and height 800,
    // at (320, 120) within the work area.
    const int height = screen.height() <= 540 ? 540 : std::min(workArea.height(), 800);
    return QRect((workArea.width() - width) / 2, (workArea.height() - height) / 2, width, height);
}

void TfMain::PlaceWindow()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const std::optional<QRect> bounds = WindowBounds(s->geometry().size(), s->availableGeometry());
    if (!bounds) {
        // No bounds: the window is maximised.
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Bounds were found, so any earlier maximising is undone before resizing.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(bounds->size().shrunkBy(FrameEstimate())); // the bounds hold the frame too
    move(s->availableGeometry().topLeft() + bounds->topLeft()); // the bounds lie in the work area
}

void TfMain::LoadFontSize()
{
    // UniqueConnection lets the constructor and tmrStart both call this without connecting twice.
    connect(eFontSize, &QSpinBox::valueChanged, this, &TfMain::eFontSizeChange, Qt::UniqueConnection);
    // Size 8, the box's design value, fires nothing: the design look stays. A
    // stored size outside the range is shown held within it and stays stored as it is.
    QSignalBlocker block(eFontSize);
    const int size = FontSize();
    if (size != eFontSize->value()) {
        // The signal is blocked, so eFontSizeChange does not run and the size is applied here
        // directly.
        eFontSize->setValue(size);
        ApplyFontSize(size);
    }
}

void TfMain::tmrStartTimer()
{
    tmrStart->stop();
    // A window manager places a window only once it has mapped it: wait for that, up to two seconds.
    if (isVisible() && windowHandle() && !windowHandle()->isExposed() && ++m_startWaits < 40) {
        tmrStart->start();
        return;
    }
    if (m_restToRead) {
        // The first screen is on the screen; the rest of the plan comes before any command.
        repaint();
        LoadPlanTree();
    }
    if (ProgramSettings) {
        const QString docsCaption = ProgramSettings->GetValue(QStringLiteral("actDocsCaption"));
        // An empty caption in the settings hides the documents command.
        actDocs->setVisible(!docsCaption.isEmpty());
        actDocs->setText(docsCaption);
        actDocs->setToolTip(ProgramSettings->GetValue(QStringLiteral("actDocsHint")));
        actUserParams->setText(ProgramSettings->GetValue(QStringLiteral("actUserParamsCaption")));
        actUserParams->setToolTip(ProgramSettings->GetValue(QStringLiteral("actUserParamsHint")));
    }
    // The window is placed once the window manager has mapped it, and the font is applied after
    // placing.
    PlaceWindow();
    LoadFontSize();
    FitToolBar(); // for a size applied while the window was hidden
    QCoreApplication::processEvents();
    // The user guide opens on the first start only; the flag is cleared after it.
    if (ProgramSettings && ProgramSettings->GetBool(QStringLiteral("IsFirstStart")))
        actUserGuideExecute();
    if (ProgramSettings)
        ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 0);
    vst->setFocus();
    // The first row is selected once the full tree is in.
    if (VirtualNode *first = vst->GetFirst())
        VTVSelectNode(vst, first);
}

void TfMain::storeFailed(const QString &what)
{
    // The failure is logged first, then the user is told.
    logStoreFailure(what);
    MessageDlg(DBFailureText(kStoreFailedText), mtError, mbOK);
    // Show what the database holds, keeping the focus on the same row where it still exists.
    TPlanElement *focused = FocusedElement();
    const int id = focused ? focused->Id : 0;
    const int column = vst->FocusedColumn();
    // Reloaded without the missing-rows warning. The old focus is found again by Id; if the row is
    // gone, the focus stays where the reload put it.
    LoadPlanTree(false);
    for (VirtualNode *n = vst->GetFirst(); n && id; n = vst->GetNext(n))
        if (TPlanElement *e = NodeElement(n); e && e->Id == id) {
            vst->SetFocusedColumn(column);
            VTVSelectNode(vst, n);
            break;
        }
}

void TfMain::actNewExecute(int Tag)
{
    // Tag -1 inserts above the focused row, 0 adds it as last child and 1 inserts below.
    switch (Tag) {
    case -1:
        InsertElement(amInsertBefore);
        break;
    case 0:
        InsertElement(amAddChildLast);
        break;
    case 1:
        InsertElement(amInsertAfter);
        break;
    default:
        break;
    }
}

void TfMain::InsertElement(int Mode)
{
    // A running edit blocks inserts.
    if (vst->IsEditing())
        return;
    VirtualNode *focusedNode = vst->FocusedNode();
    TPlanElement *focused = NodeElement(focusedNode);
    auto E = std::make_unique<TPlanElement>();
    int index = 0;
    // With no focused row, a new programme is added at the top level.
    if (!focused) {
        focusedNode = nullptr;
        E->Kind = pekProgramme;
        Mode = amAddChildLast;
    } else if (Mode == amInsertBefore || Mode == amInsertAfter) {
        // A sibling takes the focused row's kind. For example, inserting below the third topic of
        // a section puts a topic at index 3.
        E->Kind = focused->Kind;
        index = ParentElement()->Children.IndexOf(focused) + (Mode == amInsertAfter ? 1 : 0);
    } else if (Mode == amAddChildLast) {
        if (focused->Kind == pekProgramme) {
            E->Kind = pekSection;
        } else if (focused->Kind == pekSection) {
            E->Kind = pekTopic;
        } else if (focused->Kind == pekTopic) {
            E->Kind = pekTopic;
            Mode = amInsertAfter;
            index = ParentElement()->Children.IndexOf(focused) + 1;
        } else {
            return;
        }
    } else {
        return;
    }
    // The id is taken before anything visible changes, so a failure here leaves the tree
    // untouched.
    E->Id = MainPlanStore::NewId();
    if (E->Id < 1) {
        logStoreFailure(QStringLiteral("новый номер строки не получен"));
        MessageDlg(kStoreFailedText, mtError, mbOK);
        return;
    }
    TPlanElement *element = E.get();
    VirtualNode *node = VTVInsertObjectNode(vst, element, focusedNode, static_cast<VirtualAttachMode>(Mode));
    // The parent is opened so the new child shows.
    if (Mode == amAddChildLast && focusedNode)
        vst->SetExpanded(focusedNode, true);
    VTVSelectNode(vst, node);
    // The new node holds the focus now, so ParentElement gives the new row's parent.
    TPlanElement *parent = ParentElement();
    if (Mode == amAddChildLast)
        index = parent->Children.Count();
    parent->Children.Insert(index, E.release());
    // Siblings get new positions, which UpdateOrders writes in the same transaction.
    RenumberChildren(parent);
    const QString what = QStringLiteral("добавление строки %1").arg(element->Id);
    if (!inOneTransaction(what, [&](FbTransaction *tr) {
            return MainPlanStore::SaveElement(element, parent->Id, tr) && MainPlanStore::UpdateOrders(parent, tr);
        })) {
        // The row and its siblings' places are as stored; the focus goes back to where it was.
        VTVSelectNode(vst, focusedNode);
        storeFailed(what);
        return;
    }
    vst->SetFocusedColumn(colTitle);
    // Marks the row for vstCreateEditor, so a title that cannot be stored removes the row.
    m_untitledId = element->Id;
    vst->EditNode(node, colTitle);
    m_untitledId = 0;
}

void TfMain::removeRefusedRow(VirtualNode *node)
{
    TPlanElement *e = NodeElement(node);
    const QString text = DBFailureText(kStoreFailedText);
    const QString what = QStringLiteral("название новой строки %1").arg(e->Id);
    logStoreFailure(what);
    VirtualNode *parentNode = vst->NodeParent(node);
    TPlanElement *parent = parentNode ? NodeElement(parentNode) : RootElement;
    // The neighbour is chosen before the node goes, to take the focus afterwards.
    VirtualNode *neighbour = VTVNeighbourNode(vst, node);
    const int index = parent->Children.IndexOf(e);
    std::unique_ptr<TPlanElement> removed(static_cast<TPlanElement *>(parent->Children.Extract(index)));
    RenumberChildren(parent);
    // The row is taken out of the database together with the new order of its siblings, in one
    // transaction.
    const bool gone = inOneTransaction(what, [&](FbTransaction *tr) {
        return MainPlanStore::DeleteElement(removed.get(), tr) && MainPlanStore::UpdateOrders(parent, tr);
    });
    MessageDlg(text, mtError, mbOK);
    // If the removal fails too, the element goes back into the list and the tree is read again
    // from the database.
    if (!gone) { // the tree as stored
        parent->Children.Insert(index, removed.release());
        LoadPlanTree(false);
        return;
    }
    // The node points to the element, so the node goes first.
    vst->DeleteNode(node);
    removed.reset();
    vst->SetFocusedColumn(colTitle);
    if (neighbour)
        VTVSelectNode(vst, neighbour);
}

void TfMain::actEditExecute()
{
    TPlanElement *e = FocusedElement();
    if (!e || vst->IsEditing())
        return;
    // Descriptions are read here because the tree was read without them; the dialog shows and
    // edits them.
    if (!ReadPlanElementDescriptions(e, false)) {
        storeFailed(QStringLiteral("чтение описания строки %1").arg(e->Id));
        return;
    }
    // The dialog changes the element in memory only; nothing is written when it is cancelled.
    if (!TfPlanParams::Execute(e))
        return;
    if (!MainPlanStore::SaveElement(e, ParentElement()->Id)) {
        storeFailed(QStringLiteral("изменение строки %1").arg(e->Id));
        return;
    }
    // A changed title may wrap to a different height.
    vst->RemeasureNode(vst->FocusedNode());
    vst->viewport()->update();
}

namespace {
QString promptTitle(const TPlanElement *e)
{
    return TruncateWithSuffix(e->Title, 97, QStringLiteral("..."));
}

bool confirm(const QString &text)
{
    return MessageDlg(text, mtConfirmation, mbYes | mbNo) == mrYes;
}
} // namespace

void TfMain::actDeleteExecute()
{
    TPlanElement *e = FocusedElement();
    if (!e || vst->IsEditing())
        return;
    if (!confirm(QStringLiteral("Удалить \"%1\"?").arg(promptTitle(e))))
        return;
    VirtualNode *node = vst->FocusedNode();
    VirtualNode *neighbour = VTVNeighbourNode(vst, node);
    TPlanElement *parent = ParentElement();
    const int id = e->Id;
    // The row goes with its siblings renumbered, in one transaction.
    std::unique_ptr<TPlanElement> removed(static_cast<TPlanElement *>(parent->Children.Extract(parent->Children.IndexOf(e))));
    RenumberChildren(parent);
    const QString what = QStringLiteral("удаление строки %1").arg(id);
    if (!inOneTransaction(what, [&](FbTransaction *tr) {
            // The row and the new sibling order are written together; either both are stored or
            // neither.
            return MainPlanStore::DeleteElement(removed.get(), tr) && MainPlanStore::UpdateOrders(parent, tr);
        })) {
        storeFailed(what); // the tree as stored, the row still in it
        return;
    }
    vst->DeleteNode(node);
    removed.reset();
    // A new title can be typed at once on the neighbour that takes the focus.
    vst->SetFocusedColumn(colTitle); // where the next row takes the focus, typing names it
    if (neighbour) {
        VTVSelectNode(vst, neighbour);
    } else {
        vst->ClearSelection();
        // No neighbour is left: nothing is focused, and row commands become disabled.
        vst->SetFocusedNode(nullptr);
    }
}

void TfMain::actCloneExecute()
{
    TPlanElement *e = FocusedElement();
    if (!e || vst->IsEditing())
        return;
    QString prompt = QStringLiteral("Сделать копию \"%1\"?").arg(promptTitle(e));
    if (e->Kind == pekProgramme)
        prompt += QStringLiteral("\r\nТакже будет сделана копия всех документов.");
    if (!confirm(prompt))
        return;
    auto copy = std::make_unique<TPlanElement>();
    // The copy is made in the database, documents included for a programme, and its new Id is put
    // into copy.
    if (!MainPlanStore::CloneElement(e, copy.get())) {
        storeFailed(QStringLiteral("копирование строки %1").arg(e->Id));
        return;
    }
    TPlanElement *parent = ParentElement();
    const int newId = copy->Id;
    // Read before anything is taken off the screen: nothing read leaves the rows as they are.
    TPlanElementList fresh;
    // The parent's children are read again so the copy appears in the stored order.
    const bool ok = MainPlanStore::ReadChildren(&fresh, parent->Id);
    if (!ok && fresh.Count() == 0) {
        storeFailed(QStringLiteral("чтение копии строки %1").arg(newId));
        return;
    }
    VirtualNode *parentNode = vst->NodeParent(vst->FocusedNode());
    parent->Children.Add(copy.release());
    // A top-level row's parent is the root, so the whole tree is rebuilt; otherwise only the
    // parent's children are.
    if (!parentNode)
        vst->Clear();
    else
        vst->DeleteChildren(parentNode);
    parent->Children.Clear();
    while (fresh.Count() > 0)
        parent->Children.Add(fresh.Extract(0));
    AddElementNodes(parent, parentNode);
    vst->SetFocusedColumn(colTitle);
    // The focus goes to the copy by its Id among the rows just read.
    VTVSelectObject(vst, FindElementById(&parent->Children, newId));
    // A partial read shows what came and then reports the failure, which reloads the whole tree.
    if (!ok)
        storeFailed(QStringLiteral("чтение копии строки %1").arg(newId));
}

void TfMain::DoMoveElementExecute(int Tag)
{
    TPlanElement *e = FocusedElement();
    if (!e || vst->IsEditing() || (Tag != -1 && Tag != 1))
        return;
    VirtualNode *node = vst->FocusedNode();
    const int level = vst->GetNodeLevel(node);
    TPlanElement *parent = ParentElement();
    const int index = parent->Children.IndexOf(e);
    VirtualNode *target;
    VirtualAttachMode mode;
    const bool up = Tag == -1;
    // A row moves within its siblings while there is one in the move's direction.
    const bool hasSibling = up ? node->Index > 0 : node->Index + 1 < node->Parent->ChildCount();
    if (hasSibling) {
        target = node->Parent->Child(node->Index + Tag);
        mode = up ? amInsertBefore : amInsertAfter;
        // Swaps the element with its neighbour in the list, matching the node moved before or
        // after that neighbour.
        parent->Children.Insert(index + Tag, parent->Children.Extract(index));
    } else {
        // At the edge of its parent, the row moves into the previous or next row at the parent's
        // level. Moving up, it becomes the last child there; moving down, the first. For example,
        // the first topic of a section moves up into the end of the previous section.
        target = up ? vst->GetPreviousLevel(node, level - 1) : vst->GetNextLevel(node, level - 1);
        TPlanElement *targetElement = NodeElement(target);
        // No row to move into: nothing changes.
        if (!targetElement)
            return;
        parent->Children.Extract(index);
        if (up) {
            targetElement->Children.Add(e);
            mode = amAddChildLast;
        } else {
            targetElement->Children.Insert(0, e);
            mode = amAddChildFirst;
        }
    }
    vst->MoveTo(node, target, mode); // opens the node's ancestors
    vst->ScrollIntoView(node);
    // Read again after the move; for a move across, this is the row it moved into.
    parent = ParentElement();
    RenumberChildren(parent);
    const QString what = QStringLiteral("перемещение строки %1").arg(e->Id);
    if (!inOneTransaction(what, [&](FbTransaction *tr) {
            // The new positions and the row's new parent id are written in one transaction.
            return MainPlanStore::UpdateOrders(parent, tr) && MainPlanStore::SaveElement(e, parent->Id, tr);
        }))
        storeFailed(what);
}
