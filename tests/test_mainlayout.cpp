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
