// Plan editing commands of the main window: add, delete, duplicate, move.
#include "mainfixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include "ufPlanParams.h"
#include <QTest>
#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;

namespace {
// The table as "title|roman" lines in tree order, indented by level.
QStringList shape(MainFixture &f)
{
    QStringList rows;
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n)) {
        TPlanElement *e = f.window.NodeElement(n);
        QString line = QString(f.vst->GetNodeLevel(n), QLatin1Char(' ')) + e->Title;
        if (e->Kind == pekTopic)
            line += QLatin1Char('|') + f.window.CellText(n, 2);
        rows << line;
    }
    return rows;
}

QList<int> positions(const TPlanElement *parent)
{
    QList<int> p;
    for (int i = 0; i < parent->Children.Count(); ++i)
        p << parent->Children.GetItem(i)->OrderPosition;
    return p;
}
} // namespace

TEST(PlanEditing, AddAboveBelowAndInto)
{
    const struct {
        const char *name;
        int focus; // index of the focused row in tree order, -1 none
        int tag;
        QStringList shape;
    } cases[] = {
        {"above a topic", 3, -1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Новая|II", "  Тождества|III", " Функции",
          "  Линейная функция|IV", "Геометрия"}},
        {"below a section", 1, 1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Новая", " Функции",
          "  Линейная функция|III", "Геометрия"}},
        {"into a programme", 0, 0,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III", " Новая", "Геометрия"}},
        {"into a topic adds below it", 2, 0,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Новая|II", "  Тождества|III", " Функции",
          "  Линейная функция|IV", "Геометрия"}},
        {"into a section", 4, 0,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III", "  Новая|IV", "Геометрия"}},
        {"no row: a programme at the end", -1, 1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III", "Геометрия", "Новая"}},
    };
    for (const auto &c : cases) {
        MainFixture f;
        VirtualNode *focus = nullptr;
        if (c.focus >= 0) {
            focus = f.vst->GetFirst();
            for (int i = 0; i < c.focus; ++i)
                focus = f.vst->GetNext(focus);
        }
        f.focus(focus, 2);
        if (!focus)
            f.vst->SetFocusedNode(nullptr);
        f.window.actNewExecute(c.tag);
        // The new row is focused with its title editor open.
        auto *memo = qobject_cast<QPlainTextEdit *>(f.editor());
        ASSERT_NE(memo, nullptr) << c.name;
        EXPECT_EQ(f.vst->FocusedColumn(), 3);
        typeInto(memo, "Новая");
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_EQ(shape(f), c.shape) << c.name;
        TPlanElement *added = f.window.FocusedElement();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Title, "Новая");
        EXPECT_GT(added->Id, 0);
        TPlanElement *parent = f.window.ParentElement();
        QList<int> expected;
        for (int i = 1; i <= parent->Children.Count(); ++i)
            expected << i * 100;
        EXPECT_EQ(positions(parent), expected) << c.name;
    }
}

TEST(PlanEditing, AddIsRefusedWhileEditing)
{
    MainFixture f;
    f.focus(f.nt1, 3);
    f.type("x");
    ASSERT_TRUE(f.vst->IsEditing());
    const int count = f.vst->TotalCount();
    f.window.actNewExecute(1);
    f.window.ActionListUpdate();
    EXPECT_EQ(f.vst->TotalCount(), count);
    EXPECT_FALSE(f.window.actNewBelow->isEnabled());
    EXPECT_FALSE(f.window.actDelete->isEnabled());
    f.vst->CancelEditNode();
    f.window.ActionListUpdate();
    EXPECT_TRUE(f.window.actNewBelow->isEnabled());
    EXPECT_TRUE(f.window.actMoveDown->isEnabled());
}

TEST(PlanEditing, MoveUpAndDown)
{
    const struct {
        const char *name;
        int focus; // index in tree order
        int tag;
        QStringList shape;
    } cases[] = {
        {"topic up among siblings", 3, -1,
         {"Алгебра 7 класс", " Выражения", "  Тождества|I", "  Числовые выражения|II", " Функции",
          "  Линейная функция|III", "Геометрия"}},
        {"first topic of a section up: end of the previous section", 5, -1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", "  Линейная функция|III",
          " Функции", "Геометрия"}},
        {"last topic of a section down: first of the next section", 3, 1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", " Функции", "  Тождества|II",
          "  Линейная функция|III", "Геометрия"}},
        {"first topic of all up: nothing", 2, -1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III", "Геометрия"}},
        {"first programme up: nothing", 0, -1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III", "Геометрия"}},
        {"last section down: into the next programme", 4, 1,
         {"Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", "Геометрия", " Функции",
          "  Линейная функция|I"}},
        {"programme down", 0, 1,
         {"Геометрия", "Алгебра 7 класс", " Выражения", "  Числовые выражения|I", "  Тождества|II", " Функции",
          "  Линейная функция|III"}},
    };
    for (const auto &c : cases) {
        MainFixture f;
        VirtualNode *focus = f.vst->GetFirst();
        for (int i = 0; i < c.focus; ++i)
            focus = f.vst->GetNext(focus);
        TPlanElement *moved = f.window.NodeElement(focus);
        f.focus(focus, 3);
        f.window.DoMoveElementExecute(c.tag);
        EXPECT_EQ(shape(f), c.shape) << c.name;
        EXPECT_EQ(f.window.FocusedElement(), moved) << c.name; // the focus stays on the row
        TPlanElement *parent = f.window.ParentElement();
        EXPECT_GE(parent->Children.IndexOf(moved), 0) << c.name;
        QList<int> expected;
        for (int i = 1; i <= parent->Children.Count(); ++i)
            expected << i * 100;
        if (QString(c.name).contains("nothing"))
            continue;
        EXPECT_EQ(positions(parent), expected) << c.name;
    }
}

TEST(PlanEditing, DeleteAsksFirst)
{
    MainFixture f;
    const QString longTitle = QString(120, QLatin1Char('a'));
    f.t2->Title = longTitle;
    f.focus(f.nt2, 3);
    {
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = mrNo;
        f.window.actDeleteExecute();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Caption, "Подтверждение");
        EXPECT_EQ(boxes.Requests[0].Text, "Удалить \"" + QString(94, QLatin1Char('a')) + "...\"?");
        EXPECT_EQ(f.s1->Children.Count(), 2);
    }
    {
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = mrYes;
        f.window.actDeleteExecute();
        EXPECT_EQ(f.s1->Children.Count(), 1);
        EXPECT_EQ(f.window.FocusedElement(), f.t1); // the previous sibling
        EXPECT_EQ(f.t1->OrderPosition, 100);
    }
    {
        // The only section of a programme: no row stays focused.
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = mrYes;
        f.focus(f.nt3, 3);
        f.window.actDeleteExecute();
        f.focus(f.ns2, 2);
        f.window.actDeleteExecute();
        f.focus(f.ns1, 2);
        f.window.actDeleteExecute();
        EXPECT_EQ(f.window.FocusedElement(), nullptr);
        EXPECT_EQ(f.p1->Children.Count(), 0);
        EXPECT_EQ(f.p1->OrderPosition, 100); // the programmes were renumbered
        EXPECT_EQ(f.p2->OrderPosition, 200);
    }
}

TEST(PlanEditing, EditInTheDialog)
{
    MainFixture f;
    f.focus(f.nt2, 3);
    // The dialog opens modally: answer it once it is up.
    auto answer = [](const QString &title, bool ok) {
        QTimer::singleShot(0, [title, ok] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TfPlanParams *>(w); d && d->isVisible()) {
                    d->eTitle->setText(title);
                    QTest::mouseClick(ok ? d->btnOk : d->btnCancel, Qt::LeftButton);
                }
        });
    };
    answer("Отменённое", false);
    f.window.actEditExecute();
    EXPECT_EQ(f.t2->Title, "Тождества");
    answer("Тождества и преобразования", true);
    f.window.actEditExecute();
    EXPECT_EQ(f.t2->Title, "Тождества и преобразования");
    EXPECT_EQ(f.window.CellText(f.nt2, 3), "Тождества и преобразования");
}
