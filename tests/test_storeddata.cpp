// Stored data keeps every character and refuses what it cannot hold.
#include "mainfixture.h"

#include <QTest>
#include <gtest/gtest.h>

using testutil::TempDatabase;

namespace {

const QString kSymbols = QStringLiteral("Теорема Пифагора: a² + b² = c²; a² π ≤ √ α β ∑ ∞ — «ё» 😀");

// The stored title and description as the bytes of a UTF-8 text.
QByteArray storedUtf8(TempDatabase &t, int id, const char *column)
{
    return t.column(QStringLiteral("SELECT %1 FROM theme_plan WHERE idtp = :id").arg(QLatin1String(column)),
                    {{"ID", id}})
        .value(0)
        .toUtf8();
}

TEST(StoredText, EveryCharacterSurvivesAFreshConnection)
{
    AppFolder app;
    TempDatabase t;
    TPlanElement e;
    e.Id = 1;
    e.Kind = pekProgramme;
    e.Title = kSymbols;
    e.Description = kSymbols + QStringLiteral("\r\n") + QString(3000, QChar(0x221A)); // long: kept as a blob
    ASSERT_TRUE(SavePlanElement(&e, 0));
    TPlanElement shortDescription;
    shortDescription.Id = 2;
    shortDescription.Description = kSymbols;
    ASSERT_TRUE(SavePlanElement(&shortDescription, 0));

    t.disconnect();
    t.connect();
    TPlanElement root;
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    ASSERT_EQ(root.Children.Count(), 2);
    EXPECT_EQ(root.Children.GetItem(0)->Title.toUtf8(), kSymbols.toUtf8());
    EXPECT_EQ(root.Children.GetItem(0)->Description.toUtf8(), e.Description.toUtf8());
    EXPECT_EQ(root.Children.GetItem(1)->Description.toUtf8(), kSymbols.toUtf8());
    TPlanElement one;
    one.Id = 1;
    ASSERT_TRUE(ReadPlanElement(&one));
    EXPECT_EQ(one.Title.toUtf8(), kSymbols.toUtf8());
    EXPECT_EQ(storedUtf8(t, 1, "title"), kSymbols.toUtf8());
}

TEST(StoredText, AWin1251FileRefusesWhatItCannotHold)
{
    AppFolder app;
    TempDatabase t(true, QStringLiteral("WIN1251"));
    TPlanElement e;
    e.Id = 1;
    e.Title = QStringLiteral("Алгебра «7» — №1");
    e.Description = QStringLiteral("Описание");
    ASSERT_TRUE(SavePlanElement(&e, 0));
    for (const QString &refused : {kSymbols, QStringLiteral("x ≤ y")}) {
        TPlanElement changed = TPlanElement();
        changed.Id = 1;
        changed.Title = refused;
        EXPECT_FALSE(SavePlanElement(&changed, 0)) << refused.toStdString();
        changed.Title = e.Title;
        changed.Description = refused;
        EXPECT_FALSE(SavePlanElement(&changed, 0)) << refused.toStdString();
    }
    EXPECT_EQ(t.column(QStringLiteral("SELECT title || '|' || description FROM theme_plan")),
              QStringList{QStringLiteral("Алгебра «7» — №1|Описание")});
}

TEST(StoredText, AWin1251FileShowsTheFailureAndRereadsTheRow)
{
    MainFixture f(10, QStringLiteral("WIN1251"));
    testutil::MessageBoxRecorder boxes;
    f.focus(f.nt1, 3);
    f.type(QStringLiteral("a"));
    ASSERT_NE(f.editor(), nullptr);
    typeInto(f.editor(), QStringLiteral("² π"));
    QTest::keyClick(f.editor(), Qt::Key_Return);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_EQ(f.t1->Title, QStringLiteral("Числовые выражения"));
    EXPECT_EQ(f.window.CellText(f.nt1, 3), QStringLiteral("Числовые выражения"));
    EXPECT_EQ(f.db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp = 3")),
              QStringList{QStringLiteral("Числовые выражения")});
}

} // namespace
