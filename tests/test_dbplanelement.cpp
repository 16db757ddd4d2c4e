#include "testutil.h"
#include "uDBPlanElement.h"
#include "uXXTEA.h"
#include "uZvFunctions.h"
#include "uZvLogger.h"

#include <gtest/gtest.h>

#include <algorithm>

using testutil::AppFolder;
using testutil::TempDatabase;

namespace {

QByteArray enciphered(const QByteArray &plain) { return XXTEAEncryptString(plain, DefaultBlobKey); }

void addRow(TempDatabase &t, int id, const QVariant &parent, int pos, int kind, const QString &title, int hours = 0,
            int checkHours = 0, const QVariant &body = QVariant())
{
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, check_hours, order_position, "
                          "description, body, kind, flags) VALUES (:idtp, :p, :t, :h, :ch, :pos, :d, :b, :k, :f)"),
           {{"IDTP", id}, {"P", parent}, {"T", title}, {"H", hours}, {"CH", checkHours}, {"POS", pos},
            {"D", QStringLiteral("Описание ") + title}, {"B", body}, {"K", kind}, {"F", id * 10}});
}

// Programmes A (pos 100), B (NULL parent) and C share position 200; orphans hang below 999.
// Rows are stored out of their order, so that the read has to put them in it.
void fixtureTree(TempDatabase &t, bool withOrphans = true)
{
    addRow(t, 23, 1, 300, 3, QStringLiteral("Тема 4"), 1);
    addRow(t, 2, QVariant(), 200, 1, QStringLiteral("Программа Б"));
    addRow(t, 3, 0, 200, 1, QStringLiteral("Программа В"));
    addRow(t, 1, 0, 100, 1, QStringLiteral("Программа А"), 0, 0, enciphered("body of A"));
    addRow(t, 11, 1, 200, 2, QStringLiteral("Раздел 2"));
    addRow(t, 10, 1, 100, 2, QStringLiteral("Раздел 1"), 1);
    addRow(t, 21, 10, 200, 3, QStringLiteral("Тема 2"), 6);
    addRow(t, 20, 10, 100, 3, QStringLiteral("Тема 1"), 4, 1);
    addRow(t, 22, 11, 100, 3, QStringLiteral("Тема 3"), 2, 2);
    addRow(t, 30, 3, 100, 2, QStringLiteral("Раздел В"));
    if (!withOrphans)
        return;
    addRow(t, 40, 999, 100, 2, QStringLiteral("Сирота"));
    addRow(t, 41, 40, 100, 3, QStringLiteral("Сирота 2"));
}

// Ids of a subtree as "A(B,C(D))", in the order of the lists.
QString shape(const TPlanElementList &list)
{
    QStringList parts;
    for (int i = 0; i < list.Count(); ++i) {
        TPlanElement *e = list.GetItem(i);
        QString s = QString::number(e->Id);
        if (e->Children.Count())
            s += QLatin1Char('(') + shape(e->Children) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

// The tree as a per-parent recursive read gives it.
QString referenceShape(TempDatabase &t, int parent)
{
    const QStringList ids = t.column(QStringLiteral("SELECT idtp FROM theme_plan WHERE COALESCE(id_parent, 0) = :p "
                                                    "ORDER BY order_position, idtp"),
                                     {{"P", parent}});
    QStringList parts;
    for (const QString &id : ids) {
        const QString sub = referenceShape(t, id.toInt());
        parts << (sub.isEmpty() ? id : id + QLatin1Char('(') + sub + QLatin1Char(')'));
    }
    return parts.join(QLatin1Char(','));
}

TPlanElement *byId(TPlanElementList &list, int id)
{
    for (int i = 0; i < list.Count(); ++i) {
        TPlanElement *e = list.GetItem(i);
        if (e->Id == id)
            return e;
        if (TPlanElement *f = byId(e->Children, id))
            return f;
    }
    return nullptr;
}

QString runLog() { return testutil::readAnsi(ZvLogger->FileName); }

class PlanStore : public ::testing::Test {
protected:
    AppFolder app;
    TempDatabase t;
};

TEST_F(PlanStore, ReadsTheWholeTreeAsTheRecursiveReadDoes)
{
    fixtureTree(t);
    TPlanElement root;
    // The orphans 40 and 41 are reported, not read.
    ASSERT_FALSE(ReadPlanElements(&root.Children, 0));
    EXPECT_EQ(shape(root.Children), referenceShape(t, 0));
    EXPECT_EQ(shape(root.Children), QStringLiteral("1(10(20,21),11(22),23),2,3(30)"));
    EXPECT_EQ(root.Children.GetItem(0)->Id, 1);

    TPlanElement *a = byId(root.Children, 1);
    EXPECT_EQ(a->Title, QStringLiteral("Программа А"));
    EXPECT_EQ(a->Description, QStringLiteral("Описание Программа А"));
    EXPECT_EQ(a->Body, QByteArray("body of A"));
    EXPECT_EQ(a->Kind, pekProgramme);
    EXPECT_EQ(a->Flags, 10);
    TPlanElement *t1 = byId(root.Children, 20);
    EXPECT_EQ(t1->Hours, 4);
    EXPECT_EQ(t1->CheckHours, 1);
    EXPECT_EQ(t1->OrderPosition, 100);
    EXPECT_TRUE(t1->Body.isEmpty());
    EXPECT_EQ(byId(root.Children, 40), nullptr); // unreachable rows are not read

    // Hours and topic numbers over what was read.
    EXPECT_EQ(SumHours(a, false), 14);
    EXPECT_EQ(SumHours(a, true), 3);
    EXPECT_EQ(SumHours(&root, false), 14);
    QStringList numbers;
    for (int id : {20, 21, 22, 23})
        numbers << IntToRoman(TopicNumber(a, byId(root.Children, id)));
    EXPECT_EQ(numbers, (QStringList{"I", "II", "III", "IV"}));

    // A subtree alone, and a parent without children.
    TPlanElementList sub;
    ASSERT_TRUE(ReadPlanElements(&sub, 10));
    EXPECT_EQ(shape(sub), QStringLiteral("20,21"));
    TPlanElementList none;
    ASSERT_TRUE(ReadPlanElements(&none, 22));
    EXPECT_EQ(none.Count(), 0);

    // One element by id, with its children.
    TPlanElement one;
    one.Id = 11;
    ASSERT_TRUE(ReadPlanElement(&one));
    EXPECT_EQ(one.Title, QStringLiteral("Раздел 2"));
    EXPECT_EQ(shape(one.Children), QStringLiteral("22"));
    TPlanElement missing;
    missing.Id = 777;
    missing.Title = QStringLiteral("как было");
    ASSERT_TRUE(ReadPlanElement(&missing));
    EXPECT_EQ(missing.Title, QStringLiteral("как было"));
}

// The main window's read leaves descriptions unread; they come when asked for,
// one by one or in one pass for many, and a save never writes one it has not read.
TEST_F(PlanStore, DescriptionsAreReadWhenNeededAndNeverWrittenUnread)
{
    fixtureTree(t, false);
    const QString longText = QStringLiteral("a² π ≤ 😀\r\n").repeated(60); // over 500 bytes: read as a blob
    t.exec(QStringLiteral("UPDATE theme_plan SET description = :d WHERE idtp = 20"), {{"D", longText}});
    t.exec(QStringLiteral("UPDATE theme_plan SET description = NULL WHERE idtp = 21"));
    // Enough rows below programme 2 for the pass over the table.
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, order_position, description, kind) "
                          "WITH RECURSIVE d AS (SELECT 0 AS i FROM rdb$database UNION ALL "
                          "SELECT i + 1 FROM d WHERE i < 49) "
                          "SELECT 1000 + a.i * 50 + b.i, 2, 'Тема', a.i * 50 + b.i, 'Описание ' || (a.i * 50 + b.i), 3 "
                          "FROM d a CROSS JOIN d b WHERE a.i * 50 + b.i < 2100"));
    TPlanElement full, lazy;
    ASSERT_TRUE(ReadPlanElements(&full.Children, 0));
    ASSERT_TRUE(ReadPlanElements(&lazy.Children, 0, nullptr, false));
    ASSERT_EQ(shape(lazy.Children), shape(full.Children));
    std::vector<TPlanElement *> all;
    for (std::vector<TPlanElement *> stack{&lazy}; !stack.empty();) {
        TPlanElement *e = stack.back();
        stack.pop_back();
        for (int i = 0; i < e->Children.Count(); ++i) {
            all.push_back(e->Children.GetItem(i));
            stack.push_back(e->Children.GetItem(i));
        }
    }
    for (const TPlanElement *e : all) {
        EXPECT_FALSE(e->DescriptionRead) << e->Id;
        EXPECT_TRUE(e->Description.isEmpty()) << e->Id;
    }
    EXPECT_EQ(byId(lazy.Children, 1)->Body, QByteArray("body of A")); // everything else is read

    // A save of an element whose description is unread keeps the stored one.
    TPlanElement *t1 = byId(lazy.Children, 20);
    t1->Title = QStringLiteral("Тема 1 изменена");
    ASSERT_TRUE(SavePlanElement(t1, 10));
    EXPECT_EQ(t.column(QStringLiteral("SELECT title || '|' || description FROM theme_plan WHERE idtp = 20")),
              QStringList{QStringLiteral("Тема 1 изменена|") + longText});
    EXPECT_FALSE(t1->DescriptionRead);

    // One element, then a subtree by keys; a row gone from the table stays unread.
    ASSERT_TRUE(ReadPlanElementDescriptions(byId(lazy.Children, 10), false));
    EXPECT_TRUE(byId(lazy.Children, 10)->DescriptionRead);
    EXPECT_FALSE(t1->DescriptionRead);
    t.exec(QStringLiteral("DELETE FROM theme_plan WHERE idtp = 22"));
    EXPECT_FALSE(ReadPlanElementDescriptions(byId(lazy.Children, 1)));
    EXPECT_FALSE(byId(lazy.Children, 22)->DescriptionRead);
    EXPECT_TRUE(runLog().contains(QStringLiteral("строки 22 нет в базе данных")));
    EXPECT_EQ(t1->Description.toUtf8(), longText.toUtf8());
    EXPECT_TRUE(byId(lazy.Children, 21)->DescriptionRead);
    EXPECT_TRUE(byId(lazy.Children, 21)->Description.isEmpty());

    // The whole tree in one pass over the table.
    ASSERT_FALSE(ReadPlanElementDescriptions(&lazy));
    for (const TPlanElement *e : all)
        if (e->Id != 22) {
            EXPECT_TRUE(e->DescriptionRead) << e->Id;
            EXPECT_EQ(e->Description.toUtf8(), byId(full.Children, e->Id)->Description.toUtf8()) << e->Id;
        }
    EXPECT_EQ(byId(lazy.Children, 3000)->Description, QStringLiteral("Описание 2000"));

    // Once read, the description is written again.
    t1->Description = QStringLiteral("Новое описание");
    ASSERT_TRUE(SavePlanElement(t1, 10));
    EXPECT_EQ(t.column(QStringLiteral("SELECT description FROM theme_plan WHERE idtp = 20")),
              QStringList{QStringLiteral("Новое описание")});
}

TEST_F(PlanStore, SaveInsertsThenUpdatesEveryColumn)
{
    TPlanElement e;
    e.Id = NextId(QStringLiteral("GEN_THEME_PLAN_ID"));
    ASSERT_GE(e.Id, 1);
    e.Title = QStringLiteral("Новая тема");
    e.Hours = 3;
    e.CheckHours = 1;
    e.OrderPosition = 400;
    e.Description = QStringLiteral("Длинное описание ").repeated(500);
    e.Kind = pekTopic;
    e.Flags = 7;
    e.Body = QByteArray("\x00\x01plain", 7);
    ASSERT_TRUE(SavePlanElement(&e, 10));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 1);

    e.Title = QStringLiteral("Изменённая");
    e.Hours = 5;
    e.CheckHours = 2;
    e.OrderPosition = 100;
    e.Description.clear();
    e.Flags = 8;
    e.Body = QByteArray("new body");
    ASSERT_TRUE(SavePlanElement(&e, 11));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 1);
    EXPECT_EQ(t.column(QStringLiteral("SELECT idtp || '|' || id_parent || '|' || title || '|' || hours || '|' || "
                                      "check_hours || '|' || order_position || '|' || kind || '|' || flags || '|' || "
                                      "COALESCE(description, '') FROM theme_plan")),
              QStringList{QStringLiteral("%1|11|Изменённая|5|2|100|3|8|").arg(e.Id)});
    // The body is stored enciphered.
    QByteArray stored;
    {
        FbTransaction tr(&t.db());
        tr.Params = ReadTransactionParams();
        tr.StartTransaction();
        FbQuery q(&t.db(), &tr);
        q.SetSQL(QStringLiteral("SELECT body FROM theme_plan"));
        q.Open();
        stored = q.Fields(0).AsBytes();
    }
    EXPECT_EQ(XXTEADecryptString(stored, DefaultBlobKey), QByteArray("new body"));
    EXPECT_NE(stored, QByteArray("new body"));

    // An id from a failed generator call is never used as a key.
    TPlanElement bad;
    for (int id : {0, -1}) {
        bad.Id = id;
        EXPECT_FALSE(SavePlanElement(&bad, 0));
    }
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 1);
}

TEST_F(PlanStore, RenumberWritesOnlyChangedPositions)
{
    fixtureTree(t, false);
    TPlanElement root;
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    TPlanElement *a = byId(root.Children, 1);
    // Children of A at 100, 200, 300: swap the first and the last.
    TPlanElement *last = static_cast<TPlanElement *>(a->Children.Extract(2));
    TPlanElement *first = static_cast<TPlanElement *>(a->Children.Extract(0));
    a->Children.Insert(0, last);
    a->Children.Add(first);
    // Behind the tree's back the unchanged child's row says otherwise: it must not be written.
    t.exec(QStringLiteral("UPDATE theme_plan SET order_position = 555 WHERE idtp = 11"));
    RenumberChildren(a);
    EXPECT_TRUE(byId(root.Children, 23)->Changed);
    EXPECT_TRUE(byId(root.Children, 10)->Changed);
    EXPECT_FALSE(byId(root.Children, 11)->Changed);
    ASSERT_TRUE(UpdatePlanElementOrders(a));
    EXPECT_EQ(t.column(QStringLiteral("SELECT idtp || ':' || order_position FROM theme_plan WHERE id_parent = 1 "
                                      "ORDER BY idtp")),
              (QStringList{"10:300", "11:555", "23:100"}));

    // The root is never written; a flag left set below is written again.
    t.exec(QStringLiteral("UPDATE theme_plan SET order_position = 999 WHERE idtp = 23"));
    ASSERT_TRUE(UpdatePlanElementOrders(&root));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT order_position FROM theme_plan WHERE idtp = 23")), 100);

    // A row held by another transaction: it is logged and the result is false,
    // the other positions are written and committed.
    t.exec(QStringLiteral("UPDATE theme_plan SET order_position = 999 WHERE idtp IN (10, 23)"));
    {
        testutil::HeldTransaction other(t, QStringLiteral("UPDATE theme_plan SET flags = flags WHERE idtp = 10"));
        EXPECT_FALSE(UpdatePlanElementOrders(a));
    }
    EXPECT_TRUE(runLog().contains(QStringLiteral("idtp 10")));
    EXPECT_EQ(t.column(QStringLiteral("SELECT idtp || ':' || order_position FROM theme_plan WHERE id_parent = 1 "
                                      "ORDER BY idtp")),
              (QStringList{"10:999", "11:555", "23:100"}));
}

TEST_F(PlanStore, CloneDeleteAndPages)
{
    fixtureTree(t, false);
    t.scalar(QStringLiteral("SELECT GEN_ID(gen_theme_plan_id, 1000) FROM rdb$database"));
    TPlanElement root;
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    TPlanElement *a = byId(root.Children, 1);

    // Pages: insert, update, read back plain, stored enciphered.
    for (int kind = 1; kind <= 5; ++kind) {
        TRVFMemoryStream page;
        page.Id = NextId(QStringLiteral("GEN_BODY_ID"));
        page.Kind = uint8_t(kind);
        page.Data = QByteArray("page ") + QByteArray::number(kind) + QByteArray(kind * 100, '\0');
        ASSERT_TRUE(SavePlanElementRVF(&page, a->Id));
        EXPECT_TRUE(page.Data.startsWith("page ")); // the caller's bytes stay plain
    }
    TRVFMemoryStream again;
    again.Id = 1;
    again.Stored = true; // as a page read from the database
    again.Kind = 1;
    again.Flags = 3;
    again.Title = QStringLiteral("Титул");
    again.Data = "title page v2";
    ASSERT_TRUE(SavePlanElementRVF(&again, a->Id));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM body")), 5);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM body WHERE body LIKE 'page%'")), 0);
    ASSERT_TRUE(ReadPlanElementRVFs(a));
    ASSERT_EQ(a->RVFs.Count(), 5);
    TRVFMemoryStream *title = FindRVFByKind(&a->RVFs, 1);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Data, QByteArray("title page v2"));
    EXPECT_EQ(title->Title, QStringLiteral("Титул"));
    EXPECT_EQ(title->Flags, 3);
    EXPECT_EQ(FindRVFByKind(&a->RVFs, 4)->Data, QByteArray("page 4") + QByteArray(400, '\0'));
    ASSERT_TRUE(ReadPlanElementRVFs(a)); // twice without emptying: every page twice
    EXPECT_EQ(a->RVFs.Count(), 10);
    TRVFMemoryStream badPage;
    badPage.Id = -1;
    EXPECT_FALSE(SavePlanElementRVF(&badPage, a->Id));

    // Clone of a programme: a new top-level row with its subtree and pages.
    TPlanElement copy;
    ASSERT_TRUE(ClonePlanElement(a, &copy));
    ASSERT_GT(copy.Id, 1000);
    root.Children.Clear();
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    TPlanElement *c = FindElementById(&root.Children, copy.Id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Title, a ? QStringLiteral("Программа А") : QString());
    EXPECT_EQ(c->Body, QByteArray("body of A"));
    EXPECT_EQ(c->Children.Count(), 3);
    EXPECT_EQ(SumHours(c, false), 14);
    ASSERT_TRUE(ReadPlanElementRVFs(c));
    ASSERT_EQ(c->RVFs.Count(), 5);
    EXPECT_EQ(FindRVFByKind(&c->RVFs, 1)->Data, QByteArray("title page v2"));

    // Clone of a topic lands beside it; a missing row gives no copy and a failure.
    TPlanElement *t2 = byId(root.Children, 21);
    TPlanElement topicCopy;
    ASSERT_TRUE(ClonePlanElement(t2, &topicCopy));
    EXPECT_EQ(t.column(QStringLiteral("SELECT id_parent || ':' || order_position FROM theme_plan WHERE idtp = :id"),
                       {{"ID", topicCopy.Id}}),
              QStringList{"10:201"});
    TPlanElement ghost, ghostCopy;
    ghost.Id = 4242;
    EXPECT_FALSE(ClonePlanElement(&ghost, &ghostCopy));
    EXPECT_EQ(ghostCopy.Id, 0);

    // Delete the original programme: its subtree and pages go, the copy stays.
    const qint64 before = t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan"));
    ASSERT_TRUE(DeletePlanElement(byId(root.Children, 1)));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), before - 8);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM body WHERE id_parent = 1")), 0);
    root.Children.Clear();
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    EXPECT_EQ(byId(root.Children, 1), nullptr);
    EXPECT_EQ(byId(root.Children, 20), nullptr);
    EXPECT_NE(FindElementById(&root.Children, copy.Id), nullptr);
}

TEST_F(PlanStore, DamagedRowsAndCyclesDoNotBreakTheRead)
{
    fixtureTree(t);
    // Section 11's body is damaged: it and its topic stay out, the rest is read.
    t.exec(QStringLiteral("UPDATE theme_plan SET body = :b WHERE idtp = 11"), {{"B", QByteArray("not enciphered, damaged")}});
    // 50 and 51 are each other's parent.
    addRow(t, 50, 51, 100, 2, QStringLiteral("Цикл 1"));
    addRow(t, 51, 50, 100, 2, QStringLiteral("Цикл 2"));

    TPlanElement root;
    EXPECT_FALSE(ReadPlanElements(&root.Children, 0));
    EXPECT_EQ(shape(root.Children), QStringLiteral("1(10(20,21),23),2,3(30)"));
    EXPECT_TRUE(runLog().contains(QStringLiteral("idtp 11")));

    // A read that starts inside the cycle ends, skips the row met again and warns.
    TPlanElementList list;
    EXPECT_FALSE(ReadPlanElements(&list, 50));
    EXPECT_EQ(shape(list), QStringLiteral("51(50)"));
    EXPECT_TRUE(runLog().contains(QStringLiteral("\t6\t")));
    EXPECT_TRUE(runLog().contains(QStringLiteral("пропущена: idtp 51")));

    // The failure of the nested read shows in the element read.
    TPlanElement a;
    a.Id = 1;
    EXPECT_FALSE(ReadPlanElement(&a));
    EXPECT_EQ(a.Title, QStringLiteral("Программа А"));

    // A damaged page is left out; the others are read.
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind, body) VALUES (1, 1, 1, :b)"),
           {{"B", enciphered("good page")}});
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind, body) VALUES (2, 1, 2, :b)"),
           {{"B", QByteArray("garbage that is no page at all")}});
    TPlanElement p;
    p.Id = 1;
    EXPECT_FALSE(ReadPlanElementRVFs(&p));
    ASSERT_EQ(p.RVFs.Count(), 1);
    EXPECT_EQ(p.RVFs.GetItem(0)->Data, QByteArray("good page"));
}

// Every column of every element of a subtree, one line each, in tree order.
QStringList dump(const TPlanElementList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TPlanElement *e = list.GetItem(i);
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 [%9]")
                     .arg(e->Id)
                     .arg(e->Kind)
                     .arg(e->Hours)
                     .arg(e->CheckHours)
                     .arg(e->OrderPosition)
                     .arg(e->Flags)
                     .arg(e->Title, QString::fromLatin1(e->Body.toHex()))
                     .arg(shape(e->Children));
        lines += dump(e->Children);
    }
    return lines;
}

// A large table is read in parts by key range, each in a connection of its own.
// Keys spread far apart make this small table read that way: the parts must give
// the tree, the bodies, the left-out rows and the run-log lines of one statement
// (a read in a lent transaction), also for keys above the generator.
TEST_F(PlanStore, ReadInPartsGivesWhatOneStatementGives)
{
    fixtureTree(t);
    t.exec(QStringLiteral("UPDATE theme_plan SET body = :b WHERE idtp = 11"), {{"B", QByteArray("damaged")}});
    addRow(t, 30000, 0, 150, 1, QStringLiteral("Программа Г"), 0, 0, enciphered("body of Г"));
    addRow(t, 62000, 30000, 100, 2, QStringLiteral("Раздел Г"));
    addRow(t, 25001, 62000, 100, 3, QStringLiteral("Тема Г1"), 2);
    addRow(t, 90000, 62000, 100, 3, QStringLiteral("Тема Г2 на той же позиции"), 3);
    addRow(t, 250000, 62000, 50, 3, QStringLiteral("Тема выше генератора"), 1);
    addRow(t, 50001, 50002, 100, 2, QStringLiteral("Цикл 1"));
    addRow(t, 50002, 50001, 100, 2, QStringLiteral("Цикл 2"));
    t.exec(QStringLiteral("SET GENERATOR gen_theme_plan_id TO 120000"));

    const auto read = [&](FbTransaction *lent, QStringList &log) {
        const qint64 logged = runLog().size();
        TPlanElement root;
        EXPECT_FALSE(ReadPlanElements(&root.Children, 0, lent, false));
        log = runLog().mid(logged).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : log)
            line = line.section(QLatin1Char('\t'), 1); // without the time
        return dump(root.Children);
    };
    QStringList partsLog, oneLog;
    const QStringList parts = read(nullptr, partsLog);
    FbTransaction lent(&t.db());
    lent.Params = ReadTransactionParams();
    lent.StartTransaction();
    const QStringList one = read(&lent, oneLog);
    lent.Commit();

    const QString tree = parts.join(QLatin1Char('\n'));
    EXPECT_EQ(tree, one.join(QLatin1Char('\n')));
    EXPECT_EQ(partsLog.join(QLatin1Char('\n')), oneLog.join(QLatin1Char('\n')));
    EXPECT_TRUE(tree.contains(QStringLiteral("[62000(250000,25001,90000)]")));
    EXPECT_TRUE(tree.contains(QString::fromLatin1(QByteArray("body of Г").toHex())));
    EXPECT_EQ(partsLog.filter(QStringLiteral("idtp 11")).size(), 1);
    EXPECT_EQ(partsLog.filter(QStringLiteral("50001, 50002")).size(), 1);
}

// Programmes 1 to 4 (keys 10000 apart, the second without a parent), each with
// 3 sections of 2 topics: 9 rows below each programme.
void spreadPlan(TempDatabase &t)
{
    for (int p = 1; p <= 4; ++p) {
        const int programme = p * 10000;
        addRow(t, programme, p == 2 ? QVariant() : QVariant(0), (5 - p) * 100, 1, QStringLiteral("Программа %1").arg(p));
        for (int s = 1; s <= 3; ++s) {
            addRow(t, programme + s, programme, s * 100, 2, QStringLiteral("Раздел %1.%2").arg(p).arg(s));
            for (int k = 1; k <= 2; ++k)
                addRow(t, programme + s * 10 + k, programme + s, k * 100, 3, QStringLiteral("Тема %1.%2.%3").arg(p).arg(s).arg(k));
        }
    }
}

// The first screen of a large plan: every programme in its order, the whole
// subtrees of the first ones until enough rows are read, no children below the
// rest; a small plan, one read whole anyway, or a row left out read whole instead.
TEST_F(PlanStore, FirstScreenOfALargePlan)
{
    spreadPlan(t);
    TPlanElement whole;
    ASSERT_TRUE(ReadPlanElements(&whole.Children, 0, nullptr, false));

    // Programmes go 4, 3, 2, 1 by position, each with 9 rows below it.
    struct Case {
        int minRows;
        QString shape; // empty: no first screen, the whole tree is to be read
    };
    const QString p4 = QStringLiteral("40000(40001(40011,40012),40002(40021,40022),40003(40031,40032))");
    const QString p3 = QStringLiteral("30000(30001(30011,30012),30002(30021,30022),30003(30031,30032))");
    for (const Case &c : {Case{1, p4 + ",30000,20000,10000"}, Case{10, p4 + ",30000,20000,10000"},
                          Case{11, p4 + "," + p3 + ",20000,10000"}, Case{31, QString()}}) {
        TPlanElement first;
        EXPECT_EQ(ReadPlanFirstScreen(&first.Children, c.minRows), !c.shape.isEmpty()) << c.minRows;
        if (c.shape.isEmpty())
            continue;
        EXPECT_EQ(shape(first.Children), c.shape) << c.minRows;
        // What is read is read as the whole tree has it.
        for (int i = 0; i < first.Children.Count(); ++i) {
            TPlanElement *programme = first.Children.GetItem(i);
            TPlanElement *same = byId(whole.Children, programme->Id);
            EXPECT_EQ(programme->Title, same->Title);
            if (programme->Children.Count())
                EXPECT_EQ(dump(programme->Children), dump(same->Children));
        }
    }

    // A row below the first programme cannot be read: the whole tree is read instead.
    t.exec(QStringLiteral("UPDATE theme_plan SET body = :b WHERE idtp = 40012"), {{"B", QByteArray("damaged")}});
    TPlanElement damaged;
    EXPECT_FALSE(ReadPlanFirstScreen(&damaged.Children, 10));
    t.exec(QStringLiteral("UPDATE theme_plan SET body = NULL WHERE idtp = 40012"));

    // Keys close together: a small plan, read whole.
    t.exec(QStringLiteral("DELETE FROM theme_plan WHERE idtp >= 20000"));
    TPlanElement small;
    EXPECT_FALSE(ReadPlanFirstScreen(&small.Children, 1));
}

} // namespace
