#pragma once
// Reading and writing the plan tree (table theme_plan) and the document pages
// of a work programme (table body). Callers use the runners only.
#include "uDB.h"
#include "uPlanElement.h"

// Appends to List the elements whose parent is ParentId, each with its whole
// subtree. All rows come in one statement and are built into the tree in
// memory. A row that cannot be read is left out with its subtree; a row met a
// second time (a cycle of parents) is skipped with a warning; either makes the
// result false while the rest of the tree is read. Reading the whole tree
// (ParentId 0), rows that no programme reaches (a missing parent, a cycle apart)
// are named in one run-log warning and make the result false too.
// Without WithDescriptions the descriptions stay unread (see
// TPlanElement::DescriptionRead): they cost about as much as all the rest.
class TDBPlanElementReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    int ParentId = 0;
    TPlanElementList *List = nullptr;
    bool WithDescriptions = true;
    bool Execute() override;
    static bool ReadPlanElements(TPlanElementList *List, int ParentId, FbTransaction *Transaction = nullptr,
                                 bool WithDescriptions = true);
};

// What the main window shows first of a large plan: every work programme (the
// rows without a parent) and the whole subtrees of the first ones in their
// order, until they and their subtrees make at least MinRows rows; the
// programmes after them come without children. ReadFirstScreen is false, with List left empty or to be
// dropped, when the plan is small, every subtree was read or a row could not
// be: the whole tree is read then (which also finds rows no programme reaches).
class TDBPlanElementFirstScreenReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TPlanElementList *List = nullptr;
    int MinRows = 0;
    bool Partial = false; // a first screen was read
    bool Execute() override;
    static bool ReadFirstScreen(TPlanElementList *List, int MinRows);
};

// Reads the description of the element, and with Subtree of every element below
// it, where it is unread. An element whose row is gone stays unread and makes
// the result false.
class TDBPlanElementDescriptionsReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TPlanElement *Element = nullptr;
    bool Subtree = true;
    bool Execute() override;
    static bool ReadPlanElementDescriptions(TPlanElement *Element, bool Subtree = true,
                                            FbTransaction *Transaction = nullptr);
};

// Fills an element whose Id is set, and reads its children. Without a row the
// element stays as it was.
class TDBPlanElementReadCmd1 : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TPlanElement *Element = nullptr;
    bool WithChildren = true; // false: the element's own row only
    bool Found = false;       // the row came back and was read
    bool Execute() override;
    static bool ReadPlanElement(TPlanElement *Element, FbTransaction *Transaction = nullptr);
};

// Updates the row of an element read from the database (Stored), inserts the row
// of a new one; an insert whose id is already in use, or an update whose row is
// gone, fails with nothing written. Children and pages are not written. An Id
// below 1 is refused.
class TDBPlanElementSaveCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    int ParentId = 0;
    TPlanElement *Element = nullptr;
    bool Execute() override;
    static bool SavePlanElement(TPlanElement *Element, int ParentId, FbTransaction *Transaction = nullptr);
};

// Writes the order position of every element of the subtree whose Changed is set.
// An element whose write fails is logged and makes the result false; the others
// are written and committed.
class TDBPlanElementUpdateChildOrdersCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TPlanElement *Element = nullptr;
    bool Execute() override;
    static bool UpdatePlanElementOrders(TPlanElement *Element, FbTransaction *Transaction = nullptr);
};

// Deletes the element's row; the database removes the rows below it and the pages.
class TDBPlanElementDelCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TPlanElement *Element = nullptr;
    bool Execute() override;
    static bool DeletePlanElement(TPlanElement *Element, FbTransaction *Transaction = nullptr);
};

// Appends the element's pages to its RVFs in the order of their ids. A page that
// cannot be deciphered is left out and makes the result false; with DamagedIds it
// is appended empty instead and its id listed there. A row whose kind is no byte
// is left out with a warning in the run log.
class TDBPlanElementRVFsReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TPlanElement *Element = nullptr;
    QList<int> *DamagedIds = nullptr;
    bool Execute() override;
    static bool ReadPlanElementRVFs(TPlanElement *Element, FbTransaction *Transaction = nullptr,
                                    QList<int> *DamagedIds = nullptr);
};

// Updates the row of a page read from the database (Stored), inserts the row of
// a new one, as elements are saved. An Id below 1 is refused.
class TDBPlanElementRVFSaveCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    int ParentId = 0;
    TRVFMemoryStream *Stream = nullptr;
    bool Execute() override;
    static bool SavePlanElementRVF(TRVFMemoryStream *Stream, int ParentId, FbTransaction *Transaction = nullptr);
};

// Copies an element in the database (sp_clone_plan); Target.Id becomes the id
// of the copy. No id back is a failure.
class TDBPlanElementCloneCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TPlanElement *Target = nullptr;
    TPlanElement *Source = nullptr;
    bool Execute() override;
    static bool ClonePlanElement(TPlanElement *Source, TPlanElement *Target);
};

inline bool ReadPlanElements(TPlanElementList *List, int ParentId, FbTransaction *Transaction = nullptr,
                             bool WithDescriptions = true)
{
    return TDBPlanElementReadCmd::ReadPlanElements(List, ParentId, Transaction, WithDescriptions);
}
inline bool ReadPlanElementDescriptions(TPlanElement *Element, bool Subtree = true, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementDescriptionsReadCmd::ReadPlanElementDescriptions(Element, Subtree, Transaction);
}
// The element's description, read first when it is unread (empty when it cannot be).
const QString &PlanElementDescription(TPlanElement *Element);
inline bool ReadPlanFirstScreen(TPlanElementList *List, int MinRows)
{
    return TDBPlanElementFirstScreenReadCmd::ReadFirstScreen(List, MinRows);
}
inline bool ReadPlanElement(TPlanElement *Element, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementReadCmd1::ReadPlanElement(Element, Transaction);
}
inline bool SavePlanElement(TPlanElement *Element, int ParentId, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementSaveCmd::SavePlanElement(Element, ParentId, Transaction);
}
inline bool UpdatePlanElementOrders(TPlanElement *Element, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementUpdateChildOrdersCmd::UpdatePlanElementOrders(Element, Transaction);
}
inline bool DeletePlanElement(TPlanElement *Element, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementDelCmd::DeletePlanElement(Element, Transaction);
}
inline bool ReadPlanElementRVFs(TPlanElement *Element, FbTransaction *Transaction = nullptr,
                                QList<int> *DamagedIds = nullptr)
{
    return TDBPlanElementRVFsReadCmd::ReadPlanElementRVFs(Element, Transaction, DamagedIds);
}
inline bool SavePlanElementRVF(TRVFMemoryStream *Stream, int ParentId, FbTransaction *Transaction = nullptr)
{
    return TDBPlanElementRVFSaveCmd::SavePlanElementRVF(Stream, ParentId, Transaction);
}
inline bool ClonePlanElement(TPlanElement *Source, TPlanElement *Target)
{
    return TDBPlanElementCloneCmd::ClonePlanElement(Source, Target);
}
