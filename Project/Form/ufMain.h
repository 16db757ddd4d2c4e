#pragma once
// The main window: the tree-table of work programmes and its commands.
#include "VirtualTree/VirtualTree.h"
#include "ufZvForm.h"

#include <QPixmap>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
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

    // Grows the memo downwards to hold its text.
    void AdjustMemoHeight();
    // Enter, Shift+Enter and Esc of both controls; true when consumed.
    bool EditKeyDown(QKeyEvent *event);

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
bool SaveElement(TPlanElement *element, int parentId);
// Reads the element's own row again (not its children).
bool RereadElement(TPlanElement *element);
// A new element id; below 1 when none could be had.
int NewId();
// Writes the order positions that RenumberChildren changed in the element's subtree.
bool UpdateOrders(TPlanElement *element);
bool DeleteElement(TPlanElement *element);
// Copies source with its subtree in the database; target gets the copy's id.
bool CloneElement(TPlanElement *source, TPlanElement *target);
} // namespace MainPlanStore

class TfMain : public TfZvForm {
    Q_OBJECT
public:
    // Creates the window and, when loadTree, reads the plan tree from the database.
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
    QMenu *pm = nullptr;

    enum : int { colExpand, colId, colSection, colTitle, colHours, colCheckHours, colNumber, colCount };

    TPlanElement *FocusedElement() const;
    TPlanElement *ParentElement() const;
    TPlanElement *CurrentProgramme() const;
    TPlanElement *NodeElement(VirtualNode *node) const;
    void AddElementNodes(TPlanElement *Element, VirtualNode *ParentNode);
    void UpdateElementLinks();
    void ApplyColumnOptions();
    // Empties the table and reads the whole plan tree again.
    void LoadPlanTree();

    // "FontSize" of the program's settings, held within 6 to 20.
    static int FontSize();
    // Window font, header font, row heights for a font size.
    void ApplyFontSize(int size);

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

    // Cell texts as the table shows them.
    QString CellText(VirtualNode *node, int column) const;
    void PaintCellBackground(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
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
    bool isFocusedCell(VirtualNode *node, int column) const;
    void createActions();
    // A write failed: tell the user once, log it and show what the database holds.
    void storeFailed(const QString &what);
    bool canEditRow() const;
};

extern TfMain *fMain;
