#pragma once
// Trees of plain values for the library's own windows: every node carries one
// pointer-sized value (an object or an integer code) that the tree does not own.
// The value 0 (nullptr) stands for no data.
#include "VirtualTree/VirtualTree.h"

#include <functional>

class QEvent;

namespace uZvVTVUtils {

// Holds the node-freeing handler of value trees; it frees nothing.
class TVTV {
public:
    void FreeNode(VirtualTree *Tree, VirtualNode *Node);
};
extern TVTV *VTV;

void Initialize();
void Finalize();

} // namespace uZvVTVUtils

void VTVInitStringTree(VirtualTree *Tree);
void VTVInitDrawTree(VirtualTree *Tree);
// Appends a child to Parent (nullptr: a top-level node) holding Data.
VirtualNode *VTVAddData(VirtualTree *Tree, void *Data, VirtualNode *Parent);
void VTVSetData(VirtualTree *Tree, VirtualNode *Node, void *Data);
// nullptr for no node and for the tree's hidden root.
void *VTVGetData(VirtualTree *Tree, VirtualNode *Node);
// The first node in tree order (collapsed branches included) holding Data; nullptr for nullptr Data.
VirtualNode *VTVFindData(VirtualTree *Tree, void *Data);
bool VTVSelect(VirtualTree *Tree, VirtualNode *Node, bool FullyVisible, bool ClearSelection);
VirtualNode *VTVSelectData(VirtualTree *Tree, void *Data);
void *VTVFocusedData(VirtualTree *Tree);

// Mouse of a chooser tree, given the events of its viewport: a right click
// selects the row, a double click on a row selects it and calls Choose. True
// when the event was used.
bool VTVChooserMouse(VirtualTree *Tree, QEvent *Event, const std::function<void()> &Choose);

// Integer codes kept as node values.
inline void *VTVIntData(intptr_t Value) { return reinterpret_cast<void *>(Value); }
inline intptr_t VTVDataInt(void *Data) { return reinterpret_cast<intptr_t>(Data); }
