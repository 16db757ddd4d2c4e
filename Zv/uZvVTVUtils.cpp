/*
 * Lets a VirtualTree's nodes carry untyped data pointers that the tree never owns.
 * VTVInitStringTree, which VTVInitDrawTree simply calls, creates the shared TVTV object on demand.
 * It also hooks OnFreeNode so that freeing a node only clears its Data. The other functions add,
 * set, get, find and select nodes by that pointer, treating a null node or the root as having no
 * data. VTVChooserMouse turns a double click or a right press into selecting the node under the
 * pointer.
 */
#include "uZvVTVUtils.h"

#include <QMouseEvent>

namespace uZvVTVUtils {

TVTV *VTV = nullptr;

void TVTV::FreeNode(VirtualTree *, VirtualNode *Node)
{
    Node->Data = nullptr; // values are never owned by the tree
}

void Initialize()
{
    // Every tree set-up calls this, so the shared object is created only once.
    if (!VTV)
        VTV = new TVTV;
}

void Finalize()
{
    delete VTV;
    VTV = nullptr;
}

} // namespace uZvVTVUtils

using uZvVTVUtils::VTV;

void VTVInitStringTree(VirtualTree *Tree)
{
    uZvVTVUtils::Initialize();
    // VTV is checked at each call, so nodes freed after Finalize keep their Data instead of
    // reaching a deleted object.
    Tree->OnFreeNode = [Tree](VirtualNode *Node) {
        if (VTV)
            VTV->FreeNode(Tree, Node);
    };
}

void VTVInitDrawTree(VirtualTree *Tree)
{
    VTVInitStringTree(Tree);
}

VirtualNode *VTVAddData(VirtualTree *Tree, void *Data, VirtualNode *Parent)
{
    // The node is added empty, and VTVSetData then sets the data and invalidates the node so it
    // repaints.
    VirtualNode *Node = Tree->AddChild(Parent, nullptr);
    VTVSetData(Tree, Node, Data);
    return Node;
}

void VTVSetData(VirtualTree *Tree, VirtualNode *Node, void *Data)
{
    // The root never carries data.
    if (!Node || Node == Tree->RootNode())
        return;
    Node->Data = Data;
    Tree->InvalidateNode(Node);
}

void *VTVGetData(VirtualTree *Tree, VirtualNode *Node)
{
    if (!Node || Node == Tree->RootNode())
        return nullptr;
    return Node->Data;
}

VirtualNode *VTVFindData(VirtualTree *Tree, void *Data)
{
    if (!Data)
        return nullptr;
    // The walk follows GetFirst/GetNext order, and the first node holding the pointer wins. A null
    // Data finds nothing, even though empty nodes hold null.
    for (VirtualNode *Node = Tree->GetFirst(); Node; Node = Tree->GetNext(Node))
        if (Node->Data == Data)
            return Node;
    return nullptr;
}

bool VTVSelect(VirtualTree *Tree, VirtualNode *Node, bool FullyVisible, bool ClearSelection)
{
    if (!Node || Node == Tree->RootNode())
        return false;
    if (ClearSelection)
        Tree->ClearSelection();
    Tree->SetFocusedNode(Node);
    Tree->SetSelected(Node, true);
    // With FullyVisible, each collapsed ancestor is expanded, from the parent up to the top.
    if (FullyVisible)
        for (VirtualNode *P = Tree->NodeParent(Node); P; P = Tree->NodeParent(P))
            if (!Tree->Expanded(P))
                Tree->SetExpanded(P, true);
    return true;
}

VirtualNode *VTVSelectData(VirtualTree *Tree, void *Data)
{
    VirtualNode *Node = VTVFindData(Tree, Data);
    if (Node)
        VTVSelect(Tree, Node, false, true);
    return Node;
}

void *VTVFocusedData(VirtualTree *Tree)
{
    return VTVGetData(Tree, Tree->FocusedNode());
}

bool VTVChooserMouse(VirtualTree *Tree, QEvent *Event, const std::function<void()> &Choose)
{
    const bool dbl = Event->type() == QEvent::MouseButtonDblClick;
    const bool right = Event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton;
    // Any other event is left to the tree.
    if (!dbl && !right)
        return false;
    const QPoint at = static_cast<QMouseEvent *>(Event)->position().toPoint();
    // A click on empty space is still consumed but selects nothing. A right press only selects;
    // only a double click also calls Choose.
    if (VirtualNode *n = Tree->NodeOf(Tree->indexAt(at))) {
        VTVSelect(Tree, n, false, true);
        if (dbl && Choose)
            Choose();
    }
    return true;
}
