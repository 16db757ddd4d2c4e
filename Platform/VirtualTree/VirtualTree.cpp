/*
 * Shows a tree of nodes in a QTreeView. The nodes are owned by VirtualTree through unique_ptr
 * children under an invisible root, and an adapter model exposes them to Qt. Each model index
 * carries its node pointer, and its row is the node's Index field. Every mutation (insertAt,
 * DeleteNode, MoveTo, Clear) must keep those Index fields and m_total current. A mutation sends
 * row notifications unless BeginUpdate/EndUpdate has bracketed it in a model reset; after that
 * reset, syncExpansion replays each node's Expanded flag into the view. Texts, hints, heights,
 * painting, key handling and editors come from the owner's On* callbacks: heights are measured
 * lazily and cached per node, and each cell is painted by drawRow through the delegate.
 */
#include "VirtualTree.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// The view's model: one item per node and column, texts from the tree's events.
class VirtualTreeModel : public QAbstractItemModel {
public:
    // The tree is the QObject parent, so the model is deleted with it.
    explicit VirtualTreeModel(VirtualTree *tree) : QAbstractItemModel(tree), m_tree(tree) {}

    // An invalid index stands for the hidden root, so top-level rows are the root's children;
    // valid indexes carry the node pointer given to createIndex.
    VirtualNode *node(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<VirtualNode *>(index.internalPointer()) : m_tree->RootNode();
    }
    // The row comes from n->Index, so every insert, remove and move must renumber siblings. Null
    // and the root both map to the invalid index, which Qt reads as the top-level parent.
    QModelIndex indexOf(VirtualNode *n, int column) const
    {
        if (!n || n == m_tree->RootNode())
            return {};
        return createIndex(n->Index, column, n);
    }
    // Every column of a row carries the same node pointer; an out-of-range row or column gives an
    // invalid index.
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        VirtualNode *p = node(parent);
        if (row < 0 || row >= p->ChildCount() || column < 0 || column >= m_tree->ColumnCount())
            return {};
        return createIndex(row, column, p->Child(row));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return {};
        // Parents are always reported in column 0, as Qt's tree convention expects.
        return indexOf(node(child)->Parent, 0);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // Only column 0 items have children; otherwise each column would repeat the subtree.
        if (parent.column() > 0)
            return 0;
        return node(parent)->ChildCount();
    }
    int columnCount(const QModelIndex &) const override { return m_tree->ColumnCount(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_tree->Text(node(index), index.column());
        if (role == Qt::ToolTipRole && m_tree->OnGetHint) {
            const QString hint = m_tree->OnGetHint(node(index), index.column());
            // An empty hint yields no tooltip instead of an empty one.
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_tree->ColumnCount())
            return {};
        const VirtualColumn &c = m_tree->Column(section);
        switch (role) {
        case Qt::DisplayRole: {
            QString caption = c.Caption;
            // CRLF becomes LF so a two-line caption draws as two lines without a stray carriage
            // return.
            return caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        case Qt::ToolTipRole:
            return c.Hint.isEmpty() ? QVariant() : QVariant(c.Hint);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter | (c.WrapCaption ? Qt::TextWordWrap : 0));
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Items are never Qt-editable; editing goes through EditNode and an edit link.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Each call brackets exactly one row, matching the single-node changes made by the tree.
    void beginInsert(VirtualNode *parent, int position)
    {
        beginInsertRows(indexOf(parent, 0), position, position);
    }
    void endInsert() { endInsertRows(); }
    void beginRemove(VirtualNode *parent, int position)
    {
        beginRemoveRows(indexOf(parent, 0), position, position);
    }
    void endRemove() { endRemoveRows(); }
    // Qt returns false for a move it rejects, and the caller then leaves the nodes untouched. The
    // destination row is counted before the source row leaves.
    bool beginMove(VirtualNode *from, int position, VirtualNode *to, int destination)
    {
        return beginMoveRows(indexOf(from, 0), position, position, indexOf(to, 0), destination);
    }
    void endMove() { endMoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

private:
    VirtualTree *m_tree;
};

// Row heights come from the nodes; each cell is painted by the tree's own
// drawing followed by the owner's OnAfterCellPaint.
class VirtualTreeDelegate : public QStyledItemDelegate {
public:
    explicit VirtualTreeDelegate(VirtualTree *tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    // Uniform row heights are off, so Qt asks for each row. Measurement therefore happens lazily
    // here via NodeHeight, and the width is the header section's.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        VirtualNode *n = m_tree->NodeOf(index);
        return QSize(m_tree->ColumnWidth(index.column()), n ? m_tree->NodeHeight(n) : 0);
    }
    // The style's default item drawing is skipped; every pixel comes from paintCellAndAfter.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (VirtualNode *n = m_tree->NodeOf(index))
            m_tree->paintCellAndAfter(*painter, n, index.column(), option.rect);
    }

private:
    VirtualTree *m_tree;
};

// The root is a sentinel that is never a row. The view's own expansion, indentation and decoration
// are turned off because buttons and lines are drawn inside MainColumn. Header signals enforce
// per-column width limits and autofit on a handle double-click.
VirtualTree::VirtualTree(QWidget *parent) : QTreeView(parent), m_root(std::make_unique<VirtualNode>())
{
    m_root->Expanded = true;
    m_model = new VirtualTreeModel(this);
    setModel(m_model);
    setItemDelegate(new VirtualTreeDelegate(this));
    setUniformRowHeights(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setRootIsDecorated(false);
    setIndentation(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(true);
    header()->setMinimumSectionSize(1);
    header()->setDefaultAlignment(Qt::AlignCenter);
    connect(header(), &QHeaderView::sectionResized, this, &VirtualTree::clampSection);
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this, &VirtualTree::AutoFitColumn);
}

VirtualTree::~VirtualTree()
{
    // The editor goes first, so it is gone before OnFreeNode runs for each node (children before
    // parents, never the root).
    m_editLink.reset();
    if (OnFreeNode)
        freeNodes(m_root.get());
}

// Columns.

void VirtualTree::SetColumnCount(int n)
{
    // A column count change needs a model reset, which also resets every column's settings to
    // defaults and drops the view's expansion state, so syncExpansion replays it.
    m_model->beginReset();
    m_columns.assign(static_cast<size_t>(n), VirtualColumn());
    m_model->endReset();
    syncExpansion(m_root.get());
}

void VirtualTree::SetColumnCaption(int column, const QString &caption)
{
    Column(column).Caption = caption;
    m_model->headerDataChanged(Qt::Horizontal, column, column);
}

void VirtualTree::SetColumnWidth(int column, int width)
{
    const VirtualColumn &c = Column(column);
    // The upper bound is never below MinWidth, which keeps std::clamp's range valid. With MinWidth
    // 50 and MaxWidth 30, any width becomes 50; with 10..300, a request of 500 becomes 300.
    header()->resizeSection(column, std::clamp(width, c.MinWidth, std::max(c.MinWidth, c.MaxWidth)));
}

int VirtualTree::ColumnWidth(int column) const
{
    return header()->sectionSize(column);
}

void VirtualTree::SetColumnMinWidth(int column, int width)
{
    Column(column).MinWidth = width;
    // Only a current width outside the new limit is changed.
    if (ColumnWidth(column) < width)
        SetColumnWidth(column, width);
}

void VirtualTree::SetColumnMaxWidth(int column, int width)
{
    Column(column).MaxWidth = width;
    if (ColumnWidth(column) > width)
        SetColumnWidth(column, width);
}

// This slot runs on every sectionResized. The resize it issues fires the signal again with an
// in-range size, which stops there. Stretch sections are sized by the header and left alone.
void VirtualTree::clampSection(int logical, int, int newSize)
{
    if (logical < 0 || logical >= ColumnCount())
        return;
    if (header()->sectionResizeMode(logical) == QHeaderView::Stretch)
        return;
    const VirtualColumn &c = Column(logical);
    const int clamped = std::clamp(newSize, c.MinWidth, std::max(c.MinWidth, c.MaxWidth));
    if (clamped != newSize)
        header()->resizeSection(logical, clamped);
}

void VirtualTree::SetColumnVisible(int column, bool visible)
{
    setColumnHidden(column, !visible);
}

bool VirtualTree::ColumnVisible(int column) const
{
    return !isColumnHidden(column);
}

void VirtualTree::SetColumnPosition(int column, int position)
{
    // The position is a visual index, clamped so moveSection gets a valid target.
    position = std::clamp(position, 0, ColumnCount() - 1);
    header()->moveSection(header()->visualIndex(column), position);
}

int VirtualTree::ColumnPosition(int column) const
{
    return header()->visualIndex(column);
}

void VirtualTree::SetAutoSizeColumn(int column)
{
    // Stretch sections are skipped by clampSection, so min/max limits no longer apply to this
    // column.
    header()->setSectionResizeMode(column, QHeaderView::Stretch);
}

void VirtualTree::SetHeaderHeight(int h)
{
    header()->setFixedHeight(h);
}

// Nodes.

void VirtualTree::initNode(VirtualNode *node) const
{
    // Runs at most once per node. It is called on insertion, measurement and text lookup, so
    // OnInitNode sees the node before anything else asks about it.
    if (node->Initialized)
        return;
    node->Initialized = true;
    if (OnInitNode)
        OnInitNode(node);
}

void VirtualTree::insertAt(VirtualNode *parent, int position, std::unique_ptr<VirtualNode> node)
{
    // Qt requires beginInsert before the vector changes. Renumbering from position keeps later
    // siblings' rows correct, and m_total grows by one because a new node has no children.
    node->Parent = parent;
    VirtualNode *raw = node.get();
    const bool notify = m_updateCount == 0;
    if (notify)
        m_model->beginInsert(parent, position);
    parent->Children.insert(parent->Children.begin() + position, std::move(node));
    for (int i = position; i < parent->ChildCount(); ++i)
        parent->Child(i)->Index = i;
    ++m_total;
    if (notify)
        m_model->endInsert();
    // Only after endInsert does the row exist in the view, so a parent's stored expansion can be
    // applied. initNode comes last, so OnInitNode sees Parent and Index set.
    syncFirstChild(parent);
    initNode(raw);
}

VirtualNode *VirtualTree::AddChild(VirtualNode *parent, void *data)
{
    // A null parent means top level; the node is appended.
    if (!parent)
        parent = m_root.get();
    auto node = std::make_unique<VirtualNode>();
    node->Data = data;
    VirtualNode *raw = node.get();
    insertAt(parent, parent->ChildCount(), std::move(node));
    return raw;
}

// A null ref means the root: before/first give 0, others the end. For ref with Index 3 and
// amInsertAfter, the parent is ref->Parent and the position is 4. The child modes attach under ref
// itself.
void VirtualTree::attachPlace(VirtualNode *ref, VirtualAttachMode mode, VirtualNode *&parent, int &position) const
{
    if (!ref) {
        parent = m_root.get();
        position = (mode == amInsertBefore || mode == amAddChildFirst) ? 0 : parent->ChildCount();
    } else if (mode == amInsertBefore || mode == amInsertAfter) {
        parent = ref->Parent;
        position = ref->Index + (mode == amInsertAfter ? 1 : 0);
    } else {
        parent = ref;
        position = mode == amAddChildFirst ? 0 : ref->ChildCount();
    }
}

VirtualNode *VirtualTree::InsertNode(VirtualNode *ref, VirtualAttachMode mode, void *data)
{
    VirtualNode *parent;
    int position;
    attachPlace(ref, mode, parent, position);
    auto node = std::make_unique<VirtualNode>();
    node->Data = data;
    VirtualNode *raw = node.get();
    insertAt(parent, position, std::move(node));
    return raw;
}

// Post-order: children are reported before their parent. Memory is not released here; the
// unique_ptrs do that.
void VirtualTree::freeNodes(VirtualNode *node)
{
    for (auto &child : node->Children)
        freeNodes(child.get());
    if (node != m_root.get() && OnFreeNode)
        OnFreeNode(node);
}

namespace {
// Counts the node itself plus all descendants, for adjusting m_total.
int countNodes(const VirtualNode *node)
{
    int n = 1;
    for (const auto &child : node->Children)
        n += countNodes(child.get());
    return n;
}
} // namespace

void VirtualTree::DeleteNode(VirtualNode *node)
{
    // Null and the root are ignored. An open editor is cancelled so it cannot outlive its node.
    if (!node || node == m_root.get())
        return;
    if (IsEditing())
        CancelEditNode();
    VirtualNode *parent = node->Parent;
    const int position = node->Index;
    const int count = countNodes(node);
    // Cached pointers are dropped and OnFreeNode runs while the subtree still exists; the erase
    // then destroys it.
    forgetNodes(node);
    freeNodes(node);
    const bool notify = m_updateCount == 0;
    // The view moves its current cell off removed rows, to column 0: the focused column stays.
    const int column = m_focusedColumn;
    if (notify)
        m_model->beginRemove(parent, position);
    parent->Children.erase(parent->Children.begin() + position);
    for (int i = position; i < parent->ChildCount(); ++i)
        parent->Child(i)->Index = i;
    m_total -= count;
    if (notify)
        m_model->endRemove();
    SetFocusedColumn(column);
}

void VirtualTree::DeleteChildren(VirtualNode *node)
{
    // Null or the root means the whole tree.
    if (!node || node == m_root.get()) {
        Clear();
        return;
    }
    // Deleting from the last child means no remaining sibling needs renumbering.
    while (node->ChildCount())
        DeleteNode(node->Child(node->ChildCount() - 1));
}

void VirtualTree::MoveTo(VirtualNode *node, VirtualNode *target, VirtualAttachMode mode)
{
    if (!node || node == m_root.get() || node == target)
        return;
    // Walking up from target rejects moving a node into its own subtree.
    for (VirtualNode *a = target; a; a = a->Parent)
        if (a == node)
            return; // not into its own subtree
    VirtualNode *parent;
    int position;
    attachPlace(target, mode, parent, position);
    VirtualNode *oldParent = node->Parent;
    const int from = node->Index;
    // Both slots equal the current place: from 2 and position 3 (just after itself) ends at 2 once
    // the node is removed.
    if (oldParent == parent && (position == from || position == from + 1))
        return; // already there
    const bool notify = m_updateCount == 0;
    // Qt counts the destination before the row leaves its place.
    if (notify && !m_model->beginMove(oldParent, from, parent, position))
        return;
    std::unique_ptr<VirtualNode> owned = std::move(oldParent->Children[static_cast<size_t>(from)]);
    oldParent->Children.erase(oldParent->Children.begin() + from);
    for (int i = from; i < oldParent->ChildCount(); ++i)
        oldParent->Child(i)->Index = i;
    // Positions above the removed slot shift down. Moving from 1 to position 4 under the same
    // parent inserts at 3.
    if (oldParent == parent && position > from)
        --position;
    owned->Parent = parent;
    parent->Children.insert(parent->Children.begin() + position, std::move(owned));
    // The whole new parent is renumbered because the node may come from another parent.
    for (int i = 0; i < parent->ChildCount(); ++i)
        parent->Child(i)->Index = i;
    if (notify)
        m_model->endMove();
    syncFirstChild(parent);
    // Collapsed ancestors are opened so the moved node is visible. The view's expansion of the
    // moved subtree is then replayed.
    for (VirtualNode *a = node->Parent; a && a != m_root.get(); a = a->Parent)
        if (!a->Expanded)
            SetExpanded(a, true);
    syncExpansion(node->Parent == m_root.get() ? m_root.get() : node->Parent);
}

void VirtualTree::Clear()
{
    if (IsEditing())
        CancelEditNode();
    // OnFreeNode runs for every node but the root. The measurement lists are cleared before their
    // pointers dangle.
    freeNodes(m_root.get());
    m_measured.clear();
    m_recheck.clear(); // the view lays out afresh
    // One reset replaces the per-row removals.
    m_model->beginReset();
    m_root->Children.clear();
    m_total = 0;
    m_model->endReset();
}

VirtualNode *VirtualTree::GetFirst() const
{
    return m_root->ChildCount() ? m_root->Child(0) : nullptr;
}

// Pre-order over all nodes, ignoring expansion: first child, else the next sibling of the node or
// its nearest ancestor that has one.
VirtualNode *VirtualTree::GetNext(VirtualNode *node) const
{
    if (!node)
        return nullptr;
    if (node->ChildCount())
        return node->Child(0);
    while (node && node != m_root.get()) {
        VirtualNode *parent = node->Parent;
        if (node->Index + 1 < parent->ChildCount())
            return parent->Child(node->Index + 1);
        node = parent;
    }
    return nullptr;
}

VirtualNode *VirtualTree::NodeParent(VirtualNode *node) const
{
    // Top-level nodes have no visible parent, so the root is never handed out.
    if (!node || node->Parent == m_root.get())
        return nullptr;
    return node->Parent;
}

int VirtualTree::GetNodeLevel(VirtualNode *node) const
{
    // Starts at -1 so top-level nodes get 0. A grandchild of a top-level node loops three times
    // and gets 2; null and the root also give 0.
    int level = -1;
    for (; node && node != m_root.get(); node = node->Parent)
        ++level;
    return std::max(level, 0);
}

namespace {
// Previous node at the same depth in pre-order. A first child searches back among its parent's
// level for a node with children and takes that node's last child.
VirtualNode *previousOnLevel(VirtualNode *n, VirtualNode *root)
{
    if (n->Index > 0)
        return n->Parent->Child(n->Index - 1);
    if (n->Parent == root)
        return nullptr;
    for (VirtualNode *p = previousOnLevel(n->Parent, root); p; p = previousOnLevel(p, root))
        if (p->ChildCount())
            return p->Child(p->ChildCount() - 1);
    return nullptr;
}

// The mirror of previousOnLevel: a following sibling, else the first child of the next node on the
// parent's level that has children.
VirtualNode *nextOnLevel(VirtualNode *n, VirtualNode *root)
{
    if (n->Index + 1 < n->Parent->ChildCount())
        return n->Parent->Child(n->Index + 1);
    if (n->Parent == root)
        return nullptr;
    for (VirtualNode *p = nextOnLevel(n->Parent, root); p; p = nextOnLevel(p, root))
        if (p->ChildCount())
            return p->Child(0);
    return nullptr;
}
} // namespace

VirtualNode *VirtualTree::GetPreviousLevel(VirtualNode *node, int level) const
{
    // A node shallower than level has no ancestor on it; otherwise it climbs to that ancestor
    // first.
    if (!node || node == m_root.get() || level < 0 || GetNodeLevel(node) < level)
        return nullptr;
    while (GetNodeLevel(node) > level)
        node = node->Parent;
    return previousOnLevel(node, m_root.get());
}

VirtualNode *VirtualTree::GetNextLevel(VirtualNode *node, int level) const
{
    if (!node || node == m_root.get() || level < 0 || GetNodeLevel(node) < level)
        return nullptr;
    while (GetNodeLevel(node) > level)
        node = node->Parent;
    return nextOnLevel(node, m_root.get());
}

void VirtualTree::BeginUpdate()
{
    // Only the outermost call starts the reset, and notifications are suppressed until the
    // matching EndUpdate.
    if (m_updateCount++ == 0)
        m_model->beginReset();
}

void VirtualTree::EndUpdate()
{
    // Unmatched calls are ignored, and only the last nested call ends the reset. The reset cleared
    // the view's expansion, so it is replayed.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    m_model->endReset();
    syncExpansion(m_root.get());
}

// The view keeps the expansion of nodes with children only (one persistent index
// each); a node that gets its first child takes its flag to the view then.
void VirtualTree::syncExpansion(VirtualNode *node)
{
    // Descendants of collapsed nodes are visited too, so their own flags are registered before
    // they are shown.
    for (auto &child : node->Children) {
        if (child->Expanded && !child->Children.empty())
            expand(IndexOf(child.get(), 0));
        syncExpansion(child.get());
    }
}

void VirtualTree::syncFirstChild(VirtualNode *parent)
{
    // A child count of one means the parent just got its first child; during an update EndUpdate
    // replays the flag instead.
    if (m_updateCount == 0 && parent != m_root.get() && parent->Expanded && parent->ChildCount() == 1)
        expand(IndexOf(parent, 0));
}

// Expansion.

bool VirtualTree::SetExpanded(VirtualNode *node, bool expanded)
{
    // Returns true when already in that state. Returns false for the root or when OnCollapsing
    // vetoes; expanding cannot be vetoed.
    if (!node || node == m_root.get())
        return false;
    if (node->Expanded == expanded)
        return true;
    if (!expanded && OnCollapsing && !OnCollapsing(node))
        return false;
    node->Expanded = expanded;
    // During an update only the flag changes, and EndUpdate brings the view in line.
    if (m_updateCount == 0)
        setExpanded(IndexOf(node, 0), expanded);
    viewport()->update();
    return true;
}

void VirtualTree::FullExpand()
{
    // Leaves are flagged too, so they open once they later get children.
    for (VirtualNode *n = GetFirst(); n; n = GetNext(n))
        n->Expanded = true;
    if (m_updateCount == 0)
        expandAll();
}

// Focus and selection.

QModelIndex VirtualTree::IndexOf(VirtualNode *node, int column) const
{
    return m_model->indexOf(node, column);
}

VirtualNode *VirtualTree::NodeOf(const QModelIndex &index) const
{
    // Unlike the model's node(), an invalid index gives null here, not the root.
    return index.isValid() ? static_cast<VirtualNode *>(index.internalPointer()) : nullptr;
}

VirtualNode *VirtualTree::FocusedNode() const
{
    return NodeOf(currentIndex());
}

void VirtualTree::SetFocusedNode(VirtualNode *node)
{
    if (!node) {
        // NoUpdate moves the current cell only and leaves the selection as it is.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // The node keeps the last focused column as its current cell.
    selectionModel()->setCurrentIndex(IndexOf(node, m_focusedColumn), QItemSelectionModel::NoUpdate);
    ScrollIntoView(node);
}

void VirtualTree::SetFocusedColumn(int column)
{
    // Columns out of range are ignored and the old focus column stays.
    if (column < 0 || column >= ColumnCount())
        return;
    m_focusedColumn = column;
    if (VirtualNode *n = FocusedNode())
        selectionModel()->setCurrentIndex(IndexOf(n, column), QItemSelectionModel::NoUpdate);
    viewport()->update();
}

bool VirtualTree::Selected(VirtualNode *node) const
{
    // The node's parent index is invalid for top-level nodes, which is the top-level parent Qt
    // expects.
    return node && selectionModel()->isRowSelected(node->Index, IndexOf(node->Parent, 0));
}

void VirtualTree::SetSelected(VirtualNode *node, bool selected)
{
    if (!node)
        return;
    // Rows makes the whole row selected in every column.
    selectionModel()->select(IndexOf(node, 0), (selected ? QItemSelectionModel::Select
                                                          : QItemSelectionModel::Deselect) |
                                                   QItemSelectionModel::Rows);
}

void VirtualTree::ClearSelection()
{
    selectionModel()->clearSelection();
}

void VirtualTree::ScrollIntoView(VirtualNode *node)
{
    if (node)
        scrollToCell(IndexOf(node, m_focusedColumn));
}

// Scrolling lays out every row first: a hidden tree leaves that to its first show,
// when the rows are laid out in any case and its size is known.
void VirtualTree::scrollToCell(const QModelIndex &index)
{
    // A later hidden request replaces an earlier one. The persistent index follows row moves and
    // becomes invalid if its row is removed.
    if (isVisible()) {
        scrollTo(index);
        return;
    }
    m_scrollOnShow = index;
}

void VirtualTree::showEvent(QShowEvent *event)
{
    // The base call runs first, so the rows are laid out before the pending scroll.
    QTreeView::showEvent(event);
    const QModelIndex pending = m_scrollOnShow;
    m_scrollOnShow = QPersistentModelIndex();
    if (pending.isValid())
        scrollTo(pending);
}

void VirtualTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QTreeView repaints the two rows, which lays out every row; a hidden tree has none to repaint.
    if (isVisible())
        QTreeView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    // Keeps the focused column in step with clicks and key moves; clearing the current cell leaves
    // it as it was.
    if (current.isValid())
        m_focusedColumn = current.column();
    viewport()->update();
}

// Heights.

int VirtualTree::NodeHeight(VirtualNode *node)
{
    // First call: the node is recorded in m_measured, initialized, and starts from its preset
    // Height or the default, which OnMeasureItem may adjust. With Height 0, default 20 and a
    // callback returning 35, 35 is cached.
    if (!node->HeightMeasured) {
        node->HeightMeasured = true;
        m_measured.push_back(node);
        initNode(node);
        int h = node->Height > 0 ? node->Height : m_defaultHeight;
        if (OnMeasureItem)
            h = OnMeasureItem(node, h);
        node->Height = h;
    }
    // A non-positive cached height falls back to the default.
    return node->Height > 0 ? node->Height : m_defaultHeight;
}

// The measured flag is not cleared, so a not-yet-measured node passes this value to OnMeasureItem
// as its starting height.
void VirtualTree::SetNodeHeight(VirtualNode *node, int h)
{
    if (!node || node->Height == h)
        return;
    node->Height = h;
    if (m_updateCount == 0)
        scheduleDelayedItemsLayout();
}

// The next NodeHeight call measures the node again.
void VirtualTree::RemeasureNode(VirtualNode *node)
{
    if (!node)
        return;
    node->HeightMeasured = false;
    if (m_updateCount == 0)
        scheduleDelayedItemsLayout();
}

// The view keeps the heights of the rows it has laid out, and only rows that have
// been measured can be among them. Those rows are measured again once the change
// that called for it is complete (a header signals a new width before it holds
// it); the view lays out all its rows anew only when one of them changed height.
// Past a few screens of such rows that check costs more than it saves.
void VirtualTree::RemeasureNodes()
{
    constexpr size_t kRecheckLimit = 2000;
    // During an update the coming reset lays out everything anyway. Past the limit, the recheck
    // list is given up for a full layout.
    bool all = m_updateCount > 0 || m_recheck.size() > kRecheckLimit;
    for (VirtualNode *n : m_measured) {
        if (!n->HeightMeasured)
            continue; // measured again since, or told to be
        n->HeightMeasured = false;
        if (all)
            continue;
        // Each reset row remembers its old height so recheckHeights can tell whether it changed.
        m_recheck.emplace_back(n, n->Height > 0 ? n->Height : m_defaultHeight);
        all = m_recheck.size() > kRecheckLimit;
    }
    m_measured.clear();
    if (all) {
        m_recheck.clear();
        if (m_updateCount == 0)
            scheduleDelayedItemsLayout();
    } else if (!m_recheck.empty()) {
        // Queued, so the check runs after the current change settles (for example after a header
        // holds its new width). paintEvent may run it earlier; the later call then finds an empty
        // list.
        QMetaObject::invokeMethod(this, &VirtualTree::recheckHeights, Qt::QueuedConnection);
    }
    viewport()->update(); // texts wrap anew
}

void VirtualTree::recheckHeights()
{
    // The list is moved out because a moved-from vector has unspecified contents, hence the clear.
    const auto rows = std::move(m_recheck);
    m_recheck.clear();
    for (const auto &[node, before] : rows)
        if (NodeHeight(node) != before) {
            scheduleDelayedItemsLayout();
            return;
        }
}

void VirtualTree::forgetNodes(VirtualNode *node)
{
    // Skips the subtree walk when nothing is cached.
    if (m_measured.empty() && m_recheck.empty())
        return;
    std::vector<VirtualNode *> gone;
    const auto collect = [&gone](const auto &self, VirtualNode *n) -> void {
        gone.push_back(n);
        for (const auto &child : n->Children)
            self(self, child.get());
    };
    collect(collect, node);
    // Sorted once so each lookup is a binary search instead of a scan over the subtree.
    std::sort(gone.begin(), gone.end());
    const auto isGone = [&gone](VirtualNode *n) { return std::binary_search(gone.begin(), gone.end(), n); };
    std::erase_if(m_measured, isGone);
    std::erase_if(m_recheck, [&isGone](const auto &row) { return isGone(row.first); });
}

void VirtualTree::paintEvent(QPaintEvent *event)
{
    // Pending rechecks run before painting, so a row that grew schedules layout without waiting
    // for the queued call.
    recheckHeights();
    QTreeView::paintEvent(event);
}

int VirtualTree::ComputeNodeHeight(const QFont &font, int column, const QString &text) const
{
    // At least 1 pixel wide. Width 100 with TextMargin 4 leaves 92 for text.
    const int width = std::max(1, ColumnWidth(column) - 2 * TextMargin);
    const QFontMetrics fm(font);
    if (text.isEmpty())
        return fm.height();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The very tall rect keeps the bound from cutting the wrapped height short.
    return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, t).height();
}

// Geometry.

QRect VirtualTree::rowRect(VirtualNode *node) const
{
    if (!node || node == m_root.get())
        return {};
    // The first visible column with a valid rect gives the row's y and height; rows not laid out
    // yield an empty rect.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const QRect r = visualRect(IndexOf(node, c));
        if (r.isValid())
            return r;
    }
    return {};
}

QRect VirtualTree::GetDisplayRect(VirtualNode *node, int column, bool textOnly) const
{
    const QRect row = rowRect(node);
    if (!row.isValid() || column < 0 || column >= ColumnCount())
        return {};
    // The x position and width come from the header, so the rect covers the full section. With
    // textOnly in MainColumn at level 2, Indent 16 and ButtonWidth 12, the left edge moves right
    // by 44.
    QRect r(header()->sectionViewportPosition(column), row.y(), header()->sectionSize(column), row.height());
    if (textOnly && column == MainColumn)
        r.setLeft(r.left() + GetNodeLevel(node) * Indent + ButtonWidth);
    return r;
}

QRect VirtualTree::buttonRect(VirtualNode *node, const QRect &cell) const
{
    return QRect(cell.left() + GetNodeLevel(node) * Indent, cell.top(), ButtonWidth, cell.height());
}

// Painting.

QString VirtualTree::Text(VirtualNode *node, int column) const
{
    if (!node)
        return {};
    // The node is initialized before OnGetText so the callback sees its data set.
    initNode(node);
    return OnGetText ? OnGetText(node, column) : QString();
}

void VirtualTree::InvalidateNode(VirtualNode *)
{
    // The node is ignored; the whole viewport is repainted.
    viewport()->update();
}

void VirtualTree::SetHotTrack(bool on)
{
    m_hotTrack = on;
    // Mouse tracking makes moves without a pressed button reach viewportEvent; turning hot
    // tracking off clears the hot row but keeps tracking on.
    if (on)
        viewport()->setMouseTracking(true);
    else
        setHotIndex({});
}

VirtualNode *VirtualTree::HotNode() const
{
    return m_hotTrack && m_hot.isValid() ? NodeOf(m_hot) : nullptr;
}

void VirtualTree::setHotIndex(const QModelIndex &index)
{
    // Normalized to column 0, so moving between cells of one row causes no repaint.
    const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    if (row == m_hot)
        return;
    m_hot = row;
    viewport()->update();
}

bool VirtualTree::viewportEvent(QEvent *event)
{
    // Events are only watched here and always go on to the base class.
    if (m_hotTrack) {
        if (event->type() == QEvent::MouseMove)
            setHotIndex(indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            setHotIndex({});
    }
    return QTreeView::viewportEvent(event);
}

// Lines through the indentation: for each ancestor with siblings below, a line
// through the row; for the node, a line up to the row before (its parent or the
// sibling above), down when a sibling follows, and across to its text.
void VirtualTree::paintTreeLines(QPainter &p, VirtualNode *node, const QRect &cell) const
{
    auto hasNext = [](const VirtualNode *n) { return n->Parent && n->Index + 1 < n->Parent->ChildCount(); };
    // The center of the button column at a level; with cell.left 0, Indent 16 and ButtonWidth 9,
    // level 1 gives 20.
    auto lineX = [&](int level) { return cell.left() + level * Indent + (ButtonWidth - 1) / 2; };
    QPen pen(palette().color(QPalette::Mid));
    pen.setDashPattern({1.0, 1.0});
    p.setPen(pen);
    const int level = GetNodeLevel(node);
    const int mid = cell.top() + cell.height() / 2;
    const VirtualNode *ancestor = node;
    // Walks up one ancestor per level, drawing a through-line where that ancestor has later
    // siblings.
    for (int l = level - 1; l >= 0; --l) {
        ancestor = ancestor->Parent;
        if (hasNext(ancestor))
            p.drawLine(lineX(l), cell.top(), lineX(l), cell.bottom());
    }
    const int x = lineX(level);
    // The very first top-level node has no row above, so its line starts at mid.
    const int top = level > 0 || node->Index > 0 ? cell.top() : mid;
    p.drawLine(x, top, x, hasNext(node) ? cell.bottom() : mid);
    p.drawLine(x, mid, cell.left() + level * Indent + ButtonWidth - 1, mid);
}

void VirtualTree::paintCell(QPainter &p, VirtualNode *node, int column, const QRect &cell) const
{
    // Selection fill comes first, so lines, button and text draw over it.
    const bool selected = Selected(node);
    if (selected)
        p.fillRect(cell, palette().highlight());
    QRect textRect = cell.adjusted(TextMargin, 0, -TextMargin, 0);
    if (column == MainColumn) {
        const QRect button = buttonRect(node, cell);
        if (ShowTreeLines && ButtonWidth > 0)
            paintTreeLines(p, node, cell);
        // An 8x8 box centered in the button area; the horizontal bar always shows, and the
        // vertical bar makes it a plus while collapsed.
        if (node->ChildCount() && ButtonWidth > 0) {
            const QRect box(button.center().x() - 4, button.center().y() - 4, 8, 8);
            p.setPen(palette().color(QPalette::Text));
            p.setBrush(palette().base()); // the lines end at the box
            p.drawRect(box);
            p.setBrush(Qt::NoBrush);
            p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (!node->Expanded)
                p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        }
        // The text starts after the button area, which already includes the indentation.
        textRect.setLeft(button.right() + 1 + TextMargin);
    }
    const QString text = Text(node, column);
    if (!text.isEmpty()) {
        QFont f = font();
        if (node == HotNode())
            f.setUnderline(true);
        // OnPaintText may change the font, including the hot underline set just before.
        if (OnPaintText)
            OnPaintText(node, column, f);
        p.setFont(f);
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        QString t = text;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Word wrapping only applies to nodes marked MultiLine.
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | (node->MultiLine ? Qt::TextWordWrap : 0);
        p.drawText(textRect, flags, t);
    }
}

void VirtualTree::paintCellAndAfter(QPainter &p, VirtualNode *node, int column, const QRect &cell) const
{
    // Save/restore keeps callback changes to the painter from leaking into other cells, and the
    // clip keeps all drawing inside the cell.
    p.save();
    p.setClipRect(cell);
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(p, node, column, cell);
    paintCell(p, node, column, cell);
    if (OnAfterCellPaint)
        OnAfterCellPaint(p, node, column, cell);
    p.restore();
}

void VirtualTree::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    VirtualNode *node = NodeOf(index);
    if (!node)
        return;
    const QRect row = option.rect;
    const int viewportWidth = viewport()->width();
    QStyleOptionViewItem cellOption = option;
    // Replaces QTreeView's row drawing. Sections go in visual order, skipping hidden ones and
    // those entirely outside the viewport, and each cell's rect comes from the header.
    for (int v = 0; v < header()->count(); ++v) {
        const int column = header()->logicalIndex(v);
        if (header()->isSectionHidden(column))
            continue;
        const QRect cell(header()->sectionViewportPosition(column), row.top(), header()->sectionSize(column),
                         row.height());
        if (cell.right() < 0 || cell.left() >= viewportWidth)
            continue;
        cellOption.rect = cell;
        itemDelegate()->paint(painter, cellOption, IndexOf(node, column));
    }
}

void VirtualTree::AutoFitColumn(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const QFontMetrics fm(font());
    int width = 0;
    // Only nodes whose ancestors are all expanded count.
    for (VirtualNode *n = GetFirst(); n; n = GetNext(n)) {
        bool shown = true;
        for (VirtualNode *p = n->Parent; p && p != m_root.get(); p = p->Parent)
            shown = shown && p->Expanded;
        if (!shown)
            continue;
        QString t = Text(n, column);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        int w = 0;
        // The widest line of a multi-line text sets the node's width.
        for (const QString &line : t.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        if (column == MainColumn)
            w += GetNodeLevel(n) * Indent + ButtonWidth;
        // Example: a text 50 wide at level 1 in MainColumn with Indent 16, ButtonWidth 12 and
        // TextMargin 4 gives 50+16+12+8 = 86. An empty tree gives 0, which SetColumnWidth raises
        // to MinWidth.
        width = std::max(width, w + 2 * TextMargin);
    }
    SetColumnWidth(column, width);
}

// Keyboard and mouse.

void VirtualTree::moveColumnFocus(int step)
{
    // Steps through visual positions, skipping hidden sections, so focus follows the on-screen
    // column order.
    int visual = header()->visualIndex(m_focusedColumn);
    for (visual += step; visual >= 0 && visual < header()->count(); visual += step) {
        const int column = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(column)) {
            SetFocusedColumn(column);
            if (VirtualNode *n = FocusedNode())
                scrollToCell(IndexOf(n, column));
            return;
        }
    }
    // Beyond the first column Left folds the row or goes to its parent; beyond the last Right unfolds it.
    VirtualNode *n = FocusedNode();
    if (!n)
        return;
    // Left at the edge collapses an open node, or else focuses its parent; Right at the edge
    // expands a node with children.
    if (step < 0) {
        if (n->Expanded && n->ChildCount())
            SetExpanded(n, false);
        else if (VirtualNode *parent = NodeParent(n))
            SetFocusedNode(parent);
    } else if (n->ChildCount()) {
        SetExpanded(n, true);
    }
}

void VirtualTree::keyPressEvent(QKeyEvent *event)
{
    // OnKeyDown returns true to consume the key entirely.
    if (OnKeyDown && OnKeyDown(event))
        return;
    // The keypad flag is masked so keypad arrows count as plain arrows.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (mods == Qt::NoModifier) {
            moveColumnFocus(event->key() == Qt::Key_Left ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_F2:
        if (mods == Qt::NoModifier) {
            EditNode(FocusedNode(), m_focusedColumn);
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Navigation goes to QTreeView, but only without Alt.
        if (!(mods & Qt::AltModifier)) {
            // A row that takes the focus from none takes it in the focused column.
            const bool none = !FocusedNode();
            const int column = m_focusedColumn;
            QTreeView::keyPressEvent(event);
            if (none && FocusedNode())
                SetFocusedColumn(column);
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    // Printable keys without Ctrl or Alt go to OnKeyPress instead of Qt's keyboard search.
    if (!text.isEmpty() && text[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar c = text[0];
        if (OnKeyPress)
            OnKeyPress(c);
        return;
    }
    // Keys not handled here are ignored so the parent widget can receive them.
    event->ignore();
}

void VirtualTree::mousePressEvent(QMouseEvent *event)
{
    // A click commits any open edit first.
    if (IsEditing())
        EndEditNode();
    const QModelIndex index = indexAt(event->position().toPoint());
    VirtualNode *node = NodeOf(index);
    if (node && event->button() == Qt::LeftButton && index.column() == MainColumn && node->ChildCount()) {
        const QRect cell = GetDisplayRect(node, MainColumn, false);
        // A hit on the button toggles expansion, and the base class still handles the click as a
        // selection.
        if (buttonRect(node, cell).contains(event->position().toPoint()))
            SetExpanded(node, !node->Expanded);
    }
    QTreeView::mousePressEvent(event);
}

void VirtualTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base class is not called, so a double click only starts editing and does nothing off the
    // rows.
    if (VirtualNode *node = NodeOf(index))
        EditNode(node, index.column());
}

// In-place editing.

bool VirtualTree::EditNode(VirtualNode *node, int column)
{
    if (!node || column < 0 || column >= ColumnCount())
        return false;
    // A running edit must commit first; if it refuses, the new one does not start.
    if (IsEditing() && !EndEditNode())
        return false;
    SetFocusedColumn(column);
    if (FocusedNode() != node)
        SetFocusedNode(node);
    // Focus moves to the cell before OnEditing, so it stays moved even when the edit is vetoed.
    if (OnEditing && !OnEditing(node, column))
        return false;
    if (!OnCreateEditor)
        return false;
    std::unique_ptr<VirtualEditLink> link = OnCreateEditor(node, column);
    if (!link || !link->PrepareEdit(this, node, column))
        return false;
    // The node is scrolled into view before the bounds are read, so the editor gets the cell's
    // current rect.
    ScrollIntoView(node);
    m_editLink = std::move(link);
    m_editLink->SetBounds(GetDisplayRect(node, column, false));
    m_editLink->BeginEdit();
    return true;
}

bool VirtualTree::EndEditNode()
{
    // m_ending blocks re-entry, for example from a focus change raised while the editor finishes.
    if (!m_editLink || m_ending)
        return false;
    m_ending = true;
    const bool ok = m_editLink->EndEdit();
    // A link whose EndEdit returns false stays, and editing goes on.
    if (ok)
        m_editLink.reset();
    m_ending = false;
    viewport()->update();
    return ok;
}

bool VirtualTree::CancelEditNode()
{
    // Guarded like EndEditNode; a refused cancel keeps the editor open.
    if (!m_editLink || m_ending)
        return false;
    m_ending = true;
    const bool ok = m_editLink->CancelEdit();
    if (ok)
        m_editLink.reset();
    m_ending = false;
    viewport()->update();
    return ok;
}
