#pragma once
// The main window: the tree-table of work programmes and its commands.
#include "VirtualTree/VirtualTree.h"
#include "ufZvForm.h"

#include <QPixmap>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;
class FbTransaction;
class TPlanElement;
class TPlanElementList;
class TfMain;

// The in-place editor of one cell: a memo for titles, a spin edit for hours.
class TVTCustomEditor : public VirtualEditLink {
public:
    TVTCustomEditor() = default;
    ~TVTCustomEditor() override;

    bool PrepareEdit(VirtualTree *tree, VirtualNode *node, int column) override;
    void SetBounds(const QRect &r) override;
    QRect GetBounds() const override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;

    QWidget *EditControl = nullptr; // owned
    QRect Bounds;
    VirtualTree *Tree = nullptr;
    VirtualNode *Node = nullptr;
    int Column = -1;
    TPlanElement *Element = nullptr;
    TfMain *Owner = nullptr;
    bool Untitled = false; // the first title of a row just added: refused, the row goes

    // Grows the memo downwards to hold its text.
    void AdjustMemoHeight();
    // Enter, Shift+Enter, Esc and Tab of both controls; true when consumed.
    bool EditKeyDown(QKeyEvent *event);
    // Stores the edit and edits the row's next (step 1) or previous (-1) editable cell.
    void StepToCell(int step);

private:
    QPlainTextEdit *memo() const;
    QSpinBox *spinEdit() const;
    void freeControl();
    class Filter;
    Filter *m_filter = nullptr;
};

// The character that started the edit by typing; used once by PrepareEdit.
extern QString PendingEditKey;
// The parent of programmes when an edit is stored.
extern TPlanElement *EditRootElement;

// Where the main window reads and writes the plan tree; every database call of
// the window goes through these.
namespace MainPlanStore {
// Appends all programmes with their subtrees to root's children.
bool ReadTree(TPlanElement *root);
// Appends the children of parentId with their subtrees to the list.
bool ReadChildren(TPlanElementList *list, int parentId);
// Appends what the first screen shows of a large plan to root's children (see
// ReadPlanFirstScreen); false when the whole tree is to be read instead.
bool ReadFirstScreen(TPlanElement *root, int minRows);
// A user command that writes several rows runs its steps in one transaction
// (Transaction non-null) and ends it with Commit; nothing of it stays on failure.
bool SaveElement(TPlanElement *element, int parentId, FbTransaction *transaction = nullptr);
bool Commit(FbTransaction &transaction, const QString &what);
// Reads the element's own row again (not its children).
bool RereadElement(TPlanElement *element);
// A new element id; below 1 when none could be had.
int NewId();
// Writes the order positions that RenumberChildren changed in the element's subtree.
bool UpdateOrders(TPlanElement *element, FbTransaction *transaction = nullptr);
bool DeleteElement(TPlanElement *element, FbTransaction *transaction = nullptr);
// Copies source with its subtree in the database; target gets the copy's id.
bool CloneElement(TPlanElement *source, TPlanElement *target);
} // namespace MainPlanStore

class TfMain : public TfZvForm {
    Q_OBJECT
public:
    // Creates the window and, when loadTree, reads the plan tree from the database
    // and starts the start timer.
    explicit TfMain(QWidget *parent = nullptr, bool loadTree = true);
    ~TfMain() override;

    TPlanElement *RootElement = nullptr; // owns the loaded tree
    VirtualTree *vst = nullptr;
    QPixmap il[2]; // column-0 glyphs: collapsed, expanded programme
    QWidget *sb1 = nullptr;
    QLabel *lblFontSize = nullptr;
    QSpinBox *eFontSize = nullptr;

    // Plan editing. actNew adds into the focused row; the three items say where.
    QAction *actNew = nullptr;
    QAction *actNewAbove = nullptr; // Insert
    QAction *actNewBelow = nullptr; // Ctrl+Insert
    QAction *actNewInto = nullptr;  // Ctrl+Enter
    QAction *actEdit = nullptr;
    QAction *actDelete = nullptr;
    QAction *actMoveUp = nullptr;
    QAction *actMoveDown = nullptr;
    QAction *actClone = nullptr;
    QAction *actDocs = nullptr; // F9: the document window of the focused row's programme
    QAction *actUserParams = nullptr;
    QAction *actDirectory = nullptr;
    QAction *actCopyVSTToClipbrd = nullptr;
    QAction *actUserGuide = nullptr;
    QAction *actContent = nullptr;
    QAction *actMovie1 = nullptr;
    QAction *actMovie2 = nullptr;
    QAction *actMovie3 = nullptr;
    QAction *actLicense = nullptr;
    QAction *actAbout = nullptr;
    QAction *actHideDebug = nullptr; // not on the tool bar; its Tag flips between 0 and 1
    QMenu *pm = nullptr;

    QToolBar *tb = nullptr;
    QToolButton *btnNew = nullptr;
    QToolButton *btnDirectory = nullptr;
    QToolButton *btnHelp = nullptr;
    QToolButton *btnSite = nullptr;
    QMenu *mnuNew = nullptr;
    QMenu *mnuDirectory = nullptr;
    QMenu *mnuHelp = nullptr;
    QMenu *mnuMovie = nullptr;
    QTimer *tmrStart = nullptr; // 50 ms, once after creation

    // The text the copy to the reference book puts on the clipboard.
    static const QString ExportRootTitle;

    enum : int { colExpand, colId, colSection, colTitle, colHours, colCheckHours, colNumber, colCount };

    TPlanElement *FocusedElement() const;
    TPlanElement *ParentElement() const;
    TPlanElement *CurrentProgramme() const;
    TPlanElement *NodeElement(VirtualNode *node) const;
    void AddElementNodes(TPlanElement *Element, VirtualNode *ParentNode);
    void UpdateElementLinks();
    void ApplyColumnOptions();
    // Empties the table and reads the whole plan tree again. Rows that could not
    // be read are reported unless the caller has told the user of a failure already.
    void LoadPlanTree(bool TellMissingRows = true);
    // At the start: the first screen of a large plan now, the rest once the
    // window is on the screen (tmrStartTimer); a small plan whole.
    void LoadFirstScreen();
    bool PlanTreePartial() const { return m_restToRead; }

    // "FontSize" of the program's settings, held within 6 to 20.
    static int FontSize();
    // Window font, header font, row heights for a font size.
    void ApplyFontSize(int size);
    // Hooks the font-size box and gives it the stored size; a size other than
    // the design 8 is applied.
    void LoadFontSize();

    // Tag -1 above, 0 into, 1 below.
    void actNewExecute(int Tag);
    // Mode 1 above, 2 below, 4 into.
    void InsertElement(int Mode);
    void actEditExecute();
    void actDeleteExecute();
    void actCloneExecute();
    void actDocsExecute();
    // Tag -1 up, 1 down.
    void DoMoveElementExecute(int Tag);
    // Enables the commands by the focused row and a running edit.
    void ActionListUpdate();

    // The rest of the start-up, once the message loop runs.
    void tmrStartTimer();
    // Size and place for the screen: maximised on small screens, else centred.
    void PlaceWindow();
    // The bounds PlaceWindow gives on a screen with that work area; none when it maximises.
    static std::optional<QRect> WindowBounds(const QSize &screen, const QRect &workArea);
    // Hides the video commands whose files are missing, and their menu when all are.
    void HideMissingVideos();
    // Images with or without their captions under them.
    void ShowButtonCaptions(bool show);
    void actUserParamsExecute();
    void actDirectoryExecute();
    // The whole table in the reference book's text exchange format, each line ended by CR LF.
    QString DirectoryExchangeText();
    void actCopyVSTToClipbrdExecute();
    void actUserGuideExecute();
    void actContentExecute();
    void actMovieExecute(int Tag);
    void actLicenseExecute();
    void actAboutExecute();
    void actHideDebugExecute();
    void btnSiteClick();
    // The reference book's window; it has no window to show or close yet.
    static bool DirectoryAvailable();
    static void CloseDirectoryWindow();

    // Cell texts as the table shows them.
    QString CellText(VirtualNode *node, int column) const;
    void PaintCellBackground(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;

    // The header as high as its highest caption, wrapped in its column.
    void FitHeaderHeight();
    // Every command of the tool bar in sight: at a large font size the captions
    // shrink, down to the design size, and then give way to the images alone.
    void FitToolBar();

    // Closes every other window before the program ends: the document window
    // first (false when its question was answered "Отмена"), then the reference
    // book, the help and whatever else is open.
    bool CloseOtherWindows();

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts a tree read into the window (see LoadPlanTree).
    void ShowPlanTree(TPlanElement &fresh, bool read, bool TellMissingRows);
    QString vstGetText(VirtualNode *node, int column) const;
    void vstAfterCellPaint(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;
    int vstMeasureItem(VirtualNode *node, int proposed) const;
    void vstInitNode(VirtualNode *node);
    bool vstCollapsing(VirtualNode *node);
    bool vstKeyDown(QKeyEvent *event);
    bool vstEditing(VirtualNode *node, int column);
    std::unique_ptr<VirtualEditLink> vstCreateEditor(VirtualNode *node, int column);
    void vstKeyPress(QChar &key);
    void eFontSizeChange(int value);
    QRect mergedRect(VirtualNode *node, const QRect &cell) const;
    // Where a cell's text is drawn, and how it is aligned.
    QRect cellTextRect(const TPlanElement *e, int column, const QRect &cell, int *align) const;
    bool isFocusedCell(VirtualNode *node, int column) const;
    void createActions();
    void createToolBar();
    // While the document window is open: every command off; then back as they were.
    void suspendActions();
    void resumeActions();
    std::vector<std::pair<QAction *, bool>> m_suspended;
    bool m_closed = false; // the program ends
    int m_startWaits = 0;
    bool m_restToRead = false; // the tree holds the first screen of the plan only
    // A write failed: tell the user once, log it and show what the database holds.
    void storeFailed(const QString &what);
    int m_untitledId = 0; // the row just added, while its first edit is made
    friend class TVTCustomEditor;
    // A row just added whose first title was refused: it goes again, with its siblings' places.
    void removeRefusedRow(VirtualNode *node);
    bool canEditRow() const;
    void applyButtonStyle(bool captions);
    int m_fontSize = 8;            // of the window; the tool bar's may be smaller
    bool m_showCaptions = true;    // the setting; the tool bar may show images alone
    bool m_fitting = false;
};

extern TfMain *fMain;
