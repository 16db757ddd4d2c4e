// The main window's table and tool bar as they are laid out: sums of large
// hours, rows as high as their titles, the header and the tool bar at large
// font sizes.
#include "mainfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(MainLayout, SumsOfHoursPassTheRangeOfOneRow)
{
    MainFixture f;
    f.db.exec(QStringLiteral("UPDATE theme_plan SET hours = 2000000000 WHERE idtp = 3"));
    f.db.exec(QStringLiteral("UPDATE theme_plan SET hours = 899999999, check_hours = 2147483647 WHERE idtp = 4"));
    f.db.exec(QStringLiteral("UPDATE theme_plan SET check_hours = 2147483647 WHERE idtp = 6"));
    f.window.LoadPlanTree();
    VirtualNode *programme = f.vst->GetFirst();
    VirtualNode *section = programme->Child(0);
    EXPECT_EQ(f.window.CellText(section->Child(0), TfMain::colHours), "2000000000");
    EXPECT_EQ(f.window.CellText(section, TfMain::colHours), "2900000000"); // with its own hour
    EXPECT_EQ(f.window.CellText(programme, TfMain::colHours), "2900000004");
    EXPECT_EQ(f.window.CellText(programme, TfMain::colCheckHours), "4294967295");
}

TEST(MainLayout, RowsAreAsHighAsTheirWholeTitles)
{
    MainFixture f;
    const QString words = QStringLiteral("Решение задач на составление уравнений и неравенств с параметром ");
    // Titles of several lengths in every row kind, one with a line break of its own.
    std::vector<std::pair<VirtualNode *, TPlanElement *>> rows;
    int i = 0;
    for (TPlanElement *parent : {f.window.RootElement, f.p1, f.s1}) {
        VirtualNode *parentNode = parent == f.window.RootElement ? nullptr : VTVFindNodeByObject(f.vst, parent);
        const uint8_t kind = parent == f.window.RootElement ? pekProgramme : parent == f.p1 ? pekSection : pekTopic;
        for (int n : {2, 3, 5, 8}) {
            QString title = words.repeated(n).left(words.size() * n - ++i % 7);
            if (n == 3)
                title += QStringLiteral("\r\nвторой абзац");
            TPlanElement *e = addElement(parent, kind, title);
            rows.emplace_back(VTVAddObjectNode(f.vst, e, parentNode), e);
        }
    }
    for (int width : {640, 800, 1000, 1280}) {
        f.window.resize(width, 600);
        QApplication::processEvents();
        const int column = f.vst->ColumnWidth(TfMain::colTitle);
        for (const auto &[node, e] : rows) {
            QFont font;
            QColor color;
            SetElementFont(font, color, e->Kind, false, TfMain::FontSize());
            QString title = e->Title;
            title.replace("\r\n", "\n");
            // The title wrapped in its column (a topic's inside the cell's box) fits with its margins.
            const int room = column - (e->Kind == pekTopic ? 3 : 0);
            const int needed =
                QFontMetrics(font).boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, title).height();
            EXPECT_GE(f.vst->NodeHeight(node), needed + 2) << width << " kind " << int(e->Kind) << " "
                                                           << e->Title.size();
        }
    }
}

TEST(MainLayout, HeaderAndToolBarAtLargeFontSizes)
{
    for (int size : {14, 20}) {
        MainFixture f(size);
        f.window.resize(1280, 800);
        QApplication::processEvents();
        // Every command of the tool bar is on it, none in an overflow menu.
        QToolBar *tb = f.window.tb;
        for (QToolButton *more : tb->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(more->isVisible()) << size;
        for (QAction *a : tb->actions()) {
            QWidget *w = tb->widgetForAction(a);
            if (!w || !a->isVisible())
                continue;
            EXPECT_TRUE(w->isVisible()) << size << " " << a->text().toStdString() << w->objectName().toStdString();
            EXPECT_TRUE(tb->rect().contains(w->geometry())) << size << " " << w->objectName().toStdString();
        }
        EXPECT_TRUE(f.window.btnHelp->isVisible());
        // The status bar shows the font size spinner and its label whole.
        for (QWidget *w : {static_cast<QWidget *>(f.window.lblFontSize), static_cast<QWidget *>(f.window.eFontSize)})
            EXPECT_GE(f.window.sb1->height(), w->sizeHint().height()) << size;
        // The header shows the whole of every caption.
        QHeaderView *h = f.vst->header();
        for (int c : {TfMain::colHours, TfMain::colCheckHours, TfMain::colTitle}) {
            QString caption = f.vst->Column(c).Caption;
            caption.replace("\r\n", "\n");
            const int needed = QFontMetrics(h->font())
                                   .boundingRect(QRect(0, 0, h->sectionSize(c) - 8, 1 << 20),
                                                 Qt::AlignCenter | Qt::TextWordWrap, caption)
                                   .height();
            EXPECT_GE(h->height(), needed + 4) << size << " column " << c;
        }
    }
}

// The start applies the stored font size before it reads the rows and shows the
// window; the first screen is the one the start timer gave when it applied the
// size to the shown window.
TEST(MainLayout, StartLooksAsWhenTheSizeCameAfterShowing)
{
    const QString wrapped = QStringLiteral("Решение задач на составление уравнений и неравенств с параметром ").repeated(6);
    testutil::MessageBoxRecorder boxes; // nothing waits for an answer
    for (int size : {8, 14, 20}) {
        Folder folder(size);
        ProgramSettings->SetInt("IsFirstStart", 0); // no guide
        testutil::TempDatabase db;
        storeFixtureRow(0, 100, pekProgramme, "Алгебра 7 класс");
        storeFixtureRow(1, 100, pekSection, wrapped);
        storeFixtureRow(2, 100, pekTopic, "Числовые выражения", 2, 1);
        storeFixtureRow(2, 200, pekTopic, wrapped, 3);
        storeFixtureRow(0, 200, pekProgramme, "Геометрия");
        // What the user sees: sizes and fonts, rows as the table lays them out, the focused cell.
        const auto screen = [](TfMain &w) {
            VirtualTree *vst = w.vst;
            QStringList s;
            s << QString("window %1x%2 font %3").arg(w.width()).arg(w.height()).arg(w.font().pixelSize());
            s << QString("spinner %1 width %2 bar %3").arg(w.eFontSize->value()).arg(w.eFontSize->width()).arg(w.sb1->height());
            s << QString("header %1 font %2").arg(vst->header()->height()).arg(vst->header()->font().pixelSize());
            for (int c = 0; c < TfMain::colCount; ++c)
                s << QString("column %1 width %2").arg(c).arg(vst->ColumnWidth(c));
            s << QString("tool bar style %1").arg(int(w.tb->toolButtonStyle()));
            for (QAction *a : w.tb->actions())
                if (QWidget *b = w.tb->widgetForAction(a))
                    s << QString("tool %1 font %2 %3").arg(a->text()).arg(b->font().pixelSize()).arg(b->isVisible());
            for (VirtualNode *n = vst->GetFirst(); n; n = vst->GetNext(n))
                s << QString("row %1 height %2 laid out %3")
                         .arg(w.NodeElement(n)->Id)
                         .arg(vst->NodeHeight(n))
                         .arg(vst->visualRect(vst->IndexOf(n, TfMain::colTitle)).height());
            s << QString("focused %1 column %2 selected %3")
                     .arg(w.FocusedElement() ? w.FocusedElement()->Id : -1)
                     .arg(vst->FocusedColumn())
                     .arg(vst->Selected(vst->GetFirst()));
            return s;
        };
        const auto start = [](TfMain &w) {
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.tmrStartTimer();
            QApplication::processEvents();
        };
        TfMain late(nullptr, false);
        late.LoadPlanTree();
        start(late);
        const QStringList expected = screen(late);
        late.hide();

        TfMain w(nullptr, true);
        EXPECT_EQ(w.eFontSize->value(), size); // before the window is shown
        EXPECT_EQ(w.vst->DefaultNodeHeight(), size == 8 ? 23 : size * 20 / 8);
        start(w);
        EXPECT_EQ(screen(w), expected) << size;
        // Wrapped titles make their rows taller than the rest.
        VirtualNode *section = w.vst->GetFirst()->Child(0);
        EXPECT_GT(w.vst->NodeHeight(section), w.vst->DefaultNodeHeight()) << size;
        EXPECT_GT(w.vst->NodeHeight(section->Child(1)), w.vst->DefaultNodeHeight()) << size;
    }
    EXPECT_TRUE(boxes.Requests.empty());
}
