// The tree-table stand-in and the object-tree helpers.
#include "uSpTBXUtils.h"
#include "uVTVUtils.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A TObject carrying an int so tests can tell objects apart. The Fixture gives them the values 0
// to 4.
struct Obj : TObject {
    explicit Obj(int v = 0) : value(v) {}
    int value;
};

// An edit link that accepts every edit and counts EndEdit and CancelEdit calls into integers owned
// by the test. It keeps the bounds it is given so a test can compare them with the cell rectangle.
struct Editor : VirtualEditLink {
    int *ended, *cancelled;
    QRect bounds;
    Editor(int *e, int *c) : ended(e), cancelled(c) {}
    bool PrepareEdit(VirtualTree *, VirtualNode *, int) override { return true; }
    void SetBounds(const QRect &r) override { bounds = r; }
    QRect GetBounds() const override { return bounds; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { ++*ended; return true; }
    bool CancelEdit() override { ++*cancelled; return true; }
};

// a (a1, a2 (a21)), b
struct Fixture {
    VirtualTree tree;
    TZvObjectList objects;
    Obj *a, *a1, *a2, *a21, *b;
    VirtualNode *na, *na1, *na2, *na21, *nb;
    Fixture()
    {
        // Column widths are 60, 70, 80 and 90. Columns 2 and 3, at 80 and 90, are the ones used by
        // the cell-rectangle test.
        tree.SetColumnCount(4);
        for (int c = 0; c < 4; ++c)
            tree.SetColumnWidth(c, 60 + c * 10);
        // The tree is set up for objects before any node is added.
        VTVInitObjectTree(&tree);
        for (int i = 0; i < 5; ++i)
            objects.Add(new Obj(i));
        // List items 0 to 4 become a, a1, a2, a21 and b in that order.
        a = static_cast<Obj *>(objects.Items(0));
        a1 = static_cast<Obj *>(objects.Items(1));
        a2 = static_cast<Obj *>(objects.Items(2));
        a21 = static_cast<Obj *>(objects.Items(3));
        b = static_cast<Obj *>(objects.Items(4));
        na = VTVAddObjectNode(&tree, a, nullptr);
        na1 = VTVAddObjectNode(&tree, a1, na);
        na2 = VTVAddObjectNode(&tree, a2, na);
        na21 = VTVAddObjectNode(&tree, a21, na2);
        nb = VTVAddObjectNode(&tree, b, nullptr);
        // Every node is expanded and the tree is shown, so visualRect and key handling work on
        // laid-out rows.
        tree.FullExpand();
        tree.resize(400, 300);
        tree.show();
    }
};
} // namespace

TEST(VirtualTree, WalkLevelsAndParents)
{
    Fixture f;
    std::vector<VirtualNode *> order;
    // GetFirst and GetNext walk depth first: each parent comes before its children.
    for (VirtualNode *n = f.tree.GetFirst(); n; n = f.tree.GetNext(n))
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<VirtualNode *>{f.na, f.na1, f.na2, f.na21, f.nb}));
    EXPECT_EQ(f.tree.TotalCount(), 5);
    EXPECT_EQ(f.tree.GetNodeLevel(f.na), 0);
    EXPECT_EQ(f.tree.GetNodeLevel(f.na21), 2);
    EXPECT_EQ(f.tree.NodeParent(f.na), nullptr);
    EXPECT_EQ(f.tree.NodeParent(f.na21), f.na2);
    // Deleting a2 also removes a21, so 5 nodes drop to 3 and b follows a1.
    f.tree.DeleteNode(f.na2);
    EXPECT_EQ(f.tree.TotalCount(), 3);
    EXPECT_EQ(f.tree.GetNext(f.na1), f.nb);
    EXPECT_EQ(f.objects.Count(), 5); // freeing nodes frees no object
}

TEST(VirtualTree, InsertModes)
{
    Fixture f;
    Obj x, y, z, w;
    // Inserting before a2 takes its index 1 and pushes a2 to index 2.
    VirtualNode *before = VTVInsertObjectNode(&f.tree, &x, f.na2, amInsertBefore);
    EXPECT_EQ(before->Index, 1);
    EXPECT_EQ(f.na2->Index, 2);
    // A null target with insert-before puts the node first among the top-level nodes; with
    // add-child-last it puts the node last.
    VirtualNode *first = VTVInsertObjectNode(&f.tree, &y, nullptr, amInsertBefore);
    EXPECT_EQ(f.tree.GetFirst(), first);
    VirtualNode *last = VTVInsertObjectNode(&f.tree, &z, nullptr, amAddChildLast);
    EXPECT_EQ(f.tree.RootNode()->Child(f.tree.RootNode()->ChildCount() - 1), last);
    VirtualNode *child = VTVInsertObjectNode(&f.tree, &w, f.na, amAddChildFirst);
    EXPECT_EQ(f.na->Child(0), child);
    EXPECT_EQ(VTVNodeObject(&f.tree, child), &w);
}

TEST(VirtualTree, FindSelectAndNeighbour)
{
    Fixture f;
    f.tree.SetExpanded(f.na2, false);
    EXPECT_EQ(VTVFindNodeByObject(&f.tree, f.a21), f.na21); // under a collapsed node
    // When an object hangs in two nodes, the search returns the one met first in walk order, na21,
    // not the twin added at the end.
    VirtualNode *twin = VTVAddObjectNode(&f.tree, f.a21, nullptr);
    EXPECT_EQ(VTVFindNodeByObject(&f.tree, f.a21), f.na21);
    EXPECT_NE(twin, f.na21);
    EXPECT_EQ(VTVFindNodeByObject(&f.tree, nullptr), nullptr);
    Obj stranger;
    // An object in no node gives null.
    EXPECT_EQ(VTVSelectObject(&f.tree, &stranger), nullptr);

    EXPECT_TRUE(VTVSelectNode(&f.tree, f.na1));
    EXPECT_EQ(VTVFocusedObject(&f.tree), f.a1);
    EXPECT_TRUE(f.tree.Selected(f.na1));
    // A null node is refused and leaves the focus and the selection as they were.
    EXPECT_FALSE(VTVSelectNode(&f.tree, nullptr));
    EXPECT_EQ(f.tree.FocusedNode(), f.na1);
    EXPECT_TRUE(f.tree.Selected(f.na1));
    // Selecting b deselects a1: one row is selected at a time.
    EXPECT_EQ(VTVSelectObject(&f.tree, f.b), f.nb);
    EXPECT_FALSE(f.tree.Selected(f.na1));

    // The neighbour is the next sibling, the previous one for a last child, and null for an only
    // child.
    EXPECT_EQ(VTVNeighbourNode(&f.tree, f.na21), nullptr); // only child
    EXPECT_EQ(VTVNeighbourNode(&f.tree, f.na2), f.na1);    // last child: previous
    EXPECT_EQ(VTVNeighbourNode(&f.tree, f.na1), f.na2);
    EXPECT_EQ(VTVNodeObject(&f.tree, f.tree.RootNode()), nullptr);
    EXPECT_EQ(VTVNodeObject(&f.tree, nullptr), nullptr);
}

TEST(VirtualTree, CollapsingCanBeRefused)
{
    Fixture f;
    f.tree.FullExpand();
    // The handler returns true to allow a collapse, so only a may collapse. A refused SetExpanded
    // returns false and the node stays expanded.
    f.tree.OnCollapsing = [&](VirtualNode *n) { return n == f.na; };
    EXPECT_FALSE(f.tree.SetExpanded(f.na2, false));
    EXPECT_TRUE(f.tree.Expanded(f.na2));
    EXPECT_TRUE(f.tree.SetExpanded(f.na, false));
    EXPECT_FALSE(f.tree.isExpanded(f.tree.IndexOf(f.na, 0)));
}

// Leaves expanded within an update show a first child added or moved in later,
// as nodes that had children then do.
TEST(VirtualTree, ExpandedLeavesShowTheirFirstChild)
{
    Fixture f;
    // FullExpand inside an update also marks the leaves a1 and a21 as expanded.
    f.tree.BeginUpdate();
    f.tree.FullExpand();
    f.tree.EndUpdate();
    ASSERT_TRUE(f.tree.isExpanded(f.tree.IndexOf(f.na2, 0)));
    Obj x;
    // a1 had no child when it was expanded, yet its new child has a valid visual rect; moving b
    // under a21 behaves the same.
    VirtualNode *added = VTVInsertObjectNode(&f.tree, &x, f.na1, amAddChildLast);
    EXPECT_TRUE(f.tree.isExpanded(f.tree.IndexOf(f.na1, 0)));
    EXPECT_TRUE(f.tree.visualRect(f.tree.IndexOf(added, 0)).isValid());
    f.tree.MoveTo(f.nb, f.na21, amAddChildLast);
    EXPECT_TRUE(f.tree.isExpanded(f.tree.IndexOf(f.na21, 0)));
    EXPECT_TRUE(f.tree.visualRect(f.tree.IndexOf(f.nb, 0)).isValid());
}

TEST(VirtualTree, HeightsAndCellRects)
{
    Fixture f;
    int measured = 0;
    // Each measure adds 5 to the proposed height and is counted.
    f.tree.OnMeasureItem = [&](VirtualNode *, int proposed) {
        ++measured;
        return proposed + 5;
    };
    f.tree.SetDefaultNodeHeight(20);
    VirtualNode *x = f.tree.AddChild(nullptr);
    VirtualNode *y = f.tree.AddChild(nullptr);
    // x is measured from its own 30, giving 35, and is not measured again on the second query. y
    // is measured from the default 20, giving 25. That makes two measures in all.
    f.tree.SetNodeHeight(x, 30);
    EXPECT_EQ(f.tree.NodeHeight(x), 35); // measured once, from its own height
    EXPECT_EQ(f.tree.NodeHeight(x), 35);
    EXPECT_EQ(f.tree.NodeHeight(y), 25);
    EXPECT_EQ(measured, 2);
    VTVSetNodeHeights(&f.tree, 22);
    EXPECT_EQ(f.tree.NodeHeight(f.na), 22);
    EXPECT_EQ(f.tree.NodeHeight(f.na21), 22);
    QApplication::processEvents();
    // Events are processed and the layout redone so the display rects reflect the 22-pixel
    // heights.
    f.tree.doItemsLayout();

    const QRect c2 = f.tree.GetDisplayRect(f.na1, 2, false);
    const QRect c3 = f.tree.GetDisplayRect(f.na1, 3, false);
    EXPECT_EQ(c2.height(), 22);
    EXPECT_EQ(c2.width(), 80);
    EXPECT_EQ(VTVCellsRect(&f.tree, f.na1, {2}, false), c2);
    EXPECT_EQ(VTVCellsRect(&f.tree, f.na1, {2, 3}, false), c2.united(c3));
    EXPECT_EQ(VTVCellsRect(&f.tree, f.na1, {}, false), QRect());
    // Columns 2 and 3 are adjacent, so their union is 80 + 90 = 170 wide.
    EXPECT_EQ(VTVCellsRect(&f.tree, f.na1, {2, 3}, false).width(), 80 + 90);
}

TEST(VirtualTree, KeysMoveColumnsAndStartEdits)
{
    Fixture f;
    // With column 1 hidden, Right from column 0 lands on column 2, and Down keeps that column.
    f.tree.SetColumnVisible(1, false);
    VTVSelectNode(&f.tree, f.na1);
    f.tree.SetFocusedColumn(0);
    f.tree.setFocus();
    QTest::keyClick(&f.tree, Qt::Key_Right);
    EXPECT_EQ(f.tree.FocusedColumn(), 2); // the hidden column is stepped over
    QTest::keyClick(&f.tree, Qt::Key_Down);
    EXPECT_EQ(f.tree.FocusedNode(), f.na2);
    EXPECT_EQ(f.tree.FocusedColumn(), 2);

    QString typed;
    f.tree.OnKeyPress = [&](QChar &c) { typed += c; };
    for (const QString &t : {QStringLiteral("ж"), QStringLiteral("1")}) {
        // The events carry key code 0 and only text, so each character, Cyrillic included, reaches
        // OnKeyPress.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, t);
        QApplication::sendEvent(&f.tree, &press);
    }
    EXPECT_EQ(typed, QStringLiteral("ж1"));

    int ended = 0, cancelled = 0, created = 0;
    // Only column 2 may be edited. The editor factory counts how often it is asked for an editor.
    f.tree.OnEditing = [](VirtualNode *, int column) { return column == 2; };
    f.tree.OnCreateEditor = [&](VirtualNode *, int) {
        ++created;
        return std::make_unique<Editor>(&ended, &cancelled);
    };
    EXPECT_FALSE(f.tree.EditNode(f.na2, 3));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(f.tree.FocusedColumn(), 3); // the refused cell keeps the focus
    f.tree.SetFocusedColumn(2);
    // F2 edits the focused cell, and the editor is given that cell's display rect as its bounds.
    QTest::keyClick(&f.tree, Qt::Key_F2);
    EXPECT_TRUE(f.tree.IsEditing());
    EXPECT_EQ(f.tree.EditLink()->GetBounds(), f.tree.GetDisplayRect(f.na2, 2, false));
    EXPECT_TRUE(f.tree.CancelEditNode());
    EXPECT_EQ(cancelled, 1);
    // Starting a second edit ends the first through EndEdit, not CancelEdit.
    EXPECT_TRUE(f.tree.EditNode(f.na1, 2));
    EXPECT_TRUE(f.tree.EditNode(f.na2, 2)); // a new edit ends the running one
    EXPECT_EQ(ended, 1);
    f.tree.DeleteNode(f.na2); // deleting the edited row cancels the edit
    EXPECT_FALSE(f.tree.IsEditing());
    EXPECT_EQ(cancelled, 2);
}

TEST(VirtualTree, ColumnsFromSettings)
{
    VirtualTree tree;
    tree.SetColumnCount(3);
    // A CR LF in a caption becomes a single line feed in the header data.
    tree.SetColumnCaption(0, "a\r\nb");
    EXPECT_EQ(tree.model()->headerData(0, Qt::Horizontal).toString(), "a\nb");
    // The column's Hint is served as the header tooltip.
    tree.Column(1).Hint = "hint";
    EXPECT_EQ(tree.model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "hint");
    tree.SetColumnWidth(1, 20);
    // Setting a minimum after the width raises the current 20 to 50. With the maximum at 60, a
    // width of 0 becomes 50 and a width of 100 becomes 60.
    tree.SetColumnMinWidth(1, 50);
    EXPECT_EQ(tree.ColumnWidth(1), 50);
    tree.SetColumnMaxWidth(1, 60);
    tree.SetColumnWidth(1, 0);
    EXPECT_EQ(tree.ColumnWidth(1), 50);
    tree.SetColumnWidth(1, 100);
    EXPECT_EQ(tree.ColumnWidth(1), 60);
    tree.header()->resizeSection(1, 5); // a drag keeps to the limits too
    EXPECT_EQ(tree.ColumnWidth(1), 50);
    // Moving column 2 to position 0 shifts column 0 to position 1.
    tree.SetColumnPosition(2, 0);
    EXPECT_EQ(tree.ColumnPosition(2), 0);
    EXPECT_EQ(tree.ColumnPosition(0), 1);
}

TEST(SpTBX, PercentOfTheStandardFont)
{
    QWidget form;
    auto *item = new QLabel(&form);
    // Only widgets that carry the FontSizePercent property are changed; the other label keeps its
    // font.
    item->setProperty("FontSizePercent", 100);
    auto *other = new QLabel(&form);
    const QFont otherFont = other->font();
    SpTBXSetFormFontSize(&form, 10);
    EXPECT_EQ(item->property("FontSizePercent").toInt(), 125);
    EXPECT_EQ(other->font(), otherFont);
    const struct {
        int size, percent;
    } cases[] = {{6, 75}, {8, 100}, {12, 150}, {20, 250}, {9, 112}};
    for (const auto &c : cases) {
        SpTBXSetItemFontSize(item, c.size);
        EXPECT_EQ(item->property("FontSizePercent").toInt(), c.percent) << c.size;
    }
}

TEST(VirtualTree, MovesAndLevelNeighbours)
{
    Fixture f; // a (a1, a2 (a21)), b
    Obj c, c1;
    // The tree is now a (a1, a2 (a21)), b, c (c1).
    VirtualNode *nc = VTVAddObjectNode(&f.tree, &c, nullptr);
    VirtualNode *nc1 = VTVAddObjectNode(&f.tree, &c1, nc);
    f.tree.FullExpand();
    // Previous and next nodes of a level, seen from the ancestor on that level.
    EXPECT_EQ(f.tree.GetPreviousLevel(f.na2, 1), f.na1);
    EXPECT_EQ(f.tree.GetPreviousLevel(f.na1, 1), nullptr);
    // Level 1 runs a1, a2, c1, because b adds no node on that level.
    EXPECT_EQ(f.tree.GetPreviousLevel(nc1, 1), f.na2); // b has no children: skipped
    EXPECT_EQ(f.tree.GetNextLevel(f.na2, 1), nc1);
    // a21's ancestor on level 0 is a, which is first, so nothing comes before it; b comes after
    // it.
    EXPECT_EQ(f.tree.GetPreviousLevel(f.na21, 0), nullptr);
    EXPECT_EQ(f.tree.GetNextLevel(f.na21, 0), f.nb);
    EXPECT_EQ(f.tree.GetPreviousLevel(f.na, -1), nullptr);

    VTVSelectNode(&f.tree, f.na1);
    // Moving a1 after a2 makes it a's second child, and the focus follows the node.
    f.tree.MoveTo(f.na1, f.na2, amInsertAfter);
    EXPECT_EQ(f.na->Child(1), f.na1);
    EXPECT_EQ(f.na1->Index, 1);
    EXPECT_EQ(f.tree.FocusedNode(), f.na1);
    // c now holds a2 and c1, which gives two model rows under it.
    f.tree.MoveTo(f.na2, nc, amAddChildFirst); // children go with it
    EXPECT_EQ(nc->Child(0), f.na2);
    EXPECT_EQ(f.na2->Child(0), f.na21);
    EXPECT_EQ(f.tree.NodeParent(f.na21), f.na2);
    EXPECT_EQ(f.tree.model()->rowCount(f.tree.IndexOf(nc, 0)), 2);
    f.tree.MoveTo(nc, f.na2, amAddChildLast); // never into its own subtree
    EXPECT_EQ(f.tree.NodeParent(nc), nullptr);
    // Deleting c's children removes a2, a21 and c1, leaving a, a1, b and c.
    f.tree.DeleteChildren(nc);
    EXPECT_EQ(nc->ChildCount(), 0);
    EXPECT_EQ(f.tree.TotalCount(), 4);
}

// Rows measured again after a column got another width are laid out at their new
// heights, whether the width came from the column itself or from the table's own
// width taken up by a stretching column (whose header tells of it before it holds it).
TEST(VirtualTree, RowsTakeTheirNewHeightsAfterRemeasuring)
{
    Fixture f;
    f.tree.SetDefaultNodeHeight(20);
    // Column 1's text wraps: the narrower the column, the taller the row; a1 has the longest text.
    f.tree.OnMeasureItem = [&f](VirtualNode *n, int) {
        const int chars = n == f.na1 ? 120 : 10;
        const int perLine = std::max(1, f.tree.ColumnWidth(1) / 8);
        return std::max(20, 20 * ((chars + perLine - 1) / perLine));
    };
    // Every resize of column 1, from a call or from stretching, asks for the rows to be measured
    // again.
    QObject::connect(f.tree.header(), &QHeaderView::sectionResized, &f.tree, [&f](int column) {
        if (column == 1)
            f.tree.RemeasureNodes();
    });
    const auto laidOut = [&f](VirtualNode *n) { return f.tree.visualRect(f.tree.IndexOf(n, 1)); };
    // Each row's laid-out height must equal its NodeHeight, and the rows must follow one another
    // without gaps from the top of a.
    const auto expectRowsAsMeasured = [&](const char *step) {
        QApplication::processEvents();
        int y = laidOut(f.na).top();
        for (VirtualNode *n = f.tree.GetFirst(); n; n = f.tree.GetNext(n)) {
            EXPECT_EQ(laidOut(n).height(), f.tree.NodeHeight(n)) << step;
            EXPECT_EQ(laidOut(n).top(), y) << step;
            y += f.tree.NodeHeight(n);
        }
    };
    expectRowsAsMeasured("first");
    const int wide = f.tree.NodeHeight(f.na1);

    f.tree.SetColumnWidth(1, 40); // a1 grows
    expectRowsAsMeasured("narrow");
    EXPECT_GT(f.tree.NodeHeight(f.na1), wide);

    f.tree.SetColumnWidth(1, 41); // nothing grows
    expectRowsAsMeasured("same heights");

    f.tree.SetAutoSizeColumn(1);
    f.tree.resize(900, 300);
    expectRowsAsMeasured("stretched");
    // Two lines for 120 characters means perLine is at least 60, so the stretched column is at
    // least 480 pixels wide.
    EXPECT_EQ(f.tree.NodeHeight(f.na1), 40) << f.tree.ColumnWidth(1); // two lines in the stretched column
    f.tree.resize(300, 300);
    expectRowsAsMeasured("shrunk");
    EXPECT_GT(f.tree.NodeHeight(f.na1), 20);

    // A measured row that goes is no longer measured again.
    f.tree.DeleteNode(f.na2);
    f.tree.resize(500, 300);
    expectRowsAsMeasured("after a delete");
    // Remeasuring an emptied tree must cope with having no rows at all.
    f.tree.Clear();
    f.tree.RemeasureNodes();
    QApplication::processEvents();
}

// A hidden tree scrolls to its focused row once it is shown.
TEST(VirtualTree, HiddenTreeShowsItsFocusedRow)
{
    VirtualTree tree;
    tree.SetColumnCount(2);
    tree.SetDefaultNodeHeight(20);
    tree.BeginUpdate();
    std::vector<VirtualNode *> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(tree.AddChild(nullptr));
    tree.EndUpdate();
    // At 300×200, only about ten rows of 20 pixels fit, so row 150 starts out of view.
    tree.resize(300, 200);
    VTVSelectNode(&tree, rows[150]);
    // Keys handled while the tree is hidden still move the focused column and keep the focused
    // node.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&tree, &right);
    EXPECT_EQ(tree.FocusedNode(), rows[150]);
    EXPECT_EQ(tree.FocusedColumn(), 1);
    // The check is made after showing and processing events: row 150 must then lie inside the
    // viewport.
    tree.show();
    QApplication::processEvents();
    const QRect row = tree.visualRect(tree.IndexOf(rows[150], 1));
    EXPECT_TRUE(tree.viewport()->rect().contains(row)) << row.y();
    EXPECT_TRUE(tree.Selected(rows[150]));
}
