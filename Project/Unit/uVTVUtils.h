#pragma once
// Helpers for tree-tables whose nodes each point at one model object that the
// tree does not own: callers think in objects rather than in nodes.
#include "VirtualTree/VirtualTree.h"
#include "uZvGlobals.h"

#include <QRect>

#include <vector>

// Holds the node-release handler of object trees; it frees nothing.
class TVTV {
public:
    void FreeNode(VirtualTree *tree, VirtualNode *node);
};
extern TVTV VTV;

void VTVInitObjectTree(VirtualTree *tree);
VirtualNode *VTVAddObjectNode(VirtualTree *tree, TObject *object, VirtualNode *parentNode);
void VTVAddObjects(VirtualTree *tree, const TZvObjectList *list, VirtualNode *parentNode);
VirtualNode *VTVInsertObjectNode(VirtualTree *tree, TObject *object, VirtualNode *refNode,
                                 VirtualAttachMode mode);
void VTVSetNodeObject(VirtualTree *tree, VirtualNode *node, TObject *object);
TObject *VTVNodeObject(VirtualTree *tree, VirtualNode *node);
TObject *VTVFocusedObject(VirtualTree *tree);
// The first node in a pre-order walk over all nodes, collapsed ones included.
VirtualNode *VTVFindNodeByObject(VirtualTree *tree, const TObject *object);
bool VTVSelectNode(VirtualTree *tree, VirtualNode *node);
VirtualNode *VTVSelectObject(VirtualTree *tree, const TObject *object);
// Next sibling, else previous sibling, else nullptr.
VirtualNode *VTVNeighbourNode(VirtualTree *tree, VirtualNode *node);
void VTVSetNodeHeights(VirtualTree *tree, int height);
// Union of the node's cells in the listed columns; empty list: QRect().
QRect VTVCellsRect(VirtualTree *tree, VirtualNode *node, const std::vector<int> &columns, bool textOnly);
