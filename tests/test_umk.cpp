// The document window: pages and tabs, paper and layout, the close question.
#include "mainfixture.h"
#include "testutil.h"
#include "RichText/PageEditor.h"
#include "uGlobals.h"
#include "uPaperParams.h"
#include "uPlanElement.h"
#include "uZvKestrin.h"
#include "uRVGenerators.h"
#include "ufUMK.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

namespace {

struct Margins {
    int l, t, r, b;
};

// Tab sections: visibility and orientation per page; captions name the page.
QString tabIni(const QList<bool> &visible, const QList<int> &orientation)
{
    QString ini;
    for (int i = 0; i < 5; ++i)
        ini += QStringLiteral("[Tab%1]\r\nVisible=%2\r\nCaption=Стр|%1\r\nGeneratorKind=%3\r\nPrinterOrientation=%4\r\n\r\n")
                   .arg(i + 1)
                   .arg(visible[i] ? 1 : 0)
                   .arg(i == 4 ? 0 : 1)
                   .arg(orientation[i]);
    return ini;
}

struct UmkFolder {
    AppFolder folder{false};
    explicit UmkFolder(const QList<bool> &visible = {true, true, true, true, true},
                       const QList<int> &orientation = {0, 0, 0, 1, 0}, int marginMode = 0)
    {
        testutil::writeAnsi(folder.path() + "workprogram.ini",
                            QStringLiteral("[Main]\r\nIsFirstStart=0\r\nPageMarginMode=%1\r\n\r\n").arg(marginMode) +
                                tabIni(visible, orientation));
        folder.initialize();
    }
};

// The key goes where the window's keys go first: its focus widget, else the window.
void press(QWidget *window, int key, Qt::KeyboardModifiers mods)
{
    QWidget *focus = QApplication::focusWidget();
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(focus && focus->window() == window ? focus : window, &e);
}

} // namespace

TEST(PaperParams, FormatsAndPresets)
{
    const QStringList names{"A0", "A1", "A2", "A3", "A4", "A5"};
    const int sizes[6][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}, {148, 210}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(PaperFormats[size_t(i)].Name, names[i]);
        EXPECT_EQ(PaperFormats[size_t(i)].Width, sizes[i][0]);
        EXPECT_EQ(PaperFormats[size_t(i)].Height, sizes[i][1]);
    }
    struct Case {
        bool bound, landscape;
        int w, h;
        Margins m;
    };
    const Case cases[] = {
        {true, false, 210, 297, {33, 25, 16, 25}},
        {true, true, 297, 210, {21, 33, 22, 15}},
        {false, false, 210, 297, {20, 20, 20, 20}},
        {false, true, 297, 210, {20, 20, 20, 20}},
    };
    for (const Case &c : cases) {
        TPaperParams p;
        if (c.bound)
            p.AssignBound(PaperFormats[PaperFormatA4], c.landscape);
        else
            p.AssignEven(PaperFormats[PaperFormatA4], c.landscape);
        EXPECT_EQ(p.FormatName, "A4");
        EXPECT_EQ(p.Landscape, c.landscape);
        EXPECT_EQ(p.Width, c.w);
        EXPECT_EQ(p.Height, c.h);
        EXPECT_EQ(p.LeftMargin, c.m.l);
        EXPECT_EQ(p.TopMargin, c.m.t);
        EXPECT_EQ(p.RightMargin, c.m.r);
        EXPECT_EQ(p.BottomMargin, c.m.b);
    }
    TPaperParams a5;
    a5.AssignEven(PaperFormats[5], true);
    EXPECT_EQ(a5.Width, 210);
    EXPECT_EQ(a5.Height, 148);
}

TEST(DocumentWindow, TabsFollowTheirOptionSections)
{
    UmkFolder f({true, false, true, true, true});
    TfUMK w;
    EXPECT_EQ(w.windowTitle(), "Подготовка документов");
    ASSERT_EQ(w.tc->count(), 5);
    EXPECT_EQ(w.tc->tabText(0), "Стр\n1");
    EXPECT_FALSE(w.tc->isTabVisible(1));
    EXPECT_TRUE(w.tc->isTabVisible(2));
    EXPECT_EQ(w.GetCurrentEditor(), w.rveTitul);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(w.EditorOfKind(k)->tag(), k);
    EXPECT_EQ(w.EditorOfKind(0), nullptr);
    EXPECT_EQ(w.EditorOfKind(6), nullptr);
    // Generation is offered where the tab has a generator kind.
    EXPECT_TRUE(w.actGenDoc->isEnabled());
    w.tc->setCurrentIndex(4);
    EXPECT_FALSE(w.actGenDoc->isEnabled());
    EXPECT_EQ(w.actGenDoc->toolTip(), "Генератор документов");
    w.tc->setCurrentIndex(0);
    EXPECT_EQ(w.actGenDoc->toolTip(), "Сгенерировать титульный лист на основе данных карточки рабочей программы");
}

TEST(DocumentWindow, CtrlTabWalksVisibleTabsAndWraps)
{
    struct Case {
        QList<bool> visible;
        bool forward;
        QList<int> walk; // tab indices after each key, starting at tab 0 (or the first visible)
    };
    const Case cases[] = {
        {{true, true, true, true, true}, true, {1, 2, 3, 4, 0}},
        {{true, true, true, true, true}, false, {4, 3, 2, 1, 0}},
        {{true, false, true, true, false}, true, {2, 3, 0, 2}},
        {{true, false, true, true, false}, false, {3, 2, 0, 3}},
        // The first and last tabs hidden: wrapping goes to the first and last visible ones.
        {{false, true, true, true, false}, true, {2, 3, 1}},
        {{false, true, true, true, false}, false, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        UmkFolder f(c.visible);
        TfUMK w;
        w.show();
        if (!c.visible[0])
            w.tc->setCurrentIndex(1);
        QApplication::setActiveWindow(&w);
        w.GetCurrentEditor()->setFocus();
        for (int expected : c.walk) {
            press(&w, c.forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  c.forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(w.tc->currentIndex(), expected);
        }
        // The key is consumed: no tab character went into a page.
        for (int k = 1; k <= 5; ++k)
            EXPECT_FALSE(w.EditorOfKind(k)->isModified());
    }
}

TEST(DocumentWindow, PageLaidOutOnA4WithMarginsAndOrientation)
{
    struct Case {
        int marginMode;
        int tab;
        bool landscape;
        Margins m;
    };
    const Case cases[] = {
        {1, 0, false, {33, 25, 16, 25}},
        {1, 3, true, {21, 33, 22, 15}},
        {0, 0, false, {20, 20, 20, 20}},
        {2, 3, true, {20, 20, 20, 20}},
    };
    for (const Case &c : cases) {
        UmkFolder f({true, true, true, true, true}, {0, 0, 0, 1, 0}, c.marginMode);
        TfUMK w;
        w.show(); // the small offscreen screen maximises it
        w.setWindowState(Qt::WindowNoState);
        w.resize(1400, 700);
        w.tc->setCurrentIndex(c.tab);
        QApplication::processEvents();
        PageEditor *e = w.GetCurrentEditor();
        const RichPageSetup &p = e->doc().pageSetup();
        EXPECT_EQ(p.paperWidth, 210);
        EXPECT_EQ(p.paperHeight, 297);
        EXPECT_EQ(p.landscape, c.landscape);
        EXPECT_EQ(p.marginLeft, c.m.l);
        EXPECT_EQ(p.marginTop, c.m.t);
        EXPECT_EQ(p.marginRight, c.m.r);
        EXPECT_EQ(p.marginBottom, c.m.b);
        EXPECT_EQ(w.FDocParameters, p);
        // Centred in its sheet at the printable width (plus the editor's frame).
        QWidget *sheet = e->parentWidget();
        const int printable = int(mmToPx(p.pageWidth() - p.marginLeft - p.marginRight, e->logicalDpiX()));
        EXPECT_EQ(e->width(), printable + e->width() - e->viewport()->width());
        EXPECT_EQ(e->x(), (sheet->width() - e->width()) / 2);
        EXPECT_EQ(e->height(), sheet->height());
        EXPECT_FALSE(e->isModified());
    }
    // A sheet narrower than the page: the editor takes the whole width.
    UmkFolder f;
    TfUMK w;
    w.show();
    w.setWindowState(Qt::WindowNoState);
    w.resize(640, 500);
    w.tc->setCurrentIndex(3);
    QApplication::processEvents();
    PageEditor *e = w.GetCurrentEditor();
    EXPECT_EQ(e->x(), 0);
    EXPECT_EQ(e->width(), e->parentWidget()->width());
    EXPECT_GE(e->lineWrapColumnOrWidth(), e->printableWidthPx() - 40);
}

TEST(DocumentWindow, CloseAsksOnlyWithChanges)
{
    UmkFolder f;
    TPlanElement programme;
    programme.Id = 1;
    programme.Kind = pekProgramme;
    TfUMK w;
    w.SetPlanElement(&programme);
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.actSaveRVF->isEnabled());
    {
        MessageBoxRecorder boxes;
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(boxes.Requests.empty());
    }
    w.show();
    typeInto(w.rveNotes, "Цели курса");
    EXPECT_TRUE(w.IsModified());
    EXPECT_TRUE(w.actSaveRVF->isEnabled());
    {
        MessageBoxRecorder boxes;
        boxes.Answers.push_back({mrCancel});
        w.close();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
        EXPECT_EQ(boxes.Requests[0].Type, mtConfirmation);
        EXPECT_EQ(boxes.Requests[0].Buttons, mbYes | mbNo | mbCancel);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.rveNotes->isModified());
    }
    {
        MessageBoxRecorder boxes;
        boxes.Answers.push_back({mrNo});
        w.close();
        EXPECT_EQ(boxes.Requests.size(), 1u);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(DocumentWindow, MainWindowOpensItForTheFocusedRowsProgramme)
{
    MainFixture m;
    MessageBoxRecorder boxes;
    m.focus(m.nt1, TfMain::colTitle);
    m.window.ActionListUpdate();
    EXPECT_TRUE(m.window.actDocs->isEnabled());
    TfUMK *seen = nullptr;
    bool mainHidden = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *u = qobject_cast<TfUMK *>(w); u && u->isVisible())
                seen = u;
        mainHidden = !m.window.isVisible();
        if (seen) {
            EXPECT_EQ(seen->FPlanElement, m.p1);
            EXPECT_EQ(seen->FFocusedElement, m.t1);
            EXPECT_EQ(seen->FGenerator->PlanElement, m.p1);
            seen->close();
        }
    });
    m.window.actDocs->trigger();
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(m.window.isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfUMK *>(w), nullptr);
}
