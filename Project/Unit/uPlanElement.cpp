/*
 * Walks and edits the plan tree: typed access to the owning lists, recursive sums and searches
 * down Children, renumbering of sibling order, and the font of a row. AncestorAtLevel goes up
 * through Parent and Level, so it relies on the main window having set them. The other tree
 * routines go down from the node they are given through Children only.
 */
#include "uPlanElement.h"

#include "ufZvForm.h"

#include <QColor>
#include <QFont>

#include <cmath>
#include <vector>

TPlanElement *TPlanElementList::GetItem(int index) const
{
    return static_cast<TPlanElement *>(Items(index));
}

TRVFMemoryStream *TRVFMemoryStreamList::GetItem(int index) const
{
    return static_cast<TRVFMemoryStream *>(Items(index));
}

TPlanElement::~TPlanElement()
{
    RVFs.Clear();
    Children.Clear();
    Body.clear();
}

qint64 SumHours(const TPlanElement *Element, bool CheckHours)
{
    qint64 sum = CheckHours ? Element->CheckHours : Element->Hours; // a sum of many ints may pass their range
    for (int i = 0; i < Element->Children.Count(); ++i)
        sum += SumHours(Element->Children.GetItem(i), CheckHours);
    return sum;
}

TPlanElement *AncestorAtLevel(TPlanElement *Element, int Level)
{
    while (Element) {
        // A level below the one sought means it has been passed, so the walk stops there.
        if (Element->Level < Level)
            return nullptr;
        if (Element->Level == Level)
            return Element;
        Element = Element->Parent;
    }
    return nullptr;
}

namespace {
// Searches depth-first. When the target is found, path holds every node from the start down to the
// target's parent; the target itself is never pushed. When it is not found, each push is popped
// again and path ends empty.
bool searchPath(TPlanElement *node, const TPlanElement *target, std::vector<TPlanElement *> &path)
{
    path.push_back(node);
    for (int i = 0; i < node->Children.Count(); ++i) {
        TPlanElement *child = node->Children.GetItem(i);
        if (child == target || searchPath(child, target, path))
            return true;
    }
    path.pop_back();
    return false;
}

// Counts topic-or-deeper children in depth-first order without descending into them. found is set
// after the target is counted, which stops every loop. For a root with programme P holding topics
// T1 and T2, T2 gets 2.
void countTopics(const TPlanElement *node, const TPlanElement *target, int &count, bool &found)
{
    for (int i = 0; i < node->Children.Count() && !found; ++i) {
        const TPlanElement *child = node->Children.GetItem(i);
        if (child->Kind >= pekTopic)
            ++count;
        else
            countTopics(child, target, count, found);
        if (child == target)
            found = true;
    }
}
} // namespace

TPlanElement *FindKindOnPath(TPlanElement *Root, const TPlanElement *Element, uint8_t Kind)
{
    std::vector<TPlanElement *> path;
    // For Element equal to Root, or not in the tree, path stays empty and the result is nullptr.
    searchPath(Root, Element, path);
    for (TPlanElement *e : path)
        if (e->Kind == Kind)
            return e;
    return nullptr;
}

int TopicNumber(const TPlanElement *Root, const TPlanElement *Element)
{
    if (Element->Kind != pekTopic)
        return 0;
    int count = 0;
    bool found = false;
    // If Element is not below Root, count ends as the number of all topics found.
    countTopics(Root, Element, count, found);
    return count;
}

void RenumberChildren(TPlanElement *Element)
{
    for (int i = 0; i < Element->Children.Count(); ++i) {
        TPlanElement *child = Element->Children.GetItem(i);
        // Positions step by 100, so the third child gets 300.
        const int position = (i + 1) * 100;
        // Changed is also cleared for children that kept their place.
        child->Changed = child->OrderPosition != position;
        if (child->Changed)
            child->OrderPosition = position;
    }
}

TPlanElement *FindElementById(const TPlanElementList *List, int Id)
{
    for (int i = 0; i < List->Count(); ++i)
        if (List->GetItem(i)->Id == Id)
            return List->GetItem(i);
    return nullptr;
}

TRVFMemoryStream *FindRVFByKind(const TRVFMemoryStreamList *List, uint8_t Kind)
{
    for (int i = 0; i < List->Count(); ++i)
        if (List->GetItem(i)->Kind == Kind)
            return List->GetItem(i);
    return nullptr;
}

int PointsToPixels(int Size)
{
    // 96 pixels per 72 points, rounded to nearest: 10 pt gives 13.33, so 13 px.
    return static_cast<int>(std::lround(Size * 96.0 / 72.0));
}

void SetElementFont(QFont &Font, QColor &Color, uint8_t Kind, bool WhiteText, int Size)
{
    Font = TfZvForm::DefaultFont(); // Tahoma or its substitute
    Font.setBold(false);
    Font.setItalic(false);
    Font.setUnderline(false);
    Font.setStrikeOut(false);
    Color = WhiteText ? QColor(Qt::white) : QColor(Qt::black);
    int size = Size;
    // Uses integer arithmetic: Size 10 gives 12, and Size 9 gives 10 (108 / 10 truncated).
    if (Kind == pekProgramme)
        size = Size * 12 / 10; // Size x 1.2 without a rounding slip
    // Only programmes and sections are bold.
    Font.setBold(Kind == pekProgramme || Kind == pekSection);
    Font.setPixelSize(PointsToPixels(size));
}
