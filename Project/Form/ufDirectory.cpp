/*
 * Shows a hierarchical reference book in one reusable window, one folder at a time. The window's
 * View member reads a folder's entries, and the VirtualTree holds one flat, top-level node per
 * entry. Typing into the list filters it by hiding rows, and the toolbars' actions enter folders,
 * go back up, create, edit, delete, reorder, import and export. Every change of folder goes
 * through Reload, then AfterNavigate and UpdateStatus. Callers go through ShowDirectoryForm, which
 * creates the window on first use and stores a selection callback. HandOver passes copies of the
 * chosen entries to that callback, or to a drop target through DirectorySelectDragged while a drag
 * from the list runs.
 */
#include "ufDirectory.h"

#include "VirtualTree/VirtualTree.h"
#include "uDB.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"
#include "uZvControlFunctions.h"
#include "uZvKestrin.h"
#include "udmRes.h"
#include "ufDirectoryImport.h"
#include "ufDirectoryParams.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The one window, created by ShowDirectoryForm and set back to null by the destructor and by
// FreeDirectoryForm.
TfDirectory *fDirectory = nullptr;

namespace {
// Casts the object attached to a node back to its entry; Reload and actDeleteExecute attach those
// objects from View.Entries.
TDirectory *entryOf(VirtualTree *tree, VirtualNode *node)
{
    return static_cast<TDirectory *>(VTVNodeObject(tree, node));
}
} // namespace

TfDirectory::TfDirectory(QWidget *parent) : TfZvForm(parent)
{
    setWindowTitle(QStringLiteral("Справочник"));
    setMinimumSize(400, 400);
    resize(542, 393);
    // Actions come first, because createWidgets puts them on the bars.
    createActions();
    createWidgets();
    ApplyFontSize();
    SetHintPauses(100, 50, 10000);
    // Both toggles start unchecked when there are no program settings.
    actWordWrap->setChecked(ProgramSettings && ProgramSettings->GetBool(QStringLiteral("DirectoryWordWrap")));
    ApplyWordWrap();
    actShowButtonCaptions->setChecked(ProgramSettings &&
                                      ProgramSettings->GetBool(QStringLiteral("ShowButtonCaptions")));
    ApplyButtonCaptions();
    UpdateStatus();
}

TfDirectory::~TfDirectory()
{
    // The tree is emptied first, so that no node still refers to an entry while the members go.
    vst->Clear();
    // The global is cleared only when it points at this window.
    if (fDirectory == this)
        fDirectory = nullptr;
}

void TfDirectory::createActions()
{
    // Builds one action: an empty hint falls back to the caption, and an image of -1 leaves it
    // without an icon. Adding the action to the form keeps its keys working in the whole window,
    // even for actions that sit on no bar.
    auto make = [this](const QString &caption, const QString &hint, const QList<QKeySequence> &keys, int image,
                       auto handler) {
        auto *a = new QAction(caption, this);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (image >= 0)
            a->setIcon(dmRes::Image(image));
        addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    using K = QKeySequence;
    actSelect = make("Выбрать", "Выбрать выделенные записи", {K(Qt::CTRL | Qt::Key_Return), K(Qt::CTRL | Qt::Key_Enter)},
                     dmRes::imgExport, [this] { actSelectExecute(); });
    actEscapeToParent = make("Выйти", "Выйти из папки", {K(Qt::Key_Backspace), K(Qt::CTRL | Qt::Key_PageUp)},
                             dmRes::imgUp, [this] { GoToParent(); });
    actEnterToChilds = make("Войти", "Войти в папку", {K(Qt::Key_Return), K(Qt::Key_Enter), K(Qt::CTRL | Qt::Key_PageDown)},
                            dmRes::imgDown, [this] { EnterFocusedFolder(); });
    // The tag passed to actEditExecute chooses the case: 2 creates a record, 1 creates a folder
    // and 0 edits the focused entry.
    actNew = make("Создать", "Создать запись в текущей папке", {K(Qt::Key_Insert), K(Qt::CTRL | Qt::Key_N)},
                  dmRes::imgNew, [this] { actEditExecute(2); });
    actNewFolder = make("Создать папку", "", {K(Qt::CTRL | Qt::Key_Insert), K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
                        dmRes::imgDirectory, [this] { actEditExecute(1); });
    actEdit = make("Изменить", "Изменить запись", {K(Qt::Key_F2), K(Qt::Key_F4)}, dmRes::imgEdit,
                   [this] { actEditExecute(0); });
    actDelete = make("Удалить", "Удалить запись из справочника", {K(Qt::Key_F8), K(Qt::Key_Delete)},
                     dmRes::imgDelete, [this] { actDeleteExecute(); });
    actMoveUp = make("Вверх", "Переместить запись вверх", {K(Qt::CTRL | Qt::Key_Up)}, dmRes::imgUp,
                     [this] { DoMoveDirectory(-1); });
    actMoveDown = make("Вниз", "Переместить запись вниз", {K(Qt::CTRL | Qt::Key_Down)}, dmRes::imgDown,
                       [this] { DoMoveDirectory(1); });
    actImport = make("Быстрая вставка", "Быстрая вставка записей в справочник", {}, dmRes::imgNew,
                     [this] { actImportExecute(); });
    actExportClipboard = make("Экспорт в буфер обмена", "Экспорт записей в буфер обмена", {}, dmRes::imgExport,
                              [this] { actExportClipboardExecute(); });
    actImportClipboard = make("Импорт из буфера обмена", "Импорт записей из буфера обмена", {}, -1,
                              [this] { actImportClipboardExecute(); });
    // Showing the statistics enables actCalcStat, which then recomputes them on each change of
    // selection. Hiding them disables it, so actCalcStatExecute returns at once.
    actShowStat = make("Показывать статистику", "", {}, -1, [this] {
        actCalcStat->setEnabled(true);
        m_statItem->setVisible(true);
        actCalcStatExecute();
    });
    actHideStat = make("Скрыть статистику", "", {}, -1, [this] {
        actCalcStat->setEnabled(false);
        m_statItem->setVisible(false);
    });
    // Has no caption and sits on no bar; its enabled state only records whether the statistics are
    // shown.
    actCalcStat = make("", "", {}, -1, [this] { actCalcStatExecute(); });
    actCalcStat->setEnabled(false);
    // The setting is saved before it is applied, so the next opening starts with the same choice.
    actWordWrap = make("Перенос слов", "", {}, -1, [this] {
        if (ProgramSettings)
            ProgramSettings->SetBool(QStringLiteral("DirectoryWordWrap"), actWordWrap->isChecked());
        ApplyWordWrap();
    });
    actWordWrap->setCheckable(true);
    actShowButtonCaptions = make("Подписи к кнопкам", "", {}, -1, [this] {
        if (ProgramSettings)
            ProgramSettings->SetBool(QStringLiteral("ShowButtonCaptions"), actShowButtonCaptions->isChecked());
        ApplyButtonCaptions();
    });
    actShowButtonCaptions->setCheckable(true);
    actUserGuide = make("Справка", "", {K(Qt::Key_F1)}, dmRes::imgHelp, [] { ShowHelpTopic(3, true); });
}

void TfDirectory::createWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(32, 32));
    tb->addAction(actSelect);
    tb->addSeparator();
    tb->addAction(actEscapeToParent);
    tb->addAction(actEnterToChilds);
    tb->addSeparator();
    // The click runs actNew, and the arrow beside it also offers a new folder.
    btnNew = new QToolButton(tb);
    btnNew->setDefaultAction(actNew);
    auto *mnuNew = new QMenu(btnNew);
    mnuNew->addAction(actNew);
    mnuNew->addAction(actNewFolder);
    btnNew->setMenu(mnuNew);
    btnNew->setPopupMode(QToolButton::MenuButtonPopup);
    btnNew->setIconSize(tb->iconSize());
    // A button added as a widget does not follow the tool bar's caption style by itself.
    connect(tb, &QToolBar::toolButtonStyleChanged, btnNew, &QToolButton::setToolButtonStyle);
    tb->addWidget(btnNew);
    tb->addAction(actEdit);
    tb->addAction(actDelete);
    // Pushes the help button to the right edge of the bar.
    auto *spacer = new QWidget(tb);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(spacer);
    tb->addAction(actUserGuide);
    layout->addWidget(tb);

    vst = new VirtualTree(this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->SetColumnCount(1);
    vst->SetAutoSizeColumn(0); // the rows are as wide as the window
    vst->setHeaderHidden(true);
    // No expand buttons and no root decoration: the folder shows as a flat list.
    vst->ButtonWidth = 0;
    vst->setRootIsDecorated(false);
    vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vst->setFrameShape(QFrame::NoFrame);
    vst->SetHotTrack(true);
    VTVInitObjectTree(vst);
    // A node with no entry shows an empty text and hint.
    vst->OnGetText = [this](VirtualNode *node, int) {
        const TDirectory *e = entryOf(vst, node);
        return e ? TDirectoryView::DisplayText(*e) : QString();
    };
    vst->OnGetHint = [this](VirtualNode *node, int) {
        const TDirectory *e = entryOf(vst, node);
        return e ? TDirectoryView::HintText(*e) : QString();
    };
    vst->OnPaintText = [this](VirtualNode *node, int, QFont &f) {
        if (const TDirectory *e = entryOf(vst, node); e && e->IsFolder)
            f.setBold(true);
    };
    vst->OnBeforeCellPaint = [this](QPainter &p, VirtualNode *node, int, const QRect &cell) {
        // Stripes by the absolute position, hidden rows counted.
        if (node->Index % 2 == 1)
            p.fillRect(cell, QColor(255, 251, 240));
        // A line in the button color at the top of each cell separates the rows.
        p.setPen(palette().color(QPalette::Button));
        p.drawLine(cell.topLeft(), cell.topRight());
    };
    // Nodes added later by Reload take the current word-wrap choice when they are initialised.
    vst->OnInitNode = [this](VirtualNode *node) { node->MultiLine = actWordWrap->isChecked(); };
    // Without word wrap every row has the default height. With it, the text is measured in the
    // font it is painted in (bold for folders) and 4 px are added, so a default of 20 and a text
    // of 34 give 38, while a short text still gets 20.
    vst->OnMeasureItem = [this](VirtualNode *node, int proposed) {
        const TDirectory *e = entryOf(vst, node);
        if (!actWordWrap->isChecked() || !e)
            return vst->DefaultNodeHeight();
        QFont f = vst->font();
        f.setBold(e->IsFolder);
        return std::max(vst->DefaultNodeHeight(), vst->ComputeNodeHeight(f, 0, TDirectoryView::DisplayText(*e)) + 4);
    };
    vst->OnKeyDown = [this](QKeyEvent *event) {
        // Ignoring the keypad modifier lets keypad keys count as plain ones; any other modifier
        // leaves the key to the tree.
        const auto mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (event->key() == Qt::Key_Backspace) {
            // Character 8 asks the filter to drop its last letter. The key is consumed even when
            // the filter is already empty.
            if (View.FilterKey(QChar(8)))
                ApplyFilter();
            UpdateStatus();
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            // Escape closes the window when no filter is shown, and otherwise only clears the
            // filter.
            if (lblFilter->text().isEmpty()) {
                close();
            } else {
                View.Filter.clear();
                ApplyFilter();
                UpdateStatus();
            }
            return true;
        }
        return false;
    };
    vst->OnKeyPress = [this](QChar &c) {
        // A typed character goes to the filter, and the rows are filtered again only when
        // FilterKey reports a change.
        if (View.FilterKey(c)) {
            ApplyFilter();
            UpdateStatus();
        }
    };
    // The viewport is watched for double clicks and for the start of a drag, which eventFilter
    // handles.
    vst->viewport()->installEventFilter(this);
    connect(vst->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ActionListUpdate();
        // Does nothing while the statistics are hidden.
        actCalcStatExecute();
    });
    connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ActionListUpdate(); });
    layout->addWidget(vst, 1);

    lblDirChain = new QLabel(this);
    lblDirChain->setObjectName(QStringLiteral("lblDirChain"));
    lblDirChain->setStyleSheet(QStringLiteral("color: green; padding: 2px;"));
    layout->addWidget(lblDirChain);

    // The status row: the bar, then the filter beside it. The bar gives up its last
    // buttons to its overflow menu before the filter would go there.
    auto *status = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(0);
    sb1 = new QToolBar(status);
    sb1->setObjectName(QStringLiteral("sb1"));
    sb1->setIconSize(QSize(24, 24));
    // A placeholder until the first count; the item stays hidden until statistics are turned on.
    lblStat = new QLabel(QStringLiteral("Слов:\nСим-ов:"), sb1);
    lblCount = new QLabel(sb1);
    lblCount->setToolTip(QStringLiteral("Количество записей в текущей папке"));
    m_statItem = sb1->addWidget(lblStat);
    m_statItem->setVisible(false);
    sb1->addWidget(lblCount);
    sb1->addSeparator();
    sb1->addAction(actMoveUp);
    sb1->addAction(actMoveDown);
    sb1->addSeparator();
    btnExportImport = new QToolButton(sb1);
    btnExportImport->setText(QStringLiteral("Экспорт/импорт записей"));
    btnExportImport->setIcon(dmRes::Image(dmRes::imgExport));
    auto *mnu = new QMenu(btnExportImport);
    mnu->addAction(actImport);
    mnu->addSeparator();
    for (QAction *a : {actExportClipboard, actImportClipboard, actShowStat, actHideStat})
        mnu->addAction(a);
    btnExportImport->setMenu(mnu);
    // A click opens the menu at once, because the button has no action of its own.
    btnExportImport->setPopupMode(QToolButton::InstantPopup);
    sb1->addWidget(btnExportImport);
    sb1->addSeparator();
    sb1->addAction(actWordWrap);
    sb1->addAction(actShowButtonCaptions);
    sb1->addSeparator();
    lblFilter = new QLabel(status);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    lblFilter->setStyleSheet(QStringLiteral("color: red;"));
    lblFilter->setToolTip(QStringLiteral(
        "С помощью фильтра можно отобразить в списке только необходимые записи.\r\nПринцип работы: если часть "
        "введенного текста есть в название записи, то запись остается видимой, остальные скрываются.\r\nФильтр "
        "отменяется по нажатию клавиши ESCAPE.\r\nПри нажатий на клавишу BACKSPACE стирается последняя введенная в "
        "фильтр буква.\r\n"));
    // Only the upper bar follows the caption setting in ApplyButtonCaptions; this bar always shows
    // icons only.
    sb1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    statusLayout->addWidget(sb1);
    // The filter label takes the width left over, so the bar keeps its preferred width.
    statusLayout->addWidget(lblFilter, 1);
    layout->addWidget(status);
}

// ---------------------------------------------------------------- showing

void TfDirectory::PrepareShow(const TDirectory *Folder, TDirectorySelectEvent OnSelect)
{
    // The Select button appears only when a caller has given a receiver.
    FOnSelect = std::move(OnSelect);
    actSelect->setVisible(bool(FOnSelect));
    // With no folder asked for and one already opened before, nothing is read again.
    if (!Folder && View.CurrentFolder.Id > 0) {
        ActionListUpdate();
        return; // the folder, filter and selection of the last use stay
    }
    // A SelectId of -1 skips AfterNavigate, so the first row is selected here instead.
    Reload(Folder ? Folder->Id : View.CurrentFolder.Id, -1);
    if (VirtualNode *first = vst->GetFirst())
        VTVSelectNode(vst, first);
    actCalcStatExecute();
    UpdateStatus();
}

void TfDirectory::FormShow()
{
    TfZvForm::FormShow();
    // The row height follows the font size with integer division: size 8 gives 20 and size 12
    // gives 30.
    const int size = ProgramFontSize();
    // The window lives on between openings: its font follows the setting as it is now,
    // like the row height below.
    ApplyFontSize();
    vst->SetDefaultNodeHeight(size * 20 / 8);
    ResetNodeHeights();
    SpTBXSetFormFontSize(this, size);
    // Wide enough for every button of its bars at large fonts; the right edge stays.
    const int need = std::max(tb->sizeHint().width(), sb1->parentWidget()->sizeHint().width());
    if (width() < need) {
        // Growing to the left keeps the right edge: at x 100, width 542 and need 600, the right
        // edge is 642 and the window moves to x 42.
        const int right = x() + width();
        resize(need, height());
        move(right - need, y());
    }
}

void TfDirectory::ApplyFontSize()
{
    QFont f = font();
    // The program's point size is turned into pixels, so the font does not depend on the screen's
    // DPI.
    f.setPixelSize(PointsToPixels(ProgramFontSize()));
    setFont(f);
}

void TfDirectory::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: its folder, filter and selection stay.
    if (IsModal()) {
        // A modal window is closed by the base form, which ends its modal loop.
        TfZvForm::closeEvent(event);
        return;
    }
    event->accept();
    hide();
}

// ---------------------------------------------------------------- the list

void TfDirectory::Reload(int FolderId, int SelectId)
{
    // The nodes go before View reads the folder, because they refer to the entries it replaces.
    vst->Clear();
    View.ReadFolder(FolderId);
    View.Filter.clear(); // every row is shown again
    // Adding all nodes between BeginUpdate and EndUpdate repaints the tree once.
    vst->BeginUpdate();
    VTVAddObjects(vst, &View.Entries, nullptr);
    vst->EndUpdate();
    // Only a real id triggers selection, filtering and height reset through AfterNavigate.
    if (SelectId >= 0)
        AfterNavigate(FolderId, SelectId);
    UpdateStatus();
}

void TfDirectory::AfterNavigate(int FolderId, int SelectId)
{
    VirtualNode *node = nullptr;
    // Linear search for the entry with SelectId. If none matches and nothing has focus, the first
    // row is taken.
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n))
        if (const TDirectory *e = entryOf(vst, n); e && e->Id == SelectId) {
            node = n;
            break;
        }
    if (!node && !vst->FocusedNode())
        node = vst->GetFirst();
    if (node)
        VTVSelectNode(vst, node);
    Q_UNUSED(FolderId); // the path was read with the folder
    // The filter is cleared and applied, so every row hidden before is shown again.
    View.Filter.clear();
    ApplyFilter();
    UpdateStatus();
    ResetNodeHeights();
}

void TfDirectory::ResetNodeHeights()
{
    // Shown again after every message of the window: wrapped rows keep their height.
    VTVSetNodeHeights(vst, vst->DefaultNodeHeight());
    if (actWordWrap->isChecked())
        vst->RemeasureNodes();
}

VirtualNode *TfDirectory::NodeOf(const TDirectory *Entry) const
{
    return VTVFindNodeByObject(vst, Entry);
}

TDirectory *TfDirectory::FocusedDirectory() const
{
    return static_cast<TDirectory *>(VTVFocusedObject(vst));
}

QList<TDirectory *> TfDirectory::SelectedDirectories() const
{
    QList<TDirectory *> out;
    // Rows hidden by the filter are skipped even when they stay selected, and the order is the
    // tree's. The up entry can be among them, and callers skip it themselves.
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n))
        if (vst->Selected(n) && !vst->isRowHidden(n->Index, QModelIndex()))
            if (TDirectory *e = entryOf(vst, n))
                out << e;
    return out;
}

void TfDirectory::ApplyFilter()
{
    // Not a model reset: that would forget the focus and the hidden rows.
    vst->setUpdatesEnabled(false);
    // Rows with no entry always stay visible.
    bool focused = false;
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n)) {
        const TDirectory *e = entryOf(vst, n);
        const bool visible = !e || View.Matches(*e);
        vst->setRowHidden(n->Index, QModelIndex(), !visible);
        // While a filter is active, the first visible row that is not the up entry takes the
        // selection; an empty filter leaves the selection alone.
        if (visible && !focused && !View.Filter.isEmpty() && e && !e->IsUpEntry) {
            VTVSelectNode(vst, n);
            focused = true;
        }
    }
    vst->setUpdatesEnabled(true);
}

void TfDirectory::UpdateStatus()
{
    setWindowTitle(View.Caption());
    const QString path = View.PathText();
    lblDirChain->setText(path);
    // The path line is hidden at top level, where the path is empty.
    lblDirChain->setVisible(!path.isEmpty());
    lblCount->setText(View.CountText());
    lblFilter->setText(View.FilterText());
    ActionListUpdate();
}

void TfDirectory::ActionListUpdate()
{
    const TDirectory *focused = FocusedDirectory();
    // Select needs a receiver and at least one visible selected row.
    actSelect->setEnabled(bool(FOnSelect) && !SelectedDirectories().isEmpty());
    // Leaving the folder is blocked while a filter is active, as well as at the top level.
    actEscapeToParent->setEnabled(View.Filter.isEmpty() && !View.IsTopLevel());
    actEnterToChilds->setEnabled(focused && focused->IsFolder);
    actEdit->setEnabled(focused && !focused->IsUpEntry);
    actDelete->setEnabled(focused && !focused->IsUpEntry);
    // Export also accepts the up entry, unlike Edit and Delete.
    actExportClipboard->setEnabled(focused != nullptr);
}

void TfDirectory::ApplyWordWrap()
{
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n))
        n->MultiLine = actWordWrap->isChecked();
    vst->RemeasureNodes();
    vst->viewport()->update();
}

void TfDirectory::ApplyButtonCaptions()
{
    tb->setToolButtonStyle(actShowButtonCaptions->isChecked() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// ---------------------------------------------------------------- commands

void TfDirectory::EnterFocusedFolder()
{
    TDirectory *e = FocusedDirectory();
    if (!e || !e->IsFolder)
        return;
    // The up entry is a folder row that stands for the parent. It leads there only when going up
    // is allowed, so not while filtering.
    if (e->IsUpEntry) {
        if (actEscapeToParent->isEnabled())
            GoToParent();
        return;
    }
    const int id = e->Id;
    // The folder's own id is passed as the one to select. Inside its contents it matches nothing,
    // so AfterNavigate falls back to the first row when nothing has focus.
    Reload(id, id);
}

void TfDirectory::GoToParent()
{
    if (View.IsTopLevel())
        return;
    // The folder just left is selected in its parent, so the cursor lands on it.
    const int left = View.CurrentFolderId;
    Reload(TDirectoryView::ReadParentId(left), left);
}

void TfDirectory::actSelectExecute()
{
    if (!FOnSelect)
        return;
    HandOver(FOnSelect);
    if (IsModal())
        SetModalResult(mrOk);
}

void TfDirectory::HandOver(const TDirectorySelectEvent &Receiver)
{
    // The receiver gets copies, which stay valid when a later Reload replaces View's entries.
    QList<TDirectory> chosen;
    for (const TDirectory *e : SelectedDirectories())
        if (!e->IsUpEntry) {
            chosen << *e;
            // Told about after the drag: nothing waits for the user inside a drop.
            m_folderDragged = m_folderDragged || (m_dragging && e->IsFolder);
        }
    const TDirectorySelectEvent receiver = Receiver; // it may replace the window's callback
    // Only the last call gets true: three entries give false, false, true, and no entries mean no
    // call.
    for (int i = 0; i < chosen.size(); ++i)
        receiver(chosen[i], dtpTitle, i == chosen.size() - 1);
}

void TfDirectory::actEditExecute(int Tag)
{
    TDirectory *focused = FocusedDirectory();
    // Owns a new entry until View takes it over; if it is never handed over, it is freed when the
    // method ends.
    std::unique_ptr<TDirectory> created;
    TDirectory *entry = focused;
    if (Tag != 0) {
        created = std::make_unique<TDirectory>();
        // A new entry gets a fresh id from the generator and belongs to the folder being shown.
        created->Id = NextId(QStringLiteral("GEN_DIRECTORY_ID"));
        created->IdParent = View.CurrentFolderId;
        created->IsFolder = Tag == 1;
        entry = created.get();
    } else if (!entry || entry->IsUpEntry) {
        return;
    }
    // The window stops staying on top so that the dialog is not hidden behind it.
    SuspendStayOnTop(true);
    TfDirectoryParams dialog;
    dialog.SetDirectory(entry);
    const bool ok = dialog.ShowModal() == mrOk;
    SuspendStayOnTop(false);
    if (ok) {
        // The last argument is true for a new entry.
        const bool saved = SaveDirectory(entry, nullptr, created != nullptr);
        // Only a newly saved entry is inserted, at the focused row's index, and View takes
        // ownership of it there. A false result means the order was not stored.
        const bool ordered = !saved || !created || View.InsertNew(created.release(), View.IndexOf(focused));
        // Copied before Reload, which replaces View's entries and can free the one entry points
        // to.
        const int id = entry->Id, parent = entry->IdParent;
        if (!saved)
            MessageDlg(DBFailureText(QStringLiteral("Запись не сохранена в справочнике.")), mtError, mbOK);
        if (ordered)
            Reload(parent, id);
        else
            OrderNotStored(id);
    }
    // Runs also when the dialog is cancelled.
    actCalcStatExecute();
}

void TfDirectory::actDeleteExecute()
{
    const QList<TDirectory *> selected = SelectedDirectories();
    QList<const TDirectory *> prompt(selected.begin(), selected.end());
    // Nothing happens when only the up entry is selected.
    bool any = false;
    for (const TDirectory *e : selected)
        any = any || !e->IsUpEntry;
    if (!any)
        return;
    if (MessageDlg(TDirectoryView::DeletePrompt(prompt), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The row after the last deleted one (or before it) takes the focus.
    VirtualNode *last = NodeOf(selected.last());
    const TDirectory *next = nullptr;
    // The first unselected row after the last selected one. Failing that, the search goes back
    // from the first selected row: with rows A B C D, selecting B and C gives D, and selecting C
    // and D gives B.
    for (VirtualNode *n = last ? vst->GetNext(last) : nullptr; n && !next; n = vst->GetNext(n))
        if (!vst->Selected(n))
            next = entryOf(vst, n);
    for (VirtualNode *n = NodeOf(selected.first()); n && !next; n = vst->GetPreviousLevel(n, 0))
        if (!vst->Selected(n))
            next = entryOf(vst, n);
    // Only the id is kept, because the entry may be freed by the deletion.
    const int nextId = next ? next->Id : -1;
    // The rows first; the tree's nodes and their entries leave together afterwards.
    const TDirectoryView::TDeleteResult result = View.DeleteRows(selected);
    vst->Clear();
    View.AfterDelete(result.Deleted);
    // On failure the list is read again from the table, keeping the same row, and the error is
    // shown after that.
    if (!result.Failed.isEmpty()) {
        const QString failure = TDirectoryView::DeleteFailureText(result);
        Reload(View.CurrentFolderId, nextId); // the list shows what the table holds
        MessageDlg(failure, mtError, mbOK);
        return;
    }
    // The remaining entries come back as new, all visible, nodes; the filter is then applied again
    // to hide the ones it excludes.
    VTVAddObjects(vst, &View.Entries, nullptr);
    for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n))
        if (const TDirectory *e = entryOf(vst, n); e && e->Id == nextId)
            VTVSelectNode(vst, n);
    ApplyFilter();
    UpdateStatus();
}

void TfDirectory::OrderNotStored(int SelectId)
{
    const QString text =
        DBFailureText(QStringLiteral("Не удалось сохранить порядок записей в справочнике. Список прочитан заново."));
    // Read again before the message, so the list behind it shows the stored order.
    Reload(View.CurrentFolderId, SelectId);
    MessageDlg(text, mtError, mbOK);
}

void TfDirectory::DoMoveDirectory(int Tag)
{
    // Tag -1 moves the entry up and 1 moves it down. When View.Move returns false nothing changes,
    // and when the new order was not stored the list is read again.
    TDirectory *e = FocusedDirectory();
    bool stored = true;
    if (!e || !View.Move(View.IndexOf(e), Tag, &stored))
        return;
    if (!stored) {
        OrderNotStored(e->Id);
        return;
    }
    // The tree holds the entries in list order, one top-level node each.
    VirtualNode *node = NodeOf(e);
    // The node is placed beside its neighbour at index plus Tag: the node at index 3 moved up goes
    // before the node at index 2.
    vst->MoveTo(node, vst->RootNode()->Child(node->Index + Tag), Tag < 0 ? amInsertBefore : amInsertAfter);
    // The node is looked up again after the move.
    VTVSelectNode(vst, NodeOf(e));
    vst->ScrollIntoView(NodeOf(e));
}

void TfDirectory::actImportExecute()
{
    SuspendStayOnTop(true);
    TfDirectoryImport dialog;
    // The dialog works on View's entries, and the folder is read again after OK.
    dialog.SetList(&View.Entries);
    const bool ok = dialog.ShowModal() == mrOk;
    SuspendStayOnTop(false);
    if (ok)
        Reload(View.CurrentFolderId, -1);
}

void TfDirectory::actExportClipboardExecute()
{
    const TDirectory *e = FocusedDirectory();
    if (!e)
        return;
    QString xml;
    // Counts the characters that had to be replaced; the message mentions them only when there was
    // at least one.
    int replaced = 0;
    if (!DirectoryXMLText(*e, xml, nullptr, &replaced)) {
        MessageDlg(QStringLiteral("Не удалось прочитать раздел из справочника. Буфер обмена не изменен."), mtError,
                   mbOK);
        return;
    }
    QGuiApplication::clipboard()->setText(xml);
    MessageDlg(QStringLiteral("Раздел \"%1\" экспортирован.\r\nТеперь Вы можете импортировать этот раздел в "
                              "справочник \"ТАВРЕЛ-ПРО\".")
                       .arg(TruncateWithSuffix(e->Title, 100, QStringLiteral("..."))) +
                   (replaced > 0 ? QStringLiteral("\r\nСимволов, которые нельзя записать в XML, заменено на "
                                                  "\"\uFFFD\": %1.")
                                       .arg(replaced)
                                 : QString()),
               mtInformation, mbOK);
}

void TfDirectory::actImportClipboardExecute()
{
    const QString noData = QStringLiteral("Нет данных для импорта! Для импорта записей в справочник необходимо\r\n"
                                          "их сначала экспортировать из другого справочника.");
    const QString text = QGuiApplication::clipboard()->text();
    // Clipboard text with neither the marker nor an XML header is refused before the user is asked
    // to confirm.
    if (!text.contains(QLatin1String("#TAVREL-")) && !text.contains(QLatin1String("<?xml"))) {
        MessageDlg(noData, mtInformation, mbOK);
        return;
    }
    if (MessageDlg(QStringLiteral("Сейчас будет произведен импорт записей в справочник.\r\n"
                                  "Данная операция может занять около минуты времени."),
                   mtInformation, mbOK | mbCancel) != mrOk)
        return;
    const TDirectoryImportResult r = ImportDirectoryClipboard(text, View.CurrentFolderId);
    if (r.NoData) {
        MessageDlg(noData, mtInformation, mbOK);
        return;
    }
    const TDirectory *focused = FocusedDirectory();
    // Taken before Reload, which frees the entries; 0 when nothing had focus.
    const int focusedId = focused ? focused->Id : 0;
    const QString where = View.IsTopLevel()
                              ? QStringLiteral("Импорт")
                              : QStringLiteral("Импорт в раздел \"%1\"")
                                    .arg(TruncateWithSuffix(View.CurrentFolder.Title, 100, QStringLiteral("...")));
    Reload(View.CurrentFolderId, focusedId);
    // A failed import reports its error and how many records did get in.
    if (!r.Ok())
        MessageDlg(where + QStringLiteral(" прерван: %1\r\nИмпортировано записей: %2.").arg(r.Error).arg(r.Imported),
                   mtError, mbOK);
    else
        MessageDlg(where + QStringLiteral(" завершен. "), mtInformation, mbOK);
}

void TfDirectory::actCalcStatExecute()
{
    if (!actCalcStat->isEnabled())
        return;
    const QList<TDirectory *> selected = SelectedDirectories();
    // The label breaks lines with "\n", so Windows line ends are converted first.
    lblStat->setText(DirectoryStatText(DirectoryStat(QList<const TDirectory *>(selected.begin(), selected.end())))
                         .replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// ---------------------------------------------------------------- keys, mouse, messages

bool TfDirectory::eventFilter(QObject *watched, QEvent *event)
{
    if (vst && watched == vst->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click enters a folder or selects a record. It is always consumed, so the
            // tree does no default handling of its own.
            if (const TDirectory *e = FocusedDirectory()) {
                if (e->IsFolder)
                    EnterFocusedFolder();
                else if (actSelect->isEnabled())
                    actSelectExecute();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress)
            m_pressPos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (event->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(event);
            if ((me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                startDrag();
                return true;
            }
        }
    }
    return TfZvForm::eventFilter(watched, event);
}

QMimeData *TfDirectory::DragMimeData() const
{
    // The up entry is left out; with nothing else selected there is no drag.
    QStringList titles, ids;
    for (const TDirectory *e : SelectedDirectories())
        if (!e->IsUpEntry) {
            titles << TDirectoryView::DisplayText(*e);
            ids << QString::number(e->Id);
        }
    if (titles.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(titles.join(QStringLiteral("\r\n")));
    // The custom format carries the ids separated by commas, such as "12,15", and the plain text
    // carries the titles, one per line.
    mime->setData(DirectoryDragMimeType, ids.join(QLatin1Char(',')).toLatin1());
    return mime;
}

void TfDirectory::startDrag()
{
    QMimeData *mime = DragMimeData();
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // DirectoryDragActive reports true while these flags are set. A drop target then calls
    // DirectorySelectDragged, which goes through HandOver and notes whether a folder was dragged.
    m_dragging = true;
    m_folderDragged = false;
    // When a DragExec hook is set, it runs the drag instead of exec, and the drag object is freed
    // later.
    if (DragExec) {
        DragExec(drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction);
    }
    m_dragging = false;
    // The message waits until the drag has ended.
    if (m_folderDragged) {
        m_folderDragged = false;
        MessageDlg(QStringLiteral("Механизм перетаскивания можно применять только для элементов справочника"),
                   mtInformation, mbOK);
    }
}

void TfDirectory::SuspendStayOnTop(bool On)
{
    if (On) {
        // Remembers whether the flag was set, so that the later call restores it only in that
        // case, raising and activating the window again.
        m_wasStayOnTop = windowFlags() & Qt::WindowStaysOnTopHint;
        if (m_wasStayOnTop)
            SetStayOnTop(this, false);
    } else if (m_wasStayOnTop) {
        SetStayOnTop(this, true);
        raise();
        activateWindow();
    }
}

int TfDirectory::MessageDlg(const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons)
{
    SuspendStayOnTop(true);
    // Every message of this window goes through here, so it does not stay above its own dialogs.
    const int result = ::MessageDlg(Text, Type, Buttons);
    SuspendStayOnTop(false);
    return result;
}

// ---------------------------------------------------------------- entry points

void ShowDirectoryForm(const TDirectory *Folder, bool Modal, bool Show, TDirectorySelectEvent OnSelect)
{
    // The first call creates the window; later calls reuse it with its state.
    const bool created = fDirectory == nullptr;
    if (created)
        fDirectory = new TfDirectory;
    // Beside a modal window the reference book is its child, so that it takes input too.
    QWidget *modal = QApplication::activeModalWidget();
    // A modal window other than the reference book itself becomes its owner.
    QWidget *owner = modal && modal != fDirectory ? modal->window() : nullptr;
    if (fDirectory->parentWidget() != owner)
        fDirectory->setParent(owner, fDirectory->windowFlags() | Qt::Window);
    fDirectory->PrepareShow(Folder, std::move(OnSelect));
    // A modal showing returns before stay-on-top and placement are applied.
    if (Modal) {
        fDirectory->ShowModal();
        return;
    }
    SetStayOnTop(fDirectory, true);
    if (Show) {
        fDirectory->show();
        if (fDirectory->isMinimized())
            fDirectory->showNormal();
        fDirectory->raise();
        fDirectory->activateWindow();
    }
    // Only a new window is placed, at the bottom-right of the screen's free area with its frame
    // taken off: a right edge of 1919, a width of 542 and side frames of 8 each give x = 1920 -
    // 542 - 16 = 1362.
    if (created) {
        if (QScreen *s = fDirectory->screen()) {
            const QRect area = s->availableGeometry();
            const QMargins frame = fDirectory->FrameEstimate();
            fDirectory->move(area.right() + 1 - fDirectory->width() - frame.left() - frame.right(),
                             area.bottom() + 1 - fDirectory->height() - frame.top() - frame.bottom());
        }
    }
}

void CloseDirectoryForm()
{
    if (!fDirectory)
        return;
    // The callback is dropped, so no old receiver gets a later selection.
    fDirectory->FOnSelect = nullptr;
    fDirectory->close();
    // Kept for the next opening, also when the window it stood beside goes.
    if (fDirectory->parentWidget())
        fDirectory->setParent(nullptr, fDirectory->windowFlags());
}

void FreeDirectoryForm()
{
    // The destructor would also clear the global, but only when it points at this window.
    delete fDirectory;
    fDirectory = nullptr;
}

const QString DirectoryDragMimeType = QStringLiteral("application/x-workprogram-directory");

bool DirectoryDragActive()
{
    return fDirectory && fDirectory->IsDragging();
}

bool DirectorySelectDragged(const TDirectorySelectEvent &Receiver)
{
    // Refuses when no drag from the book is running or no receiver is given. Otherwise it hands
    // the selection to this receiver instead of the window's own callback.
    if (!DirectoryDragActive() || !Receiver)
        return false;
    fDirectory->HandOver(Receiver);
    return true;
}
