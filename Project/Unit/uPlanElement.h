#pragma once
// The in-memory plan tree: work programmes, sections and topics with their
// document pages, and the small tree routines shared by the windows and the
// document generator.
#include "uZvGlobals.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QColor;
class QFont;

// Values of TPlanElement::Kind.
enum TPlanElementKind : uint8_t { pekRoot = 0, pekProgramme = 1, pekSection = 2, pekTopic = 3 };

// Kinds of document pages: the stored kind of a page, its tab and its option section.
enum TDocPageKind : uint8_t {
    dpkTitle = 1, dpkExplanatory = 2, dpkStudyPlan = 3, dpkCalendarPlan = 4, dpkComments = 5
};

// One document page: the page's rich-text stream held plain in memory.
class TRVFMemoryStream : public TObject {
public:
    QByteArray Data; // the stream's bytes
    int Id = 0;
    bool Stored = false; // read from or written to the database: a save updates its row, else inserts one
    QString Title;
    uint8_t Kind = 0;
    int Flags = 0;

    qint64 Size() const { return Data.size(); }
    void Clear() { Data.clear(); }
};

class TPlanElement;

// Owning list of the children of one element.
class TPlanElementList : public TZvObjectList {
public:
    // No range check: callers pass 0 .. Count() - 1.
    TPlanElement *GetItem(int index) const;
};

// Owning list of the pages of one element.
class TRVFMemoryStreamList : public TZvObjectList {
public:
    TRVFMemoryStream *GetItem(int index) const;
};

// One row of the plan; the root (kind 0, id 0) is never stored.
class TPlanElement : public TObject {
public:
    TPlanElement() = default;
    TPlanElement(const TPlanElement &) = delete;
    TPlanElement &operator=(const TPlanElement &) = delete;
    ~TPlanElement() override;

    bool Changed = false; // set by RenumberChildren when OrderPosition moved
    bool Stored = false;  // read from or written to the database: a save updates its row, else inserts one
    QByteArray Body;
    int CheckHours = 0;
    TPlanElementList Children;
    // A tree read for the main window leaves descriptions unread (DescriptionRead
    // false) until ReadPlanElementDescriptions fetches them; a save of an element
    // whose description is unread keeps the stored one.
    QString Description;
    bool DescriptionRead = true;
    int Flags = 0;
    int Hours = 0;
    int Id = 0;
    int Index = 0;        // 1-based among siblings; set by the main window
    uint8_t Kind = pekRoot;
    TPlanElement *Parent = nullptr; // not owned; set by the main window
    int Level = 0;        // 1 for a work programme; set by the main window
    int OrderPosition = 0;
    TRVFMemoryStreamList RVFs;
    QString Title;
};

// Hours (or control-work hours) of the element and its whole subtree.
qint64 SumHours(const TPlanElement *Element, bool CheckHours);
// The element itself or its nearest ancestor at Level, or nullptr.
TPlanElement *AncestorAtLevel(TPlanElement *Element, int Level);
// The first element of Kind on the path from Root down to Element's parent, or nullptr.
TPlanElement *FindKindOnPath(TPlanElement *Root, const TPlanElement *Element, uint8_t Kind);
// Running number of a topic among all topics below Root; 0 for other kinds.
int TopicNumber(const TPlanElement *Root, const TPlanElement *Element);
// Order positions 100, 200, ...; Changed tells which ones moved.
void RenumberChildren(TPlanElement *Element);
// Only the items of the list itself are looked at, not their subtrees.
TPlanElement *FindElementById(const TPlanElementList *List, int Id);
TRVFMemoryStream *FindRVFByKind(const TRVFMemoryStreamList *List, uint8_t Kind);
// The font of a row by its kind; Size in points, as the font-size setting gives it.
void SetElementFont(QFont &Font, QColor &Color, uint8_t Kind, bool WhiteText, int Size);
// Pixels of a point size on the 96 dpi screen the sizes are meant for.
int PointsToPixels(int Size);
