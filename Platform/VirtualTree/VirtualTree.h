#pragma once
// A tree-table: a tree of nodes, each pointing at one object it does not own,
// shown in columns under a header. Rows have heights of their own, cells take
// the focus, and cells are edited in place through an edit link the owner
// supplies. The owner fills cells through events, as a virtual list does.
#include <QFont>
#include <QPersistentModelIndex>
#include <QRect>
#include <QString>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class VirtualTree;
class VirtualTreeModel;

// One row of the tree. The hidden root holds the top-level rows.
struct VirtualNode {
    VirtualNode *Parent = nullptr; // the hidden root for top-level rows
    std::vector<std::unique_ptr<VirtualNode>> Children;
    void *Data = nullptr; // not owned
    int Index = 0;        // position among its siblings
    int Height = 0;
    bool HeightMeasured = false;
    bool Expanded = false;
    bool MultiLine = false;
    bool Initialized = false;

    int ChildCount() const { return static_cast<int>(Children.size()); }
    VirtualNode *Child(int i) const { return Children[static_cast<size_t>(i)].get(); }
};

// Where a new node goes relative to a reference node.
enum VirtualAttachMode { amInsertBefore = 1, amInsertAfter = 2, amAddChildFirst = 3, amAddChildLast = 4 };

// The in-place editor of one edit: made by the owner, driven by the tree,
// freed by the tree when the edit has ended or was cancelled.
class VirtualEditLink {
public:
    virtual ~VirtualEditLink() = default;
    virtual bool PrepareEdit(VirtualTree *tree, VirtualNode *node, int column) = 0;
    virtual void SetBounds(const QRect &r) = 0; // viewport coordinates
    virtual QRect GetBounds() const = 0;
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool CancelEdit() = 0;
};

struct VirtualColumn {
    QString Caption;
    QString Hint;
    int MinWidth = 10;
    int MaxWidth = 10000;
    bool WrapCaption = true; // the header caption wraps at word boundaries
};

class VirtualTree : public QTreeView {
    Q_OBJECT
public:
    explicit VirtualTree(QWidget *parent = nullptr);
    ~VirtualTree() override;

    // Events. Each may be left empty.
    std::function<QString(VirtualNode *, int)> OnGetText;
    // The cell's tooltip; empty: none.
    std::function<QString(VirtualNode *, int)> OnGetHint;
    // Called before the tree paints a cell (a background of its own); clipped to the cell.
    std::function<void(QPainter &, VirtualNode *, int, const QRect &)> OnBeforeCellPaint;
    // May change the font a cell's text is drawn in.
    std::function<void(VirtualNode *, int, QFont &)> OnPaintText;
    // Called after the tree painted a cell; the painter is clipped to the cell.
    std::function<void(QPainter &, VirtualNode *, int, const QRect &)> OnAfterCellPaint;
    // Gets the proposed height, returns the row's height.
    std::function<int(VirtualNode *, int)> OnMeasureItem;
    std::function<void(VirtualNode *)> OnInitNode;
    std::function<bool(VirtualNode *)> OnCollapsing; // false refuses
    // Sees a key before the tree handles it; true consumes it.
    std::function<bool(QKeyEvent *)> OnKeyDown;
    // A typed character; may clear it so that the tree does nothing with it.
    std::function<void(QChar &)> OnKeyPress;
    std::function<bool(VirtualNode *, int)> OnEditing;
    std::function<std::unique_ptr<VirtualEditLink>(VirtualNode *, int)> OnCreateEditor;
    std::function<void(VirtualNode *)> OnFreeNode;

    // Columns.
    void SetColumnCount(int n);
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    VirtualColumn &Column(int i) { return m_columns[static_cast<size_t>(i)]; }
    void SetColumnCaption(int column, const QString &caption);
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetColumnMinWidth(int column, int width);
    void SetColumnMaxWidth(int column, int width);
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    void SetColumnPosition(int column, int position);
    int ColumnPosition(int column) const;
    // The column that takes the width left over.
    void SetAutoSizeColumn(int column);
    void SetHeaderHeight(int h);
    int MainColumn = 0; // the column with indentation and expand buttons
    int Indent = 18;      // per level, in the main column
    int ButtonWidth = 16; // the expand button after the indentation
    int TextMargin = 4;
    // Dotted lines join each row of the main column to its parent and siblings.
    bool ShowTreeLines = false;
    // The row under the mouse is the hot row: its text is underlined.
    void SetHotTrack(bool on);
    bool HotTrack() const { return m_hotTrack; }
    VirtualNode *HotNode() const; // nullptr when none or hot tracking is off

    // Nodes.
    VirtualNode *RootNode() const { return m_root.get(); }
    VirtualNode *AddChild(VirtualNode *parent, void *data = nullptr);
    VirtualNode *InsertNode(VirtualNode *ref, VirtualAttachMode mode, void *data = nullptr);
    void DeleteNode(VirtualNode *node);
    void DeleteChildren(VirtualNode *node); // nullptr: all nodes
    // Moves the node with its children relative to the target; the focus stays on it.
    void MoveTo(VirtualNode *node, VirtualNode *target, VirtualAttachMode mode);
    void Clear();
    int TotalCount() const { return m_total; }
    VirtualNode *GetFirst() const;
    VirtualNode *GetNext(VirtualNode *node) const; // pre-order over all nodes
    VirtualNode *NodeParent(VirtualNode *node) const; // nullptr for a top-level node
    int GetNodeLevel(VirtualNode *node) const;       // 0 for a top-level node
    // The nearest node of the level before (after) the node in tree order, seen
    // from the node's ancestor on that level; nullptr when there is none.
    VirtualNode *GetPreviousLevel(VirtualNode *node, int level) const;
    VirtualNode *GetNextLevel(VirtualNode *node, int level) const;
    // Holds back the view's updates while many nodes are added.
    void BeginUpdate();
    void EndUpdate();

    // Expansion.
    bool Expanded(VirtualNode *node) const { return node && node->Expanded; }
    // Collapsing asks OnCollapsing; returns whether the state is now the wanted one.
    bool SetExpanded(VirtualNode *node, bool expanded);
    void FullExpand();

    // Focus and selection.
    VirtualNode *FocusedNode() const;
    void SetFocusedNode(VirtualNode *node);
    int FocusedColumn() const { return m_focusedColumn; }
    void SetFocusedColumn(int column);
    bool Selected(VirtualNode *node) const;
    void SetSelected(VirtualNode *node, bool selected);
    void ClearSelection();
    void ScrollIntoView(VirtualNode *node);

    // Heights.
    int DefaultNodeHeight() const { return m_defaultHeight; }
    void SetDefaultNodeHeight(int h) { m_defaultHeight = h; }
    int NodeHeight(VirtualNode *node);
    void SetNodeHeight(VirtualNode *node, int h);
    // The row is measured again (OnMeasureItem) before it is next laid out.
    void RemeasureNode(VirtualNode *node);
    // Every row is measured again before it is next laid out; the rows are laid
    // out anew only when a height changed.
    void RemeasureNodes();
    // Height of a text wrapped in a column's width, in the given font.
    int ComputeNodeHeight(const QFont &font, int column, const QString &text) const;

    // Geometry, in viewport coordinates.
    QRect GetDisplayRect(VirtualNode *node, int column, bool textOnly) const;

    // In-place editing.
    bool EditNode(VirtualNode *node, int column);
    bool EndEditNode();
    bool CancelEditNode();
    bool IsEditing() const { return m_editLink != nullptr; }
    VirtualEditLink *EditLink() const { return m_editLink.get(); }

    // Widens the column to its longest text (a double click on the header divider).
    void AutoFitColumn(int column);

    // Repaints a row (or all rows) with fresh texts.
    void InvalidateNode(VirtualNode *node);
    // The text the owner gives a cell.
    QString Text(VirtualNode *node, int column) const;

    QModelIndex IndexOf(VirtualNode *node, int column) const;
    VirtualNode *NodeOf(const QModelIndex &index) const;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class VirtualTreeModel;
    friend class VirtualTreeDelegate;
    void initNode(VirtualNode *node) const;
    void freeNodes(VirtualNode *node);
    void syncExpansion(VirtualNode *node);
    void syncFirstChild(VirtualNode *parent);
    void attachPlace(VirtualNode *ref, VirtualAttachMode mode, VirtualNode *&parent, int &position) const;
    void insertAt(VirtualNode *parent, int position, std::unique_ptr<VirtualNode> node);
    void moveColumnFocus(int step);
    QRect buttonRect(VirtualNode *node, const QRect &cell) const;
    void paintTreeLines(QPainter &p, VirtualNode *node, const QRect &cell) const;
    void setHotIndex(const QModelIndex &index);
    QRect rowRect(VirtualNode *node) const;
    void paintCell(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;
    void paintCellAndAfter(QPainter &p, VirtualNode *node, int column, const QRect &cell) const;
    void clampSection(int logical, int oldSize, int newSize);
    // Scrolls to the cell; a hidden tree does so when it is shown.
    void scrollToCell(const QModelIndex &index);
    // Measures the rows RemeasureNodes found measured; lays out all rows when one changed height.
    void recheckHeights();
    // The node and its subtree go: off the lists of measured rows.
    void forgetNodes(VirtualNode *node);

    std::unique_ptr<VirtualNode> m_root;
    VirtualTreeModel *m_model = nullptr;
    std::vector<VirtualColumn> m_columns;
    std::unique_ptr<VirtualEditLink> m_editLink;
    int m_total = 0;
    int m_updateCount = 0;
    int m_focusedColumn = 0;
    int m_defaultHeight = 18;
    bool m_ending = false;
    QPersistentModelIndex m_scrollOnShow;
    bool m_hotTrack = false;
    QPersistentModelIndex m_hot; // column 0 of the hot row
    std::vector<VirtualNode *> m_measured; // rows measured since RemeasureNodes, some told to be again
    std::vector<std::pair<VirtualNode *, int>> m_recheck; // rows and the heights the view may hold
};
