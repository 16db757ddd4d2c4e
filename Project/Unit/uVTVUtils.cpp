/*
 * Binds each node of a VirtualTree to one model object through the node's Data pointer, so callers
 * can add, insert, find, select and measure nodes by object. VTVInitObjectTree sets the tree's
 * free-node handler, which only clears Data and leaves the objects to the lists that hold them.
 * Lookup by object walks the nodes from GetFirst with GetNext, so its cost grows with the size of
 * the tree. The root node never yields an object.
 */
#include "uVTVUtils.h"

TVTV VTV;

void TVTV::FreeNode(VirtualTree *, VirtualNode *node)
{
    node->Data = nullptr; // the model lists own the objects
}

void VTVInitObjectTree(VirtualTree *tree)
{
    tree->OnFreeNode = [tree](VirtualNode *node) { VTV.FreeNode(tree, node); };
}

VirtualNode *VTVAddObjectNode(VirtualTree *tree, TObject *object, VirtualNode *parentNode)
{
    return tree->AddChild(parentNode, object);
}

void VTVAddObjects(VirtualTree *tree, const TZvObjectList *list, VirtualNode *parentNode)
{
    for (int i = 0; i < list->Count(); ++i)
        VTVAddObjectNode(tree, list->Items(i), parentNode);
}

VirtualNode *VTVInsertObjectNode(VirtualTree *tree, TObject *object, VirtualNode *refNode,
                                 VirtualAttachMode mode)
{
    return tree->InsertNode(refNode, mode, object);
}

void VTVSetNodeObject(VirtualTree *, VirtualNode *node, TObject *object)
{
    if (node)
        node->Data = object;
}

TObject *VTVNodeObject(VirtualTree *tree, VirtualNode *node)
{
    // The root node reads as nullptr even if its Data is set, just like a missing node.
    if (!node || node == tree->RootNode())
        return nullptr;
    return static_cast<TObject *>(node->Data);
}

TObject *VTVFocusedObject(VirtualTree *tree)
{
    return VTVNodeObject(tree, tree->FocusedNode());
}

VirtualNode *VTVFindNodeByObject(VirtualTree *tree, const TObject *object)
{
    if (!object)
        return nullptr;
    // Linear search: the first node whose Data equals the pointer wins, so an object added twice
    // is found at its first place.
    for (VirtualNode *n = tree->GetFirst(); n; n = tree->GetNext(n))
        if (n->Data == object)
            return n;
    return nullptr;
}

bool VTVSelectNode(VirtualTree *tree, VirtualNode *node)
{
    if (!node)
        return false;
    // Clearing first leaves a single selected node, which is also the focused one.
    tree->ClearSelection();
    tree->SetFocusedNode(node);
    tree->SetSelected(node, true);
    return true;
}

VirtualNode *VTVSelectObject(VirtualTree *tree, const TObject *object)
{
    VirtualNode *node = VTVFindNodeByObject(tree, object);
    if (node)
        VTVSelectNode(tree, node);
    return node;
}

VirtualNode *VTVNeighbourNode(VirtualTree *, VirtualNode *node)
{
    if (!node || !node->Parent)
        return nullptr;
    VirtualNode *parent = node->Parent;
    // Example: with three children, index 2 has no next sibling, so the child at index 1 is
    // returned; an only child gives nullptr.
    if (node->Index + 1 < parent->ChildCount())
        return parent->Child(node->Index + 1);
    if (node->Index > 0)
        return parent->Child(node->Index - 1);
    return nullptr;
}

void VTVSetNodeHeights(VirtualTree *tree, int height)
{
    for (VirtualNode *n = tree->GetFirst(); n; n = tree->GetNext(n))
        tree->SetNodeHeight(n, height);
}

QRect VTVCellsRect(VirtualTree *tree, VirtualNode *node, const std::vector<int> &columns, bool textOnly)
{
    QRect r;
    // A null QRect united with a cell gives that cell, so the first column starts the union.
    for (int column : columns)
        r = r.united(tree->GetDisplayRect(node, column, textOnly));
    return r;
}
