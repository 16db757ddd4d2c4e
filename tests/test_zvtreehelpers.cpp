// Value trees of the library's windows.
#include "uZvVTVUtils.h"

#include <gtest/gtest.h>

TEST(ZvVTVUtils, AddGetFindAndFocus)
{
    VirtualTree tree;
    tree.SetColumnCount(1);
    VTVInitStringTree(&tree);
    // a is a root holding 10; b and c are children of a; d is a second root; c and d both hold 30,
    // and c comes first in tree order.
    VirtualNode *a = VTVAddData(&tree, VTVIntData(10), nullptr);
    VirtualNode *b = VTVAddData(&tree, nullptr, a);
    VirtualNode *c = VTVAddData(&tree, VTVIntData(30), a);
    VirtualNode *d = VTVAddData(&tree, VTVIntData(30), nullptr);
    EXPECT_EQ(tree.GetNodeLevel(c), 1);
    EXPECT_EQ(VTVDataInt(VTVGetData(&tree, a)), 10);
    EXPECT_EQ(VTVGetData(&tree, nullptr), nullptr);
    // Neither a null node nor the root node yields data.
    EXPECT_EQ(VTVGetData(&tree, tree.RootNode()), nullptr);
    // nullptr is never found, even where nodes hold it; the first holder wins.
    EXPECT_EQ(VTVFindData(&tree, nullptr), nullptr);
    EXPECT_EQ(VTVSelectData(&tree, nullptr), nullptr);
    // Of the two holders of 30, the search returns c, the first met in tree order.
    EXPECT_EQ(VTVFindData(&tree, VTVIntData(30)), c);
    EXPECT_EQ(VTVFindData(&tree, VTVIntData(99)), nullptr);
    VTVSetData(&tree, b, VTVIntData(20));
    EXPECT_EQ(VTVFindData(&tree, VTVIntData(20)), b);
    // With nothing focused there is no focused data.
    EXPECT_EQ(VTVFocusedData(&tree), nullptr);
    // Selecting by value both selects and focuses the first holder.
    EXPECT_EQ(VTVSelectData(&tree, VTVIntData(30)), c);
    EXPECT_EQ(VTVDataInt(VTVFocusedData(&tree)), 30);
    EXPECT_TRUE(tree.Selected(c));
    // With the last flag true the new node replaces the selection, so c loses it; with false, a is
    // added and d stays selected.
    EXPECT_TRUE(VTVSelect(&tree, d, false, true));
    EXPECT_FALSE(tree.Selected(c));
    EXPECT_TRUE(tree.Selected(d));
    EXPECT_TRUE(VTVSelect(&tree, a, false, false));
    EXPECT_TRUE(tree.Selected(d));
    EXPECT_TRUE(tree.Selected(a));
    // A null node returns false and leaves the selection as it was.
    EXPECT_FALSE(VTVSelect(&tree, nullptr, true, true));
    EXPECT_TRUE(tree.Selected(a));
}

TEST(ZvVTVUtils, SelectExpandsAncestorsOnlyWhenAsked)
{
    VirtualTree tree;
    tree.SetColumnCount(1);
    VTVInitDrawTree(&tree);
    VirtualNode *a = VTVAddData(&tree, VTVIntData(1), nullptr);
    VirtualNode *b = VTVAddData(&tree, VTVIntData(2), a);
    VirtualNode *c = VTVAddData(&tree, VTVIntData(3), b);
    ASSERT_FALSE(tree.Expanded(a));
    // The third flag expands every ancestor, a and b, so the deep node c is visible when focused.
    EXPECT_TRUE(VTVSelect(&tree, c, true, true));
    EXPECT_TRUE(tree.Expanded(a));
    EXPECT_TRUE(tree.Expanded(b));
    EXPECT_EQ(tree.FocusedNode(), c);
    tree.SetExpanded(a, false);
    tree.SetExpanded(b, false);
    // With the third flag false b is still focused and selected, but its collapsed parent a stays
    // collapsed.
    EXPECT_TRUE(VTVSelect(&tree, b, false, true));
    EXPECT_EQ(tree.FocusedNode(), b);
    EXPECT_TRUE(tree.Selected(b));
    EXPECT_FALSE(tree.Expanded(a));
}

TEST(ZvVTVUtils, FreeingTheTreeFreesNoValue)
{
    struct Probe {
        bool *alive;
        // Its destructor clears alive, so any attempt to free the stored value would show in the
        // flag.
        ~Probe() { *alive = false; }
    };
    bool alive = true;
    Probe probe{&alive};
    {
        VirtualTree tree;
        VTVInitStringTree(&tree);
        VirtualNode *n = VTVAddData(&tree, &probe, nullptr);
        // Both deleting a node and destroying the tree with a node still holding the pointer must
        // leave the value alone; the tree does not own it.
        tree.DeleteNode(n);
        VTVAddData(&tree, &probe, nullptr);
    }
    EXPECT_TRUE(alive);
}
