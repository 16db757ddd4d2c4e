// Plan editing commands of the main window: add, edit, delete, duplicate and
// move, each checked on the screen and in the database, and their failures.
#include "mainfixture.h"
#include "uZvLogger.h"
#include "ufPlanParams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using testutil::HeldTransaction;
using testutil::MessageBoxRecorder;
using testutil::TempDatabase;

namespace {
// The table in tree order: a line per row, indented by its level; a topic's
// title is followed by "|" and its Roman number.
QStringList screenShape(MainFixture &f)
{
    // GetFirst/GetNext walk every node in tree order, parents before their children.
    QStringList rows;
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n)) {
        TPlanElement *e = f.window.NodeElement(n);
        // Each row is indented by one space per level. For example, a topic under a section under
        // a programme gets two spaces.
        QString line = QString(f.vst->GetNodeLevel(n), QLatin1Char(' ')) + e->Title;
        // Only topics carry the Roman number that the window shows in the section column.
        if (e->Kind == pekTopic)
            line += QLatin1Char('|') + f.window.CellText(n, TfMain::colSection);
        rows << line;
    }
    return rows;
}

// The stored tree, followed from id_parent 0 down, siblings by order_position:
// a "title@order_position" line per row, indented by its level.
void storedRows(TempDatabase &db, int parent, int level, QStringList &rows)
{
    // Siblings are ordered by position, and then by id, so that rows with equal positions still
    // come out in a fixed order.
    const QStringList children = db.column(
        QStringLiteral("SELECT idtp || '|' || order_position || '|' || title FROM theme_plan "
                       "WHERE id_parent = :p ORDER BY order_position, idtp"),
        {{"P", parent}});
    for (const QString &child : children) {
        const QStringList parts = child.split(QLatin1Char('|'));
        // A title may itself contain "|", so everything after the second separator is joined back
        // together. For example, "4|200|Тождества" gives "Тождества@200" at that level.
        rows << QString(level, QLatin1Char(' ')) + parts.mid(2).join(QLatin1Char('|')) + QLatin1Char('@') + parts[1];
        // The recursion goes depth-first, so the rows come out in the same tree order as
        // screenShape.
        storedRows(db, parts[0].toInt(), level + 1, rows);
    }
}

QStringList storedShape(TempDatabase &db)
{
    QStringList rows;
    // The walk starts from id_parent 0, where the programmes are stored.
    storedRows(db, 0, 0, rows);
    return rows;
}

// Expected rows are written "title|roman@position": the screen shows the part
// before "@", the database holds the title and the position.
QStringList screenPart(QStringList rows)
{
    // This drops the trailing "@position", so "  Тождества|II@200" becomes "  Тождества|II".
    static const QRegularExpression position(QStringLiteral("@\\d+$"));
    for (QString &r : rows)
        r.remove(position);
    return rows;
}

QStringList storedPart(QStringList rows)
{
    // The lookahead removes "|II" only where it stands right before "@", so "  Тождества|II@200"
    // becomes "  Тождества@200". A "|" inside a title stays.
    static const QRegularExpression roman(QStringLiteral("\\|[IVXLC]+(?=@)"));
    for (QString &r : rows)
        r.remove(roman);
    return rows;
}

// Every row as "id|id_parent|order_position|title", sorted: the screen's and the file's.
QStringList screenRows(MainFixture &f)
{
    QStringList rows;
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n)) {
        TPlanElement *e = f.window.NodeElement(n);
        // Top-level rows have no parent element, so they get 0, as id_parent does in the file.
        TPlanElement *parent = f.window.NodeElement(f.vst->NodeParent(n));
        rows << QStringLiteral("%1|%2|%3|%4").arg(e->Id).arg(parent ? parent->Id : 0).arg(e->OrderPosition).arg(e->Title);
    }
    // Both lists are sorted, so the screen and the file compare as sets of rows whatever their
    // order.
    rows.sort();
    return rows;
}

QStringList fileRows(TempDatabase &db)
{
    QStringList rows = db.column(QStringLiteral(
        "SELECT idtp || '|' || id_parent || '|' || order_position || '|' || title FROM theme_plan"));
    rows.sort();
    return rows;
}

// The fixture as written in the expectations.
const QStringList kFixture = {
    "Алгебра 7 класс@100",     " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
    " Функции@200",            "  Линейная функция|III@100", "Геометрия@200",
};

VirtualNode *nodeOf(MainFixture &f, const QString &title)
{
    // The first row in tree order with that title is returned, or null if no row has it.
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n))
        if (f.window.NodeElement(n)->Title == title)
            return n;
    return nullptr;
}

// Focuses the row of that title; an empty title leaves no row focused.
void focusRow(MainFixture &f, const QString &title)
{
    if (title.isEmpty()) {
        // Both the selection and the focus are cleared, so the add commands see no row at all.
        f.vst->ClearSelection();
        f.vst->SetFocusedNode(nullptr);
        return;
    }
    VirtualNode *n = nodeOf(f, title);
    // In a void function, the ASSERT returns early and the focus stays unchanged.
    ASSERT_NE(n, nullptr) << title.toStdString();
    f.focus(n, TfMain::colSection);
}

enum class Key { Insert, CtrlInsert, CtrlEnter, CtrlUp, CtrlDown };

// The command through its key, as the user gives it.
void press(MainFixture &f, Key key)
{
    switch (key) {
    case Key::Insert:
        QTest::keyClick(f.vst, Qt::Key_Insert);
        break;
    case Key::CtrlInsert:
        QTest::keyClick(f.vst, Qt::Key_Insert, Qt::ControlModifier);
        break;
    case Key::CtrlEnter:
        QTest::keyClick(f.vst, Qt::Key_Return, Qt::ControlModifier);
        break;
    case Key::CtrlUp:
        QTest::keyClick(f.vst, Qt::Key_Up, Qt::ControlModifier);
        break;
    case Key::CtrlDown:
        QTest::keyClick(f.vst, Qt::Key_Down, Qt::ControlModifier);
        break;
    }
}

bool isAdd(Key key)
{
    // These three keys open a new row's title editor, and the two Ctrl+arrow keys move rows.
    // runTreeCases checks each kind differently.
    return key == Key::Insert || key == Key::CtrlInsert || key == Key::CtrlEnter;
}

struct TreeCase {
    const char *name;
    // An empty string means no row is focused.
    const char *focus; // title of the focused row; "" none
    Key key;
    // Here "title|roman@position" means the screen part comes before "@" and the file holds the
    // title and the position.
    QStringList expected; // "title|roman@position" in tree order
};

// Runs each case on a fresh fixture (extended by extend) and compares the
// screen and the database with the expected tree.
template <typename Extend>
void runTreeCases(const std::vector<TreeCase> &cases, Extend extend)
{
    for (const TreeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh database and window, so no case sees another case's rows.
        MainFixture f;
        // The extension runs before focusing, so its rows can be the focused ones.
        extend(f);
        focusRow(f, QString::fromUtf8(c.focus));
        // The focused row is kept so that a move can be checked to leave the focus on the same
        // row.
        TPlanElement *focused = f.window.FocusedElement();
        // Any box shown during the command would be recorded here. None is expected.
        MessageBoxRecorder boxes;
        press(f, c.key);
        if (isAdd(c.key)) {
            // The new row is focused with its title editor open; Enter stores the title.
            auto *memo = qobject_cast<QPlainTextEdit *>(f.editor());
            ASSERT_NE(memo, nullptr);
            EXPECT_EQ(f.vst->FocusedColumn(), TfMain::colTitle);
            EXPECT_EQ(f.window.FocusedElement()->Title, "");
            typeInto(memo, "Новая");
            QTest::keyClick(memo, Qt::Key_Return);
            // The fixture's rows have ids up to 7, so a larger id shows the new row was stored
            // with an id of its own.
            EXPECT_GT(f.window.FocusedElement()->Id, 7);
        } else {
            EXPECT_EQ(f.window.FocusedElement(), focused); // the focus stays on the moved row
            // Every ancestor of the moved row must be expanded so the row stays in sight.
            for (VirtualNode *p = f.vst->NodeParent(f.vst->FocusedNode()); p; p = f.vst->NodeParent(p))
                EXPECT_TRUE(f.vst->Expanded(p));
        }
        EXPECT_TRUE(boxes.Requests.empty());
        EXPECT_EQ(screenShape(f), screenPart(c.expected));
        EXPECT_EQ(storedShape(f.db), storedPart(c.expected));
        // The order positions in memory are the stored ones.
        EXPECT_EQ(screenRows(f), fileRows(f.db));
    }
}

void noExtension(MainFixture &) {}

// One more programme with a section and a topic, after the programme without sections:
// P1 (S1 (T1, T2), S2 (T3)), P2, P3 (S3 (T4)).
void withPhysics(MainFixture &f)
{
    // Физика and Механика are expected to get ids 8 and 9, after the fixture's 7, which is why
    // they serve as the parents of the next two rows.
    storeFixtureRow(0, 300, pekProgramme, "Физика");
    storeFixtureRow(8, 100, pekSection, "Механика");
    storeFixtureRow(9, 100, pekTopic, "Кинематика", 5);
    // The tree is reloaded so the window shows the rows just stored behind its back.
    f.window.LoadPlanTree();
}

QString runLog()
{
    // Without a logger there is no log file, and the empty text fails the log check.
    return ZvLogger ? testutil::readAnsi(ZvLogger->FileName) : QString();
}

// A command's failure: one error box with a short Russian text, the failure in
// the run log, and the screen showing what the database holds.
void expectFailureShown(MainFixture &f, const MessageBoxRecorder &boxes)
{
    ASSERT_EQ(boxes.Requests.size(), 1u);
    const MessageBoxRequest &box = boxes.Requests[0];
    EXPECT_EQ(box.Caption, "Ошибка");
    EXPECT_EQ(box.Type, mtError);
    EXPECT_EQ(box.Text, "Не удалось сохранить изменения в базе данных.");
    // The whole log goes into the failure message so the actual entry can be seen.
    EXPECT_TRUE(runLog().contains("Ошибка записи в базу данных")) << runLog().toStdString();
    // A failure must also close any open title editor.
    EXPECT_FALSE(f.vst->IsEditing());
    // After a failure the tree is read again, so the screen matches the file, not the state the
    // command left in memory.
    EXPECT_EQ(screenRows(f), fileRows(f.db));
}

// Answers the plan element dialog once it is up.
void answerDialog(const QString &title, bool ok)
{
    // The timer fires once the modal dialog's loop is running, so answerDialog must be called
    // before the action that opens the dialog.
    QTimer::singleShot(0, [title, ok] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfPlanParams *>(w); d && d->isVisible()) {
                // The title is typed even when the dialog is cancelled, so the cancel case shows
                // that typed text is thrown away.
                d->eTitle->setText(title);
                QTest::mouseClick(ok ? d->btnOk : d->btnCancel, Qt::LeftButton);
            }
    });
}
} // namespace

TEST(PlanEditing, AddAboveBelowAndInto)
{
    // Insert adds above the focused row as its sibling, Ctrl+Ins adds below it, and Ctrl+Enter
    // adds a last child. A topic takes no children, so Ctrl+Enter on it adds below. Siblings after
    // the new row move up by 100, and the Roman numbers run on across the whole plan. For example,
    // adding above Тождества gives the new row 200, Тождества 300 and Линейная функция IV.
    runTreeCases(
        {
            {"above a topic (Insert)", "Тождества", Key::Insert,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Новая|II@200",
              "  Тождества|III@300", " Функции@200", "  Линейная функция|IV@100", "Геометрия@200"}},
            {"above the first programme", "Алгебра 7 класс", Key::Insert,
             {"Новая@100", "Алгебра 7 класс@200", " Выражения@100", "  Числовые выражения|I@100",
              "  Тождества|II@200", " Функции@200", "  Линейная функция|III@100", "Геометрия@300"}},
            {"below a section (Ctrl+Ins)", "Выражения", Key::CtrlInsert,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Новая@200", " Функции@300", "  Линейная функция|III@100", "Геометрия@200"}},
            {"below a topic (Ctrl+Ins)", "Числовые выражения", Key::CtrlInsert,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Новая|II@200",
              "  Тождества|III@300", " Функции@200", "  Линейная функция|IV@100", "Геометрия@200"}},
            {"below the last programme (Ctrl+Ins)", "Геометрия", Key::CtrlInsert,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200", "Новая@300"}},
            {"into a programme (Ctrl+Enter): a section at its end", "Алгебра 7 класс", Key::CtrlEnter,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", " Новая@300", "Геометрия@200"}},
            {"into a programme without sections", "Геометрия", Key::CtrlEnter,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200", " Новая@100"}},
            {"into a section: a topic at its end", "Выражения", Key::CtrlEnter,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              "  Новая|III@300", " Функции@200", "  Линейная функция|IV@100", "Геометрия@200"}},
            {"into a topic adds below it", "Числовые выражения", Key::CtrlEnter,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Новая|II@200",
              "  Тождества|III@300", " Функции@200", "  Линейная функция|IV@100", "Геометрия@200"}},
            {"no row: a programme at the end", "", Key::Insert,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200", "Новая@300"}},
        },
        noExtension);
}

TEST(PlanEditing, AddToAnEmptyTable)
{
    // Any of the three add commands makes a programme; Esc in its editor leaves it untitled but stored.
    for (const Key key : {Key::Insert, Key::CtrlInsert, Key::CtrlEnter}) {
        Folder folder;
        TempDatabase db;
        // The window starts with an empty database, so the table has no rows.
        TfMain window(nullptr, true);
        window.show();
        // Pending events are processed so the window has finished loading before the key is sent.
        QApplication::processEvents();
        ASSERT_EQ(window.vst->TotalCount(), 0);
        const Qt::KeyboardModifiers mods = key == Key::Insert ? Qt::NoModifier : Qt::ControlModifier;
        QTest::keyClick(window.vst, key == Key::CtrlEnter ? Qt::Key_Return : Qt::Key_Insert, mods);
        ASSERT_TRUE(window.vst->IsEditing());
        // The editor widget is reached through the tree's edit link, so Escape goes to it
        // directly.
        QWidget *editor = static_cast<TVTCustomEditor *>(window.vst->EditLink())->EditControl;
        // Escape cancels only the title. The row was stored before the editor opened.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(window.vst->TotalCount(), 1);
        EXPECT_EQ(window.FocusedElement()->Kind, pekProgramme);
        // The file holds kind 1, parent 0, position 100 and an empty title.
        EXPECT_EQ(db.column(QStringLiteral("SELECT kind || '|' || id_parent || '|' || order_position || '|' || title "
                                           "FROM theme_plan")),
                  QStringList{"1|0|100|"});
    }
}

TEST(PlanEditing, AddIsRefusedWhileEditing)
{
    MainFixture f;
    f.focus(f.nt1, 3);
    // Typing opens the cell editor, which is the state the add command has to respect.
    f.type("x");
    ASSERT_TRUE(f.vst->IsEditing());
    const int count = f.vst->TotalCount();
    // The add command is called directly, past the disabled action, to show that it does nothing
    // itself while editing.
    f.window.actNewExecute(1);
    // ActionListUpdate recomputes which actions are enabled. While editing, both add and delete
    // are disabled.
    f.window.ActionListUpdate();
    EXPECT_EQ(f.vst->TotalCount(), count);
    EXPECT_FALSE(f.window.actNewBelow->isEnabled());
    EXPECT_FALSE(f.window.actDelete->isEnabled());
    // Once editing ends, the actions are enabled again.
    f.vst->CancelEditNode();
    f.window.ActionListUpdate();
    EXPECT_TRUE(f.window.actNewBelow->isEnabled());
    EXPECT_TRUE(f.window.actMoveDown->isEnabled());
}

TEST(PlanEditing, OtherTagsAddNothing)
{
    MainFixture f;
    f.focus(f.nt1, 3);
    // These tags add no row and open no editor.
    for (const int tag : {-2, 2, 4})
        f.window.actNewExecute(tag);
    EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
    EXPECT_FALSE(f.vst->IsEditing());
}

TEST(PlanEditing, MoveUpAndDown)
{
    // Within one parent, a move swaps positions. Moving past the first or last sibling moves the
    // row into the neighbouring parent, as the last child going up or the first child going down.
    // For example, Линейная функция going up becomes Выражения' third topic at 300. A section
    // moved down into Геометрия restarts its topic at I, because the Roman numbers restart in each
    // programme. A row already at the edge of the whole plan does not move.
    runTreeCases(
        {
            {"topic up among its siblings", "Тождества", Key::CtrlUp,
             {"Алгебра 7 класс@100", " Выражения@100", "  Тождества|I@100", "  Числовые выражения|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200"}},
            {"topic down among its siblings", "Числовые выражения", Key::CtrlDown,
             {"Алгебра 7 класс@100", " Выражения@100", "  Тождества|I@100", "  Числовые выражения|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200"}},
            {"first topic of a section up: last of the previous section", "Линейная функция", Key::CtrlUp,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              "  Линейная функция|III@300", " Функции@200", "Геометрия@200"}},
            {"last topic of a section down: first of the next section", "Тождества", Key::CtrlDown,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", " Функции@200",
              "  Тождества|II@100", "  Линейная функция|III@200", "Геометрия@200"}},
            {"first topic of all up: nothing", "Числовые выражения", Key::CtrlUp, kFixture},
            {"last topic of all down: nothing", "Линейная функция", Key::CtrlDown, kFixture},
            {"section up among its siblings", "Функции", Key::CtrlUp,
             {"Алгебра 7 класс@100", " Функции@100", "  Линейная функция|I@100", " Выражения@200",
              "  Числовые выражения|II@100", "  Тождества|III@200", "Геометрия@200"}},
            {"first section of the first programme up: nothing", "Выражения", Key::CtrlUp, kFixture},
            {"last section down: first of the next programme", "Функции", Key::CtrlDown,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              "Геометрия@200", " Функции@100", "  Линейная функция|I@100"}},
            {"programme down", "Алгебра 7 класс", Key::CtrlDown,
             {"Геометрия@100", "Алгебра 7 класс@200", " Выражения@100", "  Числовые выражения|I@100",
              "  Тождества|II@200", " Функции@200", "  Линейная функция|III@100"}},
            {"programme up", "Геометрия", Key::CtrlUp,
             {"Геометрия@100", "Алгебра 7 класс@200", " Выражения@100", "  Числовые выражения|I@100",
              "  Тождества|II@200", " Функции@200", "  Линейная функция|III@100"}},
            {"first programme up: nothing", "Алгебра 7 класс", Key::CtrlUp, kFixture},
            {"last programme down: nothing", "Геометрия", Key::CtrlDown, kFixture},
        },
        noExtension);
}

TEST(PlanEditing, MovesAcrossProgrammes)
{
    // P2 has no sections: topics pass over it, sections go into it.
    runTreeCases(
        {
            {"first topic of a programme up: last of the nearest earlier section", "Кинематика", Key::CtrlUp,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", "  Кинематика|IV@200", "Геометрия@200",
              "Физика@300", " Механика@100"}},
            {"last topic of a programme down: first of the next section", "Линейная функция", Key::CtrlDown,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "Геометрия@200", "Физика@300", " Механика@100", "  Линейная функция|I@100",
              "  Кинематика|II@200"}},
            {"first section up: last of the previous programme", "Механика", Key::CtrlUp,
             {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
              " Функции@200", "  Линейная функция|III@100", "Геометрия@200", " Механика@100",
              "  Кинематика|I@100", "Физика@300"}},
        },
        withPhysics);

    // Into a collapsed programme: it opens so that the moved row stays in sight.
    MainFixture f;
    // The three cases above run on a fresh fixture with the extension. This block builds its own.
    withPhysics(f);
    VirtualNode *physics = nodeOf(f, "Физика");
    // Физика is collapsed first, so the move has to expand it.
    ASSERT_TRUE(f.vst->SetExpanded(physics, false));
    focusRow(f, "Линейная функция");
    press(f, Key::CtrlDown);
    EXPECT_EQ(f.window.FocusedElement()->Title, "Линейная функция");
    EXPECT_TRUE(f.vst->Expanded(physics));
    // The topic went past Геометрия, which has no sections, and became Механика's first child.
    EXPECT_EQ(f.vst->NodeParent(f.vst->FocusedNode()), nodeOf(f, "Механика"));
}

TEST(PlanEditing, DeleteAsksAndTakesTheSubtree)
{
    // Pages of both programmes; deleting the first takes only its own.
    auto addPages = [](MainFixture &f) {
        // Each of programmes 1 and 7 gets two pages, four in all. Deleting programme 1 leaves 2.
        for (const int programme : {1, 7})
            for (const int kind : {1, 3})
                f.db.exec(QStringLiteral("INSERT INTO body (idb, id_parent, title, kind) "
                                         "VALUES (GEN_ID(gen_body_id, 1), :p, 'Страница', :k)"),
                          {{"P", programme}, {"K", kind}});
    };
    // After a delete, the focus goes to the next sibling, then the previous one, then no row. The
    // remaining siblings are renumbered from 100.
    const struct {
        const char *name;
        const char *focus;
        const char *focusedAfter; // "" none
        QStringList expected;
        int pagesLeft;
    } cases[] = {
        {"a topic: the next one is focused", "Числовые выражения", "Тождества",
         {"Алгебра 7 класс@100", " Выражения@100", "  Тождества|I@100", " Функции@200",
          "  Линейная функция|II@100", "Геометрия@200"},
         4},
        {"the last topic: the previous one is focused", "Тождества", "Числовые выражения",
         {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", " Функции@200",
          "  Линейная функция|II@100", "Геометрия@200"},
         4},
        {"a section with its topics", "Выражения", "Функции",
         {"Алгебра 7 класс@100", " Функции@100", "  Линейная функция|I@100", "Геометрия@200"}, 4},
        {"a programme with its sections, topics and pages", "Алгебра 7 класс", "Геометрия", {"Геометрия@100"}, 2},
        {"the only topic of a section: no row focused, the programmes renumbered", "Линейная функция", "",
         {"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
          " Функции@200", "Геометрия@200"},
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainFixture f;
        addPages(f);
        focusRow(f, QString::fromUtf8(c.focus));
        MessageBoxRecorder boxes;
        // Every prompt is answered Yes, so the delete goes ahead.
        boxes.DefaultAnswer.Result = mrYes;
        f.window.actDeleteExecute();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        // The prompt quotes the focused row's title, which is short enough here to be shown whole.
        EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Удалить \"%1\"?").arg(QString::fromUtf8(c.focus)));
        EXPECT_EQ(screenShape(f), screenPart(c.expected));
        EXPECT_EQ(storedShape(f.db), storedPart(c.expected));
        EXPECT_EQ(screenRows(f), fileRows(f.db)); // no row of the subtree is left in the file
        // Pages hang off programmes, so only deleting a programme removes any of them.
        EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM body")), c.pagesLeft);
        TPlanElement *focused = f.window.FocusedElement();
        EXPECT_EQ(focused ? focused->Title : QString(), QString::fromUtf8(c.focusedAfter));
    }
}

TEST(PlanEditing, DeletePromptAndRefusal)
{
    MainFixture f;
    // A title of 120 characters is cut to 94 and "..."; one of 97 is shown whole.
    const QString title120 = QString(100, QLatin1Char('a')) + QString(20, QChar(0x0436));
    f.t2->Title = title120;
    f.focus(f.nt2, 3);
    // Both No and Cancel leave the row in place.
    for (const int answer : {mrNo, mrCancel}) {
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = answer;
        f.window.actDeleteExecute();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        const MessageBoxRequest &box = boxes.Requests[0];
        EXPECT_EQ(box.Caption, "Подтверждение");
        EXPECT_EQ(box.Type, mtConfirmation);
        // The prompt offers only Yes and No, whatever answer the recorder gives.
        EXPECT_EQ(box.Buttons, TMsgDlgButtons(mbYes | mbNo));
        EXPECT_EQ(box.Text, "Удалить \"" + QString(94, QLatin1Char('a')) + "...\"?");
    }
    EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
    // The section still has both topics in memory, not only in the file.
    EXPECT_EQ(f.s1->Children.Count(), 2);

    f.t2->Title = QString(97, QLatin1Char('b'));
    MessageBoxRecorder boxes;
    boxes.DefaultAnswer.Result = mrNo;
    f.window.actDeleteExecute();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Удалить \"" + QString(97, QLatin1Char('b')) + "\"?");
}

TEST(PlanEditing, DuplicateAProgrammeWithItsPages)
{
    MainFixture f;
    // The page bodies are 3 and 5 bytes long, which OCTET_LENGTH checks in the copy below.
    f.db.exec(QStringLiteral("INSERT INTO body (idb, id_parent, title, kind, body) "
                             "VALUES (GEN_ID(gen_body_id, 1), 1, 'Титульный лист', 1, 'abc')"));
    f.db.exec(QStringLiteral("INSERT INTO body (idb, id_parent, title, kind, body) "
                             "VALUES (GEN_ID(gen_body_id, 1), 1, 'Пояснительная записка', 2, 'defgh')"));
    f.focus(f.np1, 2);
    {
        MessageBoxRecorder boxes;
        // The first prompt is answered No, and nothing is copied.
        boxes.DefaultAnswer.Result = mrNo;
        f.window.actCloneExecute();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Caption, "Подтверждение");
        EXPECT_EQ(boxes.Requests[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
        // For a programme, the prompt adds a second line about its documents, joined with CRLF.
        EXPECT_EQ(boxes.Requests[0].Text,
                  "Сделать копию \"Алгебра 7 класс\"?\r\nТакже будет сделана копия всех документов.");
        EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
    }
    MessageBoxRecorder boxes;
    boxes.DefaultAnswer.Result = mrYes;
    f.window.actCloneExecute();
    // A Yes answer raises no further box.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // The copy lands right after the original, with the position the database gave it.
    const QStringList expected = {
        "Алгебра 7 класс@100",     " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
        " Функции@200",            "  Линейная функция|III@100", "Алгебра 7 класс@101", " Выражения@100",
        "  Числовые выражения|I@100", "  Тождества|II@200", " Функции@200", "  Линейная функция|III@100",
        "Геометрия@200",
    };
    EXPECT_EQ(screenShape(f), screenPart(expected));
    EXPECT_EQ(storedShape(f.db), storedPart(expected));
    EXPECT_EQ(screenRows(f), fileRows(f.db));
    TPlanElement *copy = f.window.FocusedElement();
    ASSERT_NE(copy, nullptr);
    // The copy is the root's second child, straight after the original.
    EXPECT_EQ(copy, f.window.RootElement->Children.GetItem(1));
    // The copy gets a new id, above the fixture's 7.
    EXPECT_GT(copy->Id, 7);
    // Its pages are copies of the original's.
    const QString pages = QStringLiteral("SELECT kind || '|' || title || '|' || OCTET_LENGTH(body) FROM body "
                                         "WHERE id_parent = :p ORDER BY kind");
    EXPECT_EQ(f.db.column(pages, {{"P", copy->Id}}),
              (QStringList{"1|Титульный лист|3", "2|Пояснительная записка|5"}));
    // The original keeps both of its pages.
    EXPECT_EQ(f.db.column(pages, {{"P", 1}}).size(), 2);
}

TEST(PlanEditing, DuplicateATopicAndASection)
{
    {
        MainFixture f;
        f.focus(f.nt1, 3);
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = mrYes;
        f.window.actCloneExecute();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Сделать копию \"Числовые выражения\"?");
        // The copy takes position 101, one above the original's 100, so Тождества keeps its 200.
        // The Roman numbers from the copy onwards move up by one.
        const QStringList expected = {
            "Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Числовые выражения|II@101",
            "  Тождества|III@200", " Функции@200",   "  Линейная функция|IV@100", "Геометрия@200",
        };
        EXPECT_EQ(screenShape(f), screenPart(expected));
        EXPECT_EQ(storedShape(f.db), storedPart(expected));
        EXPECT_EQ(screenRows(f), fileRows(f.db));
        ASSERT_NE(f.window.FocusedElement(), nullptr);
        EXPECT_GT(f.window.FocusedElement()->Id, 7);
        // The copy also carries the original's hours and hour check.
        EXPECT_EQ(f.window.FocusedElement()->Hours, 2); // hours copied too
        EXPECT_EQ(f.window.FocusedElement()->CheckHours, 1);
    }
    {
        MainFixture f;
        f.focus(f.ns2, 2);
        MessageBoxRecorder boxes;
        boxes.DefaultAnswer.Result = mrYes;
        f.window.actCloneExecute();
        // The section is copied with its topic, at 201 after the original's 200.
        const QStringList expected = {
            "Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100", "  Тождества|II@200",
            " Функции@200",        "  Линейная функция|III@100", " Функции@201", "  Линейная функция|IV@100",
            "Геометрия@200",
        };
        EXPECT_EQ(screenShape(f), screenPart(expected));
        EXPECT_EQ(storedShape(f.db), storedPart(expected));
        EXPECT_EQ(f.window.FocusedElement()->Title, "Функции");
        EXPECT_EQ(f.window.FocusedElement()->OrderPosition, 201);
    }
}

TEST(PlanEditing, EditInTheDialog)
{
    MainFixture f;
    f.focus(f.nt2, 3);
    // Cancelling the dialog must leave the title as it was, although a new one was typed.
    answerDialog("Отменённое", false);
    f.window.actEditExecute();
    EXPECT_EQ(f.t2->Title, "Тождества");
    answerDialog("Тождества и преобразования", true);
    f.window.actEditExecute();
    EXPECT_EQ(f.t2->Title, "Тождества и преобразования");
    EXPECT_EQ(f.window.CellText(f.nt2, 3), "Тождества и преобразования");
    // Only the title changes. Parent and position stay as stored.
    EXPECT_EQ(f.db.column(QStringLiteral("SELECT title || '|' || id_parent || '|' || order_position "
                                         "FROM theme_plan WHERE idtp = 4")),
              QStringList{"Тождества и преобразования|2|200"});
}

// The window reads no descriptions at start: a move keeps the stored one, the
// dialog shows it and writes it back whole, and the reference book gets it.
TEST(PlanEditing, DescriptionsComeFromTheDatabaseWhenNeeded)
{
    MainFixture f;
    // Twenty repeats make a blob of over 500 bytes, with a character outside the BMP and CRLF line
    // ends.
    const QString stored = QStringLiteral("a² π ≤ 😀\r\nвторая строка ").repeated(20); // a blob of over 500 bytes
    f.db.exec(QStringLiteral("UPDATE theme_plan SET description = :d WHERE idtp = 4"), {{"D", stored}});
    f.db.exec(QStringLiteral("UPDATE theme_plan SET description = 'Кратко' WHERE idtp = 3"));
    const auto storedDescription = [&] {
        return f.db.column(QStringLiteral("SELECT description FROM theme_plan WHERE idtp = 4")).value(0).toUtf8();
    };
    // Descriptions are not read when the tree loads.
    EXPECT_FALSE(f.t2->DescriptionRead);
    focusRow(f, "Тождества");
    press(f, Key::CtrlUp);
    // The move writes the row but leaves its unread description byte for byte as stored.
    EXPECT_EQ(storedDescription(), stored.toUtf8());

    QString shown;
    // The dialog's description is captured before OK is clicked, the same way answerDialog works.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfPlanParams *>(w); d && d->isVisible()) {
                shown = d->eDesc->toPlainText();
                d->eTitle->setText(QStringLiteral("Тождества и преобразования"));
                QTest::mouseClick(d->btnOk, Qt::LeftButton);
            }
    });
    f.window.actEditExecute();
    // The dialog's plain text shows the line ends as "\n".
    EXPECT_EQ(shown, QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // On writing back, the CRLF line ends are restored, so the stored bytes are unchanged.
    EXPECT_EQ(storedDescription(), stored.toUtf8());
    EXPECT_EQ(f.db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp = 4")),
              QStringList{QStringLiteral("Тождества и преобразования")});

    MessageBoxRecorder boxes;
    // The copy command asks a question first, and it is answered No.
    boxes.Answers.push_back({mrNo});
    f.window.actCopyVSTToClipbrd->trigger();
    // The clipboard line carries the stored description of row 3 between a tab and CRLF.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("\tКратко\r\n")));
}

TEST(PlanEditing, IdBelowOneAddsNothing)
{
    MainFixture f;
    // The sequence is restarted so the next id it hands out is below 1.
    f.db.exec(QStringLiteral("ALTER SEQUENCE gen_theme_plan_id RESTART WITH -5"));
    for (const Key key : {Key::Insert, Key::CtrlInsert, Key::CtrlEnter}) {
        focusRow(f, "Тождества");
        MessageBoxRecorder boxes;
        press(f, key);
        // Each add key fails the same way: an error box, a log entry, and the tree read again.
        expectFailureShown(f, boxes);
        EXPECT_EQ(screenShape(f), screenPart(kFixture));
        EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
        // The focus goes back to the row that was focused before the add.
        EXPECT_EQ(f.window.FocusedElement(), f.t2);
    }
}

TEST(PlanEditing, FailedWritesAreShownAndTheTreeReread)
{
    // Another user's transaction holds a row, so that a write of it fails at once.
    {
        SCOPED_TRACE("add: the new row's id is taken by an unfinished insert");
        MainFixture f;
        // GEN_ID with step 0 reads the generator without moving it, so the result is the id the
        // window's insert will get.
        const int next = static_cast<int>(f.db.scalar(QStringLiteral(
            "SELECT GEN_ID(gen_theme_plan_id, 0) + 1 FROM rdb$database")));
        // The uncommitted insert holds that id, so the window's insert of the same id collides.
        HeldTransaction other(f.db, QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, kind) "
                                                   "VALUES (:id, 0, 'Чужая', 1)"),
                              {{"ID", next}});
        focusRow(f, "Числовые выражения");
        MessageBoxRecorder boxes;
        press(f, Key::CtrlInsert);
        expectFailureShown(f, boxes);
        // Neither the new row nor the siblings' new positions were stored.
        EXPECT_EQ(screenShape(f), screenPart(kFixture));
        EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
        EXPECT_EQ(f.window.FocusedElement()->Title, "Числовые выражения"); // the focus goes back to its row
    }
    {
        SCOPED_TRACE("edit in the dialog: the row is held");
        MainFixture f;
        // Updating flags to themselves locks the row without changing it.
        HeldTransaction other(f.db, QStringLiteral("UPDATE theme_plan SET flags = flags WHERE idtp = 4"));
        f.focus(f.nt2, 3);
        MessageBoxRecorder boxes;
        answerDialog("Новое название", true);
        f.window.actEditExecute();
        expectFailureShown(f, boxes);
        EXPECT_EQ(screenShape(f), screenPart(kFixture));
        EXPECT_EQ(f.window.FocusedElement()->Title, "Тождества");
    }
    {
        SCOPED_TRACE("delete: a row of the subtree is held, so nothing of it goes");
        MainFixture f;
        // Only a topic of the section is held, yet the whole delete fails and every row of the
        // subtree stays.
        HeldTransaction other(f.db, QStringLiteral("UPDATE theme_plan SET flags = flags WHERE idtp = 3"));
        f.focus(f.ns1, 2);
        MessageBoxRecorder boxes;
        // Yes answers the prompt. The second box is the error.
        boxes.Answers.push_back({mrYes, false});
        f.window.actDeleteExecute();
        ASSERT_EQ(boxes.Requests.size(), 2u);
        // The prompt is dropped, so expectFailureShown sees only the error box.
        boxes.Requests.erase(boxes.Requests.begin()); // the prompt
        expectFailureShown(f, boxes);
        EXPECT_EQ(screenShape(f), screenPart(kFixture));
        EXPECT_EQ(storedShape(f.db), storedPart(kFixture));
    }
    {
        SCOPED_TRACE("move: the moved row is held");
        MainFixture f;
        HeldTransaction other(f.db, QStringLiteral("UPDATE theme_plan SET flags = flags WHERE idtp = 4"));
        focusRow(f, "Тождества");
        MessageBoxRecorder boxes;
        press(f, Key::CtrlUp);
        expectFailureShown(f, boxes);
        EXPECT_EQ(f.window.FocusedElement()->Title, "Тождества");
    }
    {
        SCOPED_TRACE("duplicate: the row is gone from the database");
        MainFixture f;
        // The row disappears behind the window, so copying it fails.
        f.db.exec(QStringLiteral("DELETE FROM theme_plan WHERE idtp = 3"));
        f.focus(f.nt1, 3);
        MessageBoxRecorder boxes;
        boxes.Answers.push_back({mrYes, false});
        f.window.actCloneExecute();
        ASSERT_EQ(boxes.Requests.size(), 2u);
        boxes.Requests.erase(boxes.Requests.begin());
        expectFailureShown(f, boxes);
        // The reread tree no longer has the deleted row.
        EXPECT_EQ(nodeOf(f, "Числовые выражения"), nullptr);
    }
}

TEST(PlanEditing, DuplicateShowsTheRowsThatCanBeRead)
{
    // A stored row whose enciphered body is damaged cannot be read: the copy is
    // shown with the other rows, and the user hears of the failure.
    MainFixture f;
    // This row's body does not decipher, so reading the tree hits an error.
    f.db.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, order_position, kind, body) "
                             "VALUES (GEN_ID(gen_theme_plan_id, 1), 2, 'Повреждённая', 300, 3, 'not a frame')"));
    f.focus(f.nt1, 3);
    MessageBoxRecorder boxes;
    boxes.Answers.push_back({mrYes, false});
    f.window.actCloneExecute();
    // The first box is the prompt and the second is the read error.
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[1].Caption, "Ошибка");
    // The damaged row is left out, and the copy is shown among the readable rows.
    EXPECT_EQ(screenShape(f), screenPart({"Алгебра 7 класс@100", " Выражения@100", "  Числовые выражения|I@100",
                                          "  Числовые выражения|II@101", "  Тождества|III@200", " Функции@200",
                                          "  Линейная функция|IV@100", "Геометрия@200"}));
    // The focus is on the copy, at position 101.
    EXPECT_EQ(f.window.FocusedElement()->OrderPosition, 101);
}

TEST(PlanEditing, UnreadableDatabaseKeepsTheTable)
{
    // When the database cannot be read either, the table stays as it is.
    MainFixture f;
    // The connection is closed, so both the move and the rereading of the tree fail.
    f.db.disconnect();
    focusRow(f, "Тождества");
    MessageBoxRecorder boxes;
    press(f, Key::CtrlUp);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Caption, "Ошибка");
    // After the failed reread, the table still shows all seven rows.
    EXPECT_EQ(f.vst->TotalCount(), 7);
    EXPECT_EQ(f.window.FocusedElement()->Title, "Тождества");
}
