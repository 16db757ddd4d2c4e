// The in-place editor and the focused cell as a teacher meets them: Tab between
// the cells of a row, a memo that shows every line it holds, titles that fit
// their column (in the dialog too), and the focus after duplicating and deleting rows.
#include "mainfixture.h"
#include "uFieldLengths.h"
#include "ufPlanParams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;

namespace {
QString storedTitle(testutil::TempDatabase &db, int id)
{
    return db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp = :id"), {{"ID", id}}).value(0);
}

QPlainTextEdit *openMemo(MainFixture &f, VirtualNode *node, int column)
{
    f.focus(node, column);
    QTest::keyClick(f.vst, Qt::Key_F2);
    return qobject_cast<QPlainTextEdit *>(f.editor());
}

// The memo shows every line of its text: nothing to scroll to.
void expectAllLinesShown(QPlainTextEdit *memo, const char *what)
{
    QApplication::processEvents();
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << what;
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0) << what;
}
} // namespace

TEST(InPlaceEditor, TabStoresAndMovesToTheNextEditableCellOfTheRow)
{
    MainFixture f;
    // A topic: title, hours, control-work hours; Shift+Tab goes back.
    QPlainTextEdit *memo = openMemo(f, f.nt1, TfMain::colTitle);
    ASSERT_NE(memo, nullptr);
    memo->selectAll();
    typeInto(memo, "Дроби");
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(f.t1->Title, "Дроби");
    EXPECT_EQ(storedTitle(f.db, f.t1->Id), "Дроби");
    auto *hours = qobject_cast<QSpinBox *>(f.editor());
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colHours);
    EXPECT_EQ(hours->value(), 2);
    hours->selectAll();
    QTest::keyClicks(hours, "7");
    QTest::keyClick(hours, Qt::Key_Tab);
    EXPECT_EQ(f.t1->Hours, 7);
    ASSERT_NE(qobject_cast<QSpinBox *>(f.editor()), nullptr);
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colCheckHours);
    QTest::keyClick(f.editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colHours);
    QTest::keyClick(f.editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    memo = qobject_cast<QPlainTextEdit *>(f.editor());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "Дроби");
    // Shift+Tab from the first editable cell, and Tab from the last, store and end the edit.
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);
    f.focus(f.nt1, TfMain::colCheckHours);
    f.type("3");
    ASSERT_TRUE(f.vst->IsEditing());
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.t1->CheckHours, 3);

    // A section's name cell is its only editable cell.
    memo = openMemo(f, f.ns1, TfMain::colSection);
    ASSERT_NE(memo, nullptr);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.s1->Title, "Выражения");
    // No key puts a TAB into a title.
    for (auto mods : {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier}) {
        memo = openMemo(f, f.nt2, TfMain::colTitle);
        ASSERT_NE(memo, nullptr);
        QTest::keyClick(memo, Qt::Key_Tab, mods);
        if (f.vst->IsEditing())
            f.vst->EndEditNode();
        EXPECT_FALSE(f.t2->Title.contains(QLatin1Char('\t'))) << mods;
    }
    EXPECT_EQ(storedTitle(f.db, f.t2->Id), "Тождества");
}

TEST(InPlaceEditor, TheMemoShowsEveryLineItHolds)
{
    MainFixture f;
    // A stored two-line title shows both lines at once.
    f.t3->Title = QStringLiteral("Линейная функция\r\nи её график");
    QPlainTextEdit *memo = openMemo(f, f.nt3, TfMain::colTitle);
    ASSERT_NE(memo, nullptr);
    expectAllLinesShown(memo, "two stored lines");
    f.vst->CancelEditNode();

    // Lines typed with Shift+Enter, and a long pasted text that wraps, in every row kind.
    for (VirtualNode *node : {f.nt1, f.ns1, f.np1}) {
        memo = openMemo(f, node, node == f.nt1 ? TfMain::colTitle : TfMain::colSection);
        ASSERT_NE(memo, nullptr);
        memo->moveCursor(QTextCursor::End);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
            typeInto(memo, "строка");
            expectAllLinesShown(memo, "typed");
        }
        QGuiApplication::clipboard()->setText(QString(30, QLatin1Char('x')).replace(QLatin1Char('x'), "слово "));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        expectAllLinesShown(memo, "pasted");
        EXPECT_GT(memo->height(), 6 * memo->fontMetrics().lineSpacing());
        f.vst->CancelEditNode();
    }

    // Beyond the window's room the memo stops at the table's bottom and scrolls.
    memo = openMemo(f, f.nt1, TfMain::colTitle);
    ASSERT_NE(memo, nullptr);
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_LE(memo->geometry().bottom(), f.vst->viewport()->height() - 1);
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
    f.vst->CancelEditNode();
}

TEST(InPlaceEditor, ATitleLongerThanItsColumnIsCutWhereTheColumnEnds)
{
    MainFixture f;
    MessageBoxRecorder boxes;
    QPlainTextEdit *memo = openMemo(f, f.nt1, TfMain::colTitle);
    ASSERT_NE(memo, nullptr);
    memo->selectAll();
    const QString pasted = QString(5040, QChar(u'ж'));
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), pasted.left(4000));
    typeInto(memo, "й"); // full: refused
    EXPECT_EQ(memo->toPlainText().size(), 4000);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_EQ(storedTitle(f.db, f.t1->Id), pasted.left(4000));

    // A line break is stored as CR LF, two characters.
    memo = openMemo(f, f.nt2, TfMain::colTitle);
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QString(3999, QLatin1Char('a')));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(memo->toPlainText(), QString(3999, QLatin1Char('a')));
    memo->setPlainText(QString(3998, QLatin1Char('a')));
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_EQ(storedTitle(f.db, f.t2->Id), "\r\n" + QString(3998, QLatin1Char('a')));
}

TEST(InPlaceEditor, FocusLandsOnTheTitleAfterDuplicateAndDelete)
{
    MainFixture f;
    MessageBoxRecorder boxes;
    boxes.DefaultAnswer.Result = mrYes;
    // Duplicate a topic focused in its hours: the copy is focused in its title.
    f.focus(f.nt2, TfMain::colHours);
    f.window.actCloneExecute();
    ASSERT_NE(f.window.FocusedElement(), nullptr);
    EXPECT_EQ(f.window.FocusedElement()->Title, "Тождества");
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);
    f.type("Т");
    EXPECT_TRUE(f.vst->IsEditing());
    f.vst->CancelEditNode();

    // A programme too.
    f.focus(f.window.vst->GetFirst(), TfMain::colExpand);
    f.window.actCloneExecute();
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);

    // Delete the only topic of a section, then Down: the next row is focused in its title.
    TPlanElement *s2 = nullptr;
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n))
        if (f.window.NodeElement(n)->Title == "Функции")
            s2 = f.window.NodeElement(n);
    ASSERT_NE(s2, nullptr);
    ASSERT_EQ(s2->Children.Count(), 1);
    VTVSelectObject(f.vst, s2->Children.GetItem(0));
    f.vst->SetFocusedColumn(TfMain::colHours);
    f.window.actDeleteExecute();
    EXPECT_EQ(f.vst->FocusedNode(), nullptr);
    QTest::keyClick(f.vst, Qt::Key_Down);
    ASSERT_NE(f.vst->FocusedNode(), nullptr);
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);
    f.type("Н");
    EXPECT_TRUE(f.vst->IsEditing());
    f.vst->CancelEditNode();

    // Deleting a row with a neighbour keeps the focus in the title column too.
    f.focus(f.vst->GetFirst(), TfMain::colTitle);
    VirtualNode *first = f.vst->GetFirst();
    VTVSelectNode(f.vst, first->Child(0)->Child(0));
    f.vst->SetFocusedColumn(TfMain::colTitle);
    f.window.actDeleteExecute();
    ASSERT_NE(f.vst->FocusedNode(), nullptr);
    EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);
}

TEST(InPlaceEditor, ThePlanElementDialogTakesNoLongerTitleThanItsColumn)
{
    MainFixture f;
    MessageBoxRecorder boxes;
    const QString pasted = QString(5040, QChar(u'ю'));
    f.focus(f.nt3, TfMain::colTitle);
    auto shown = whenShown<TfPlanParams>([&](TfPlanParams *d) {
        d->eTitle->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(d->eTitle, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d->eTitle->text(), pasted.left(4000));
        d->btnOk->click();
    });
    f.window.actEditExecute();
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_EQ(f.t3->Title, pasted.left(4000));
    EXPECT_EQ(storedTitle(f.db, f.t3->Id), pasted.left(4000));
}

TEST(InPlaceEditor, TextLengthsAreTheColumnsOfTheSchema)
{
    testutil::AppFolder app;
    testutil::TempDatabase db;
    // Lengths in characters; 0: a text blob, which takes any length.
    const struct {
        const char *table, *column;
        int length;
    } columns[] = {
        {"THEME_PLAN", "TITLE", FieldLength::PlanTitle},     {"INFO", "LAST_NAME", FieldLength::CardLastName},
        {"INFO", "FIRST_NAME", FieldLength::CardFirstName},  {"INFO", "SECOND_NAME", FieldLength::CardSecondName},
        {"INFO", "DEGREE", FieldLength::CardDegree},         {"INFO", "CATEGORY", FieldLength::CardCategory},
        {"INFO", "DEPARTMENT", 0}, {"INFO", "BOOK_TITLE", 0}, {"INFO", "BOOK_STATUS", 0}, {"INFO", "UMK_TITLE", 0},
    };
    for (const auto &c : columns)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CASE WHEN f.rdb$field_type = 261 THEN 0 "
                                           "ELSE f.rdb$character_length END FROM rdb$relation_fields r "
                                           "JOIN rdb$fields f ON f.rdb$field_name = r.rdb$field_source "
                                           "WHERE r.rdb$relation_name = :t AND r.rdb$field_name = :c"),
                            {{"T", QString::fromLatin1(c.table)}, {"C", QString::fromLatin1(c.column)}}),
                  c.length)
            << c.table << "." << c.column;
}
