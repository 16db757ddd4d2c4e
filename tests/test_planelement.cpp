// The in-memory plan tree and its routines.
#include "uPlanElement.h"
#include "uZvFunctions.h"

#include <QColor>
#include <QFont>
#include <gtest/gtest.h>

namespace {
// Builds a child of the given kind and appends it to the parent's Children. A child of a pekRoot
// parent gets a null Parent, so upward walks stop at the programme, and Level is the parent's plus
// one.
TPlanElement *add(TPlanElement *parent, uint8_t kind, const QString &title, int hours, int check = 0)
{
    auto *e = new TPlanElement;
    e->Kind = kind;
    e->Title = title;
    e->Hours = hours;
    e->CheckHours = check;
    // Because programmes get no Parent, AncestorAtLevel(t1, 0) below finds nothing above P1 and
    // returns nullptr rather than the root.
    e->Parent = parent->Kind == pekRoot ? nullptr : parent;
    e->Level = parent->Level + 1;
    parent->Children.Add(e);
    return e;
}

// Root > P1 (S1: T1, T2; S2: T3; T4 directly), P2 (S3: T5)
struct Fixture {
    // The root is held by value and keeps its default Kind, pekRoot, so add treats its children as
    // programmes.
    TPlanElement root;
    TPlanElement *p1, *s1, *t1, *t2, *s2, *t3, *t4, *p2, *s3, *t5;
    Fixture()
    {
        // Each hours value is distinct, so a sum shows which nodes were counted: P1's subtree is
        // 1+2+3+4+0+5+6 = 21 and P2's is 7. Check hours are 1 on S1 and T1 and 2 on T3, which
        // makes 4 in total.
        p1 = add(&root, pekProgramme, "P1", 1);
        s1 = add(p1, pekSection, "S1", 2, 1);
        t1 = add(s1, pekTopic, "T1", 3, 1);
        t2 = add(s1, pekTopic, "T2", 4);
        s2 = add(p1, pekSection, "S2", 0);
        t3 = add(s2, pekTopic, "T3", 5, 2);
        t4 = add(p1, pekTopic, "T4", 6);
        p2 = add(&root, pekProgramme, "P2", 0);
        s3 = add(p2, pekSection, "S3", 0);
        t5 = add(s3, pekTopic, "T5", 7);
    }
};
} // namespace

TEST(PlanElement, NewElementIsEmpty)
{
    TPlanElement e;
    EXPECT_EQ(e.Kind, pekRoot);
    EXPECT_EQ(e.Id, 0);
    EXPECT_FALSE(e.Changed);
    EXPECT_EQ(e.Parent, nullptr);
    EXPECT_EQ(e.Children.Count(), 0);
    EXPECT_EQ(e.RVFs.Count(), 0);
    EXPECT_TRUE(e.Body.isEmpty());
    TRVFMemoryStream s;
    EXPECT_EQ(s.Id, 0);
    EXPECT_EQ(s.Kind, 0);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_TRUE(s.Title.isEmpty());
}

// SumHours adds an element's own value to those of all its descendants. With true it adds
// CheckHours instead, so S1 gives 1 (its own) + 1 (T1) = 2.
TEST(PlanElement, SumHours)
{
    Fixture f;
    EXPECT_EQ(SumHours(f.t1, false), 3);
    EXPECT_EQ(SumHours(f.s1, false), 2 + 3 + 4);
    EXPECT_EQ(SumHours(f.p1, false), 1 + 9 + 5 + 6);
    EXPECT_EQ(SumHours(&f.root, false), 21 + 7);
    EXPECT_EQ(SumHours(f.s1, true), 2);
    EXPECT_EQ(SumHours(&f.root, true), 4);
}

// TopicNumber gives 0 for an element that is not a topic. Topics are counted in tree order within
// the given scope, so the single topic under P2 is 1 there and 5 when counted from Root.
TEST(PlanElement, TopicNumbersAndRoman)
{
    Fixture f;
    EXPECT_EQ(TopicNumber(f.p1, f.s1), 0);
    EXPECT_EQ(TopicNumber(&f.root, f.p1), 0);
    EXPECT_EQ(TopicNumber(f.p1, f.t1), 1);
    EXPECT_EQ(TopicNumber(f.p1, f.t2), 2);
    EXPECT_EQ(TopicNumber(f.p1, f.t3), 3); // later sections continue the count
    EXPECT_EQ(TopicNumber(f.p1, f.t4), 4);
    EXPECT_EQ(TopicNumber(f.p2, f.t5), 1);
    EXPECT_EQ(TopicNumber(&f.root, f.t5), 5);
    EXPECT_EQ(TopicNumber(f.p1, f.t5), 4); // outside: all topics below Root
    EXPECT_EQ(IntToRoman(TopicNumber(f.p1, f.t4)), "IV");
}

// The search covers the ancestors from the given root down to the element's parent, root included
// and the element excluded. It gives nullptr when no ancestor has the kind or when the element is
// not under the root.
TEST(PlanElement, FindKindOnPath)
{
    Fixture f;
    EXPECT_EQ(FindKindOnPath(&f.root, f.t3, pekProgramme), f.p1);
    EXPECT_EQ(FindKindOnPath(&f.root, f.t3, pekSection), f.s2);
    EXPECT_EQ(FindKindOnPath(&f.root, f.t5, pekProgramme), f.p2);
    EXPECT_EQ(FindKindOnPath(&f.root, f.t4, pekSection), nullptr);
    EXPECT_EQ(FindKindOnPath(&f.root, f.t3, pekTopic), nullptr); // Element itself is not on the path
    EXPECT_EQ(FindKindOnPath(&f.root, f.p1, pekRoot), &f.root);
    EXPECT_EQ(FindKindOnPath(&f.root, &f.root, pekRoot), nullptr);
    TPlanElement stranger;
    EXPECT_EQ(FindKindOnPath(&f.root, &stranger, pekRoot), nullptr);
}

// The result is the element itself when its Level equals the one asked for; otherwise Parent is
// followed upward. A level deeper than the element's gives nullptr.
TEST(PlanElement, AncestorAtLevel)
{
    Fixture f;
    EXPECT_EQ(AncestorAtLevel(f.t1, 3), f.t1);
    EXPECT_EQ(AncestorAtLevel(f.t1, 2), f.s1);
    EXPECT_EQ(AncestorAtLevel(f.t1, 1), f.p1);
    EXPECT_EQ(AncestorAtLevel(f.t1, 0), nullptr); // a programme has no parent
    EXPECT_EQ(AncestorAtLevel(f.s1, 3), nullptr);
}

// Positions 100, 300, 300 become 100, 200, 300, so each child gets 100 times its one-based index.
// Changed is true only where the position actually moved.
TEST(PlanElement, RenumberChildren)
{
    TPlanElement parent;
    const int before[] = {100, 300, 300};
    for (int p : before)
        add(&parent, pekSection, "", 0)->OrderPosition = p;
    RenumberChildren(&parent);
    const int after[] = {100, 200, 300};
    const bool changed[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parent.Children.GetItem(i)->OrderPosition, after[i]);
        EXPECT_EQ(parent.Children.GetItem(i)->Changed, changed[i]);
    }
    // A second pass moves nothing, and the middle child's Changed becomes false again, so Changed
    // is assigned on each pass rather than only ever set.
    RenumberChildren(&parent);
    EXPECT_FALSE(parent.Children.GetItem(1)->Changed);
}

// FindElementById returns the first match in the list. S1 is not found because the search does not
// descend into Children, and P1 wins over P2 although both have Id 10. FindRVFByKind likewise
// returns the first stream of the kind.
TEST(PlanElement, FindByIdAndKindLookOnlyAtTheList)
{
    Fixture f;
    f.p1->Id = 10;
    f.s1->Id = 11;
    f.p2->Id = 10;
    EXPECT_EQ(FindElementById(&f.root.Children, 10), f.p1);
    EXPECT_EQ(FindElementById(&f.root.Children, 11), nullptr);
    auto *a = new TRVFMemoryStream;
    a->Kind = dpkStudyPlan;
    auto *b = new TRVFMemoryStream;
    b->Kind = dpkStudyPlan;
    f.p1->RVFs.Add(a);
    f.p1->RVFs.Add(b);
    EXPECT_EQ(FindRVFByKind(&f.p1->RVFs, dpkStudyPlan), a);
    EXPECT_EQ(FindRVFByKind(&f.p1->RVFs, dpkTitle), nullptr);
}

TEST(PlanElement, SetElementFont)
{
    struct Case {
        uint8_t kind;
        int size;
        bool bold;
        int points;
    } cases[] = {{pekProgramme, 10, true, 12}, {pekSection, 10, true, 10}, {pekTopic, 10, false, 10},
                 {pekRoot, 10, false, 10},     {pekProgramme, 8, true, 9},  {pekProgramme, 15, true, 18}};
    for (const Case &c : cases) {
        QFont font;
        // Italic is set beforehand to show that SetElementFont clears it.
        font.setItalic(true);
        QColor color;
        SetElementFont(font, color, c.kind, false, c.size);
        EXPECT_EQ(font.bold(), c.bold) << int(c.kind);
        EXPECT_FALSE(font.italic());
        EXPECT_EQ(font.pixelSize(), PointsToPixels(c.points)) << int(c.kind) << " " << c.size;
        EXPECT_EQ(color, QColor(Qt::black));
        // Passing true for the fourth argument turns the colour from black to white.
        SetElementFont(font, color, c.kind, true, c.size);
        EXPECT_EQ(color, QColor(Qt::white));
    }
    EXPECT_EQ(PointsToPixels(8), 11);
    QFont f;
    QColor c;
    SetElementFont(f, c, pekTopic, false, 8);
    // Whatever the kind, the family is set to Tahoma.
    EXPECT_EQ(f.family(), "Tahoma");
}
