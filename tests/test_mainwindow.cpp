// The main window's tree-table and its in-place editor, over a plan tree in memory.
#include "Graphics/GradientFill.h"
#include "mainfixture.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, EmptyTable)
{
    Folder folder;
    TfMain window(nullptr, false);
    EXPECT_EQ(window.vst->TotalCount(), 0);
    EXPECT_EQ(window.FocusedElement(), nullptr);
    EXPECT_EQ(window.CurrentProgramme(), nullptr);
    EXPECT_EQ(window.ParentElement(), window.RootElement);
}

TEST(MainWindow, CellTextsSumsAndNumbers)
{
    MainFixture f;
    const struct {
        VirtualNode *node;
        QStringList texts; // columns 0 to 6
    } rows[] = {
        {f.np1, {"", QString::number(f.p1->Id), "Алгебра 7 класс", "", "10", "3", ""}},
        {f.ns1, {"", QString::number(f.s1->Id), "Выражения", "", "6", "1", ""}},
        {f.nt1, {"", QString::number(f.t1->Id), "I", "Числовые выражения", "2", "1", "1"}},
        {f.nt2, {"", QString::number(f.t2->Id), "II", "Тождества", "3", "0", "2"}},
        {f.ns2, {"", QString::number(f.s2->Id), "Функции", "", "4", "2", ""}},
        {f.nt3, {"", QString::number(f.t3->Id), "III", "Линейная функция", "4", "2", "1"}},
        {f.np2, {"", QString::number(f.p2->Id), "Геометрия", "", "0", "0", ""}},
    };
    for (const auto &row : rows)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(f.window.CellText(row.node, c), row.texts[c]) << row.texts[2].toStdString() << " column " << c;
    EXPECT_EQ(f.window.CellText(f.nt1, 7), "");

    // Topic numbers run through their own programme only.
    TPlanElement *s3 = addElement(f.p2, pekSection, "Треугольники");
    TPlanElement *t4 = addElement(s3, pekTopic, "Признаки равенства", 5);
    f.window.AddElementNodes(f.p2, f.np2);
    VirtualNode *nt4 = VTVFindNodeByObject(f.vst, t4);
    EXPECT_EQ(f.window.CellText(nt4, 2), "I");
    EXPECT_EQ(f.window.CellText(f.np2, 4), "5");

    // Sums follow the model at once.
    f.t3->Hours = 10;
    EXPECT_EQ(f.window.CellText(f.np1, 4), "16");
}

TEST(MainWindow, ElementsOfTheFocusedRowAndLinks)
{
    MainFixture f;
    f.focus(f.nt2, 3);
    EXPECT_EQ(f.window.FocusedElement(), f.t2);
    EXPECT_EQ(f.window.ParentElement(), f.s1);
    EXPECT_EQ(f.window.CurrentProgramme(), f.p1);
    f.focus(f.np2, 2);
    EXPECT_EQ(f.window.ParentElement(), f.window.RootElement);
    EXPECT_EQ(f.window.CurrentProgramme(), f.p2);

    f.window.UpdateElementLinks();
    EXPECT_EQ(f.p1->Level, 1);
    EXPECT_EQ(f.p1->Parent, nullptr);
    EXPECT_EQ(f.s2->Level, 2);
    EXPECT_EQ(f.s2->Index, 2);
    EXPECT_EQ(f.t3->Level, 3);
    EXPECT_EQ(f.t3->Parent, f.s2);
    EXPECT_EQ(f.t3->Index, 1);
    EXPECT_EQ(f.p2->Index, 2);
}

TEST(MainWindow, ColumnsFromTheShippedSettings)
{
    MainFixture f;
    VirtualTree *vst = f.vst;
    EXPECT_TRUE(vst->ColumnVisible(0));
    EXPECT_FALSE(vst->ColumnVisible(1));
    EXPECT_FALSE(vst->ColumnVisible(6));
    EXPECT_EQ(vst->Column(4).Caption, "Кол-во\r\nчасов");
    EXPECT_EQ(vst->model()->headerData(4, Qt::Horizontal).toString(), "Кол-во\nчасов");
    EXPECT_EQ(vst->ColumnWidth(0), 20);
    EXPECT_EQ(vst->ColumnWidth(2), 80);
    EXPECT_EQ(vst->header()->height(), 50);
    // Column 3 takes what is left of the window's width.
    const int before = vst->ColumnWidth(3);
    f.window.resize(1000, 500);
    QApplication::processEvents();
    EXPECT_EQ(vst->ColumnWidth(3), before + 100);
}

TEST(MainWindow, RowHeightsFollowTheFontSize)
{
    const struct {
        int setting, height;
    } cases[] = {{6, 15}, {8, 23}, {10, 25}, {20, 50}, {30, 50}, {2, 15}, {0, 15}, {-3, 15}}; // 8 keeps the design, the rest are held within 6..20
    for (const auto &c : cases) {
        MainFixture f(c.setting);
        EXPECT_EQ(f.vst->DefaultNodeHeight(), c.height) << c.setting;
        EXPECT_EQ(f.vst->NodeHeight(f.nt1), c.height) << c.setting;
        EXPECT_EQ(f.vst->NodeHeight(f.np1), c.height) << c.setting;
        EXPECT_EQ(ProgramSettings->GetInt("FontSize"), c.setting); // the stored value stays
    }

    MainFixture f(10);
    // A long title wraps in column 3 and makes its row taller.
    TPlanElement *t = addElement(f.s2, pekTopic, QString(40, QLatin1Char('w')).replace("w", "слово "));
    VirtualNode *n = VTVAddObjectNode(f.vst, t, f.ns2);
    EXPECT_GT(f.vst->NodeHeight(n), 25);

    // The spinner and Alt+Up/Down change the size; the new size is stored.
    f.vst->setFocus();
    QTest::keyClick(f.vst, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ProgramSettings->GetInt("FontSize"), 11);
    EXPECT_EQ(f.vst->DefaultNodeHeight(), 27);
    EXPECT_EQ(f.vst->NodeHeight(f.nt1), 27);
    f.window.eFontSize->setValue(20);
    QTest::keyClick(f.vst, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(ProgramSettings->GetInt("FontSize"), 20);
    QTest::keyClick(f.vst, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(ProgramSettings->GetInt("FontSize"), 19);
}

TEST(MainWindow, GradientBands)
{
    const auto bands = GradientBands(QRect(0, 0, 10, 25), QColor(255, 221, 111), QColor(255, 194, 0));
    ASSERT_EQ(bands.size(), 10u);
    EXPECT_EQ(bands[0].Rect, QRect(0, 0, 10, 3));
    EXPECT_EQ(bands[0].Color, QColor(255, 218, 100));
    EXPECT_EQ(bands[1].Rect, QRect(0, 3, 10, 2));
    EXPECT_EQ(bands[4].Color, QColor(255, 208, 56));
    EXPECT_EQ(bands[9].Rect.bottom(), 24);
    EXPECT_EQ(bands[9].Color, QColor(255, 194, 0));
    int covered = 0;
    for (const auto &b : bands)
        covered += b.Rect.height();
    EXPECT_EQ(covered, 25);
    const auto blue = GradientBands(QRect(0, 0, 5, 10), QColor(73, 202, 253), QColor(47, 127, 251));
    EXPECT_EQ(blue[0].Color, QColor(70, 195, 253));
    EXPECT_EQ(blue[9].Color, QColor(47, 127, 251));
}

TEST(MainWindow, PaintedBackgrounds)
{
    MainFixture f;
    f.focus(f.nt1, 4);
    QApplication::processEvents();
    const QImage img = f.vst->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto colourAt = [&](VirtualNode *node, int column) {
        const QRect r = f.vst->GetDisplayRect(node, column, false);
        return QColor(img.pixel(r.left() + 5, r.top() + 1));
    };
    EXPECT_EQ(colourAt(f.np1, 4), QColor(255, 218, 100)); // programme: first band of the gold gradient
    EXPECT_EQ(colourAt(f.np1, 2), QColor(255, 218, 100)); // merged name cell
    EXPECT_EQ(colourAt(f.ns1, 4), QColor(236, 233, 216)); // section
    EXPECT_EQ(colourAt(f.nt1, 4), QColor(70, 195, 253));  // focused cell: blue gradient
    EXPECT_EQ(colourAt(f.nt2, 4), f.vst->palette().color(QPalette::Base));
    // A focused name cell of a section paints both of its columns.
    f.focus(f.ns1, 3);
    QApplication::processEvents();
    const QImage img2 = f.vst->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect c2 = f.vst->GetDisplayRect(f.ns1, 2, false);
    EXPECT_EQ(QColor(img2.pixel(c2.left() + 5, c2.top() + 1)), QColor(70, 195, 253));
}

TEST(MainWindow, KeysStepOverTheMergedNameCell)
{
    MainFixture f;
    f.vst->setFocus();
    f.focus(f.ns1, 2);
    QTest::keyClick(f.vst, Qt::Key_Right);
    EXPECT_EQ(f.vst->FocusedColumn(), 4);
    QTest::keyClick(f.vst, Qt::Key_Left);
    EXPECT_EQ(f.vst->FocusedColumn(), 3); // column 4 to 3, the merged cell, as the tree sees it
    QTest::keyClick(f.vst, Qt::Key_Left);
    EXPECT_EQ(f.vst->FocusedColumn(), 0);
    f.focus(f.nt1, 2);
    QTest::keyClick(f.vst, Qt::Key_Right);
    EXPECT_EQ(f.vst->FocusedColumn(), 3);
    QTest::keyClick(f.vst, Qt::Key_Down);
    EXPECT_EQ(f.vst->FocusedNode(), f.nt2);

    // Only programmes collapse.
    EXPECT_FALSE(f.vst->SetExpanded(f.ns1, false));
    EXPECT_TRUE(f.vst->Expanded(f.ns1));
    EXPECT_TRUE(f.vst->SetExpanded(f.np1, false));
    EXPECT_FALSE(f.vst->Expanded(f.np1));
}

TEST(MainWindow, TypingStartsAnEditEnterStoresEscReverts)
{
    MainFixture f;
    // A letter in a title cell opens the memo holding only that letter.
    f.focus(f.nt1, 3);
    f.type("Ж");
    auto *memo = qobject_cast<QPlainTextEdit *>(f.editor());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "Ж");
    EXPECT_EQ(memo->textCursor().position(), 1);
    typeInto(memo, "ук");
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.t1->Title, "Числовые выражения");

    f.type("Н");
    memo = qobject_cast<QPlainTextEdit *>(f.editor());
    ASSERT_NE(memo, nullptr);
    typeInto(memo, "овая");
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier); // a line break, the edit stays open
    typeInto(memo, "тема");
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.vst->IsEditing());
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.t1->Title, "Новая\r\nтема");

    // A digit on an hours cell opens the spin edit with it; Enter stores it and the sums follow.
    f.focus(f.nt1, 4);
    f.type("5");
    auto *spin = qobject_cast<QSpinBox *>(f.editor());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 5);
    QTest::keyClick(spin, Qt::Key_Enter);
    EXPECT_EQ(f.t1->Hours, 5);
    EXPECT_EQ(f.window.CellText(f.ns1, 4), "9");
    EXPECT_EQ(f.window.CellText(f.np1, 4), "13");

    // A letter on an hours cell shows the current hours; a large number is stored as typed.
    f.focus(f.nt2, 5);
    f.type("x");
    spin = qobject_cast<QSpinBox *>(f.editor());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 0);
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClicks(spin, "6000");
    QTest::keyClick(spin, Qt::Key_Up); // the arrows keep to 5000
    EXPECT_EQ(spin->value(), 5000);
    spin->selectAll();
    QTest::keyClicks(spin, "6000");
    QTest::keyClicks(spin, "-");
    QTest::keyClick(spin, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(f.t2->CheckHours, 6000);

    // An emptied hours text keeps the old number.
    f.focus(f.nt3, 4);
    f.type("7");
    spin = qobject_cast<QSpinBox *>(f.editor());
    ASSERT_NE(spin, nullptr);
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(f.t3->Hours, 4);
}

TEST(MainWindow, CellsThatDoNotEdit)
{
    MainFixture f;
    const struct {
        VirtualNode *node;
        int column;
    } cells[] = {{f.nt1, 2}, {f.np1, 4}, {f.ns1, 5}, {f.nt1, 6}, {f.nt1, 0}, {f.np1, 0}};
    for (const auto &c : cells) {
        f.focus(c.node, c.column);
        f.type("5");
        EXPECT_FALSE(f.vst->IsEditing()) << c.column;
        EXPECT_TRUE(PendingEditKey.isEmpty());
    }
    // Keys outside the code page's letters start nothing; "Ё" neither.
    f.focus(f.nt1, 3);
    f.type("Ё");
    EXPECT_FALSE(f.vst->IsEditing());
    f.type("ё");
    EXPECT_TRUE(f.vst->IsEditing());
    f.vst->CancelEditNode();
}

TEST(MainWindow, NameCellEditorSpansBothColumns)
{
    MainFixture f;
    f.focus(f.ns1, 2);
    QTest::keyClick(f.vst, Qt::Key_F2);
    auto *memo = qobject_cast<QPlainTextEdit *>(f.editor());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "Выражения");
    EXPECT_TRUE(memo->font().bold());
    const QRect c2 = f.vst->GetDisplayRect(f.ns1, 2, false);
    const QRect c3 = f.vst->GetDisplayRect(f.ns1, 3, false);
    EXPECT_EQ(memo->geometry().left(), c2.left());
    EXPECT_EQ(memo->geometry().right(), c3.right() - 1);

    // A long text grows the memo downwards.
    const int before = memo->height();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_GT(memo->height(), before);

    // Closing the window stores the open edit.
    memo->setPlainText("Выражения и тождества");
    f.window.close();
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.s1->Title, "Выражения и тождества");
}

TEST(MainWindow, DoubleClickOpensTheEditor)
{
    MainFixture f;
    const QRect c3 = f.vst->GetDisplayRect(f.nt2, 3, false);
    QTest::mouseDClick(f.vst->viewport(), Qt::LeftButton, Qt::NoModifier, c3.center());
    auto *memo = qobject_cast<QPlainTextEdit *>(f.editor());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), "Тождества");
    EXPECT_EQ(f.vst->FocusedNode(), f.nt2);
}

namespace {
QString storedRow(testutil::TempDatabase &db, int id)
{
    const QStringList r = db.column(QStringLiteral("SELECT title || '|' || hours || '|' || check_hours || '|' || "
                                                   "COALESCE(id_parent, -1) FROM theme_plan WHERE idtp = :id"),
                                    {{"ID", id}});
    return r.value(0);
}
} // namespace

TEST(MainWindow, InPlaceEditsAreStoredAtOnce)
{
    MainFixture f;
    ASSERT_EQ(f.t1->Id, 3);
    // Each edit is typed into the cell and ended by the key; the row is read back from the file.
    const struct {
        VirtualNode *node;
        int column;
        const char *typed;
        Qt::Key key;
        int id;
        const char *stored;
    } edits[] = {
        {f.nt1, 3, "Дроби", Qt::Key_Return, 3, "Дроби|2|1|2"},
        {f.nt1, 4, "8", Qt::Key_Return, 3, "Дроби|8|1|2"},
        {f.nt1, 5, "3", Qt::Key_Enter, 3, "Дроби|8|3|2"},
        {f.np2, 2, "Геометрия 8", Qt::Key_Return, 7, "Геометрия 8|0|0|0"}, // a programme keeps parent 0
        {f.nt2, 3, "Xyz", Qt::Key_Escape, 4, "Тождества|3|0|2"},            // Esc stores nothing
        {f.nt2, 4, "9", Qt::Key_Escape, 4, "Тождества|3|0|2"},
    };
    for (const auto &e : edits) {
        const QString typed = QString::fromUtf8(e.typed);
        f.focus(e.node, e.column);
        f.type(typed.left(1));
        ASSERT_NE(f.editor(), nullptr) << e.typed;
        typeInto(f.editor(), typed.mid(1));
        QTest::keyClick(f.editor(), e.key);
        EXPECT_FALSE(f.vst->IsEditing());
        EXPECT_EQ(storedRow(f.db, e.id), e.stored) << e.typed;
    }
    EXPECT_EQ(f.t2->Title, "Тождества");
    EXPECT_EQ(f.t2->Hours, 3);

    // A new window reads what was stored.
    TfMain again(nullptr, true);
    EXPECT_EQ(again.RootElement->Children.GetItem(0)->Children.GetItem(0)->Children.GetItem(0)->Title, "Дроби");
    EXPECT_EQ(again.CellText(VTVFindNodeByObject(again.vst, again.RootElement->Children.GetItem(0)), 4), "16");
}

TEST(MainWindow, FailedInPlaceWriteIsShownAndTheRowReread)
{
    MainFixture f;
    // Types a value into a cell, presses Enter and gives the message boxes shown.
    auto failedEdit = [&f](VirtualNode *node, int column, const QString &typed) {
        testutil::MessageBoxRecorder boxes;
        f.focus(node, column);
        f.type(typed);
        QTest::keyClick(f.editor(), Qt::Key_Return);
        EXPECT_FALSE(f.vst->IsEditing());
        return boxes.Requests;
    };

    // Another user changed the hours and now holds the row: the write fails at once.
    f.db.exec(QStringLiteral("UPDATE theme_plan SET hours = 9 WHERE idtp = 3"));
    {
        testutil::HeldTransaction other(f.db, QStringLiteral("UPDATE theme_plan SET flags = flags WHERE idtp = 3"));
        const auto boxes = failedEdit(f.nt1, 3, "Н");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Ошибка");
        EXPECT_EQ(boxes[0].Type, mtError);
        EXPECT_FALSE(boxes[0].Text.isEmpty());
        // The row shows what the database holds.
        EXPECT_EQ(f.t1->Title, "Числовые выражения");
        EXPECT_EQ(f.t1->Hours, 9);
        EXPECT_EQ(f.window.CellText(f.nt1, 3), "Числовые выражения");
        EXPECT_EQ(f.window.CellText(f.ns1, 4), "13");
    }
    EXPECT_EQ(storedRow(f.db, 3), "Числовые выражения|9|1|2");

    // Without the database the row keeps its old values.
    f.db.disconnect();
    const auto boxes = failedEdit(f.nt2, 4, "7");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Ошибка");
    EXPECT_EQ(f.t2->Hours, 3);
}

TEST(MainWindow, RowsThatCannotBeReadAreLeftOutAndReported)
{
    MainFixture f;
    // The section "Функции" holds a body that is no enciphered data.
    f.db.exec(QStringLiteral("UPDATE theme_plan SET body = :b WHERE idtp = 5"), {{"B", QByteArray("damaged bytes")}});
    testutil::MessageBoxRecorder boxes;
    f.window.LoadPlanTree();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtWarning);
    QStringList titles;
    for (VirtualNode *n = f.vst->GetFirst(); n; n = f.vst->GetNext(n))
        titles << f.window.NodeElement(n)->Title;
    EXPECT_EQ(titles, (QStringList{"Алгебра 7 класс", "Выражения", "Числовые выражения", "Тождества", "Геометрия"}));
    // Nothing was written over the damaged row.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan WHERE idtp = 5 AND body = 'damaged bytes'")), 1);

    // At start, with every programme damaged, the empty table is explained too.
    f.db.exec(QStringLiteral("UPDATE theme_plan SET body = :b WHERE idtp IN (1, 7)"), {{"B", QByteArray("damaged")}});
    TfMain started(nullptr, true);
    EXPECT_EQ(started.vst->TotalCount(), 0);
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[1].Type, mtWarning);
}

// A large plan: the window holds its first screen at once and reads the rest
// once it is on the screen, before any command; then it holds the whole plan.
TEST(MainWindow, LargePlanFirstScreenThenTheRest)
{
    Folder folder;
    testutil::TempDatabase db;
    ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 0);
    {
        // 10 programmes 3,000 keys apart, each with 5 sections of 9 topics: 510 rows.
        FbTransaction tr(&db.db());
        tr.Params = WriteTransactionParams();
        tr.StartTransaction();
        FbQuery row(&db.db(), &tr);
        row.SetSQL(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, order_position, kind) "
                                  "VALUES (:id, :parent, :title, :pos, :kind)"));
        const auto add = [&row](int id, int parent, int pos, int kind) {
            row.ParamByName(QStringLiteral("ID")).SetInteger(id);
            row.ParamByName(QStringLiteral("PARENT")).SetInteger(parent);
            row.ParamByName(QStringLiteral("TITLE")).SetString(QStringLiteral("Строка %1").arg(id));
            row.ParamByName(QStringLiteral("POS")).SetInteger(pos);
            row.ParamByName(QStringLiteral("KIND")).SetInteger(kind);
            row.ExecSQL();
        };
        for (int p = 1; p <= 10; ++p) {
            add(p * 3000, 0, p * 100, pekProgramme);
            for (int s = 1; s <= 5; ++s) {
                add(p * 3000 + s * 100, p * 3000, s * 100, pekSection);
                for (int k = 1; k <= 9; ++k)
                    add(p * 3000 + s * 100 + k, p * 3000 + s * 100, k * 100, pekTopic);
            }
        }
        tr.Commit();
    }
    testutil::MessageBoxRecorder boxes;
    TfMain window(nullptr, true);
    // Every programme, and the 50 rows below each of the first six: the top 306 rows
    // are those of the whole plan, more than a tall screen shows.
    EXPECT_TRUE(window.PlanTreePartial());
    EXPECT_EQ(window.RootElement->Children.Count(), 10);
    EXPECT_EQ(window.vst->TotalCount(), 310);
    EXPECT_EQ(window.RootElement->Children.GetItem(9)->Children.Count(), 0);
    QList<int> first;
    for (VirtualNode *n = window.vst->GetFirst(); n && first.size() < 306; n = window.vst->GetNext(n))
        first << window.NodeElement(n)->Id;

    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.tmrStartTimer();
    EXPECT_FALSE(window.PlanTreePartial());
    TPlanElement whole;
    ASSERT_TRUE(ReadPlanElements(&whole.Children, 0, nullptr, false));
    QList<int> shown, read;
    for (VirtualNode *n = window.vst->GetFirst(); n; n = window.vst->GetNext(n))
        shown << window.NodeElement(n)->Id;
    std::function<void(const TPlanElementList &)> preorder = [&](const TPlanElementList &list) {
        for (int i = 0; i < list.Count(); ++i) {
            read << list.GetItem(i)->Id;
            preorder(list.GetItem(i)->Children);
        }
    };
    preorder(whole.Children);
    EXPECT_EQ(shown.size(), 510);
    EXPECT_EQ(shown, read);
    EXPECT_EQ(shown.mid(0, 306), first);
    EXPECT_EQ(window.FocusedElement(), window.RootElement->Children.GetItem(0));
    EXPECT_TRUE(boxes.Requests.empty());
}
