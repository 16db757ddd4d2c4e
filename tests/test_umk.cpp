// The document window: pages and tabs, paper and layout, the close question.
#include "mainfixture.h"
#include "testutil.h"
#include "richtext_util.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/PageRuler.h"
#include "RichText/RichPictureDrawing.h"
#include "RichText/RichIO.h"
#include "RichText/RichLimits.h"
#include "uDB.h"
#include "uXXTEA.h"
#include "uZvLogger.h"
#include "uGlobals.h"
#include "uPaperParams.h"
#include "uPlanElement.h"
#include "uZvFormInfoThreaded.h"
#include "uZvKestrin.h"
#include "uRVGenerators.h"
#include "ufUMK.h"
#include "udmRvActions.h"
#include "ufPrintUMK.h"
#include "directory_testutil.h"
#include "ufDirectory.h"
#include "ufZvRVHelp.h"
#include "VirtualTree/VirtualTree.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;
using testutil::TempDatabase;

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
                       const QList<int> &orientation = {0, 0, 0, 1, 0}, int marginMode = 0,
                       const QString &blobKey = {})
    {
        if (!blobKey.isEmpty())
            testutil::writeAnsi(folder.path() + "Global.ini", "[Main]\r\nBlobKey=" + blobKey + "\r\n");
        testutil::writeAnsi(folder.path() + "workprogram.ini",
                            QStringLiteral("[Main]\r\nIsFirstStart=0\r\nPageMarginMode=%1\r\n\r\n").arg(marginMode) +
                                tabIni(visible, orientation));
        folder.initialize();
    }
};

// Shown at a size of the test's own: the small offscreen screen maximises the
// window, and its placing again after start would undo the size.
void showAt(TfUMK &w, const QSize &size)
{
    w.show();
    w.tmr->stop();
    w.setWindowState(Qt::WindowNoState);
    w.resize(size);
}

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
    // A tab switch forgets the plan elements chosen on the tab before.
    TPlanElement chosen;
    w.FLevel1 = w.FLevel2 = w.FLevel3 = &chosen;
    w.tc->setCurrentIndex(2);
    EXPECT_EQ(w.FLevel1, nullptr);
    EXPECT_EQ(w.FLevel2, nullptr);
    EXPECT_EQ(w.FLevel3, nullptr);
}

TEST(DocumentWindow, TabsAndCommandsCarryTheirPictures)
{
    UmkFolder f;
    TfUMK w;
    // Each page has a picture of its own, on its tab; unknown kinds have none.
    QList<QImage> seen;
    for (int k = 1; k <= 5; ++k) {
        const QIcon icon = TfUMK::PageImage(k);
        ASSERT_FALSE(icon.isNull()) << k;
        EXPECT_EQ(w.tc->tabIcon(TfUMK::TabIndexOfKind(k)).cacheKey(), icon.cacheKey()) << k;
        const QImage image = icon.pixmap(24, 24).toImage();
        EXPECT_EQ(image.size(), QSize(24, 24));
        EXPECT_FALSE(seen.contains(image)) << k;
        seen << image;
    }
    EXPECT_TRUE(TfUMK::PageImage(0).isNull());
    EXPECT_TRUE(TfUMK::PageImage(6).isNull());
    // Every command of the window's list shows a picture, in menus and on the bar.
    const QList<QAction *> own{w.actPasteFromDirectory, w.actSaveRVF, w.actPrint,       w.actGenDoc,
                               w.actSaveToLib,          w.actLoadFromLib, w.actShowLib, w.actHelp,
                               w.actSpellCheck,         w.actSpellCheckFull, w.actSplitTable};
    for (QAction *a : own) {
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        const QImage image = a->icon().pixmap(24, 24).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += image.pixelColor(x, y).alpha() > 0;
        EXPECT_GT(painted, 24 * 24 / 8) << a->text().toStdString();
    }
}

TEST(DocumentWindow, FirstRowHoldsTheButtonsThenTheMenusAndHelpAtItsEnd)
{
    UmkFolder f;
    TfUMK w;
    w.show();
    w.showNormal();
    QToolBar *row = w.tbMenu;
    QAction *paste = nullptr;
    for (QAction *a : row->actions())
        if (a->text() == QStringLiteral("Вставить из\nсправочника"))
            paste = a;
    ASSERT_NE(paste, nullptr);
    const QList<QAction *> library{w.actGenDoc, w.actSaveToLib, w.actLoadFromLib, w.actShowLib};
    const QList<QAction *> others{w.actSaveRVF, w.actPrint, paste, w.actHelp};
    const QList<QAction *> order{w.actSaveRVF,
                                 w.actPrint,
                                 paste,
                                 w.actGenDoc,
                                 w.actSaveToLib,
                                 w.actLoadFromLib,
                                 w.actShowLib,
                                 w.mnuFile->menuAction(),
                                 w.mnuEdit->menuAction(),
                                 w.mnuFont->menuAction(),
                                 w.mnuPara->menuAction(),
                                 w.mnuFormat->menuAction(),
                                 w.mnuInsert->menuAction(),
                                 w.mnuTable->menuAction(),
                                 w.actHelp};
    auto button = [row](QAction *a) { return qobject_cast<QToolButton *>(row->widgetForAction(a)); };
    auto bare = [&](const QList<QAction *> &group) {
        int n = 0;
        for (QAction *a : group)
            n += button(a)->toolButtonStyle() == Qt::ToolButtonIconOnly;
        EXPECT_TRUE(n == 0 || n == group.size()) << "a group drops its captions together";
        return n > 0;
    };
    auto *more = row->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    // On a screen 1280 pixels wide everything stands on the row; a narrower row
    // drops the library buttons' captions first, and a wide one shows them all again.
    for (int width : {2400, 1600, 1280, 2400}) {
        w.resize(width, 700);
        QApplication::processEvents();
        ASSERT_EQ(row->width(), width);
        EXPECT_FALSE(more->isVisible()) << width;
        int left = 0;
        for (QAction *a : order) {
            QToolButton *b = button(a);
            ASSERT_NE(b, nullptr) << a->text().toStdString();
            EXPECT_TRUE(b->isVisible()) << width << a->text().toStdString();
            EXPECT_GT(b->x(), left) << width << a->text().toStdString();
            left = b->geometry().right();
            EXPECT_EQ(b->font().bold(), a->menu() != nullptr) << a->text().toStdString();
            if (b->toolButtonStyle() == Qt::ToolButtonIconOnly) {
                EXPECT_EQ(b->toolTip(), a->toolTip()) << "the caption is still named";
            }
        }
        EXPECT_GE(left, width - 12) << "Help stands at the right end";
        const bool libraryBare = bare(library);
        if (bare(others)) {
            EXPECT_TRUE(libraryBare) << width;
        }
        if (width == 2400) {
            EXPECT_FALSE(libraryBare);
        }
    }
    EXPECT_EQ(button(w.actShowLib)->text(), "Показать\nбиблиотеку");
    EXPECT_EQ(w.actShowLib->text(), "Показать библиотеку");
    EXPECT_EQ(button(w.mnuEdit->menuAction())->text(), "&Правка");
}

TEST(DocumentWindow, PlacementAndFirstStartNotice)
{
    UmkFolder f;
    MessageBoxRecorder boxes;
    TfUMK w;
    w.show();
    QApplication::processEvents();
    QScreen *screen = w.screen();
    const int ppi = int(screen->logicalDotsPerInch());
    if (ppi * 1366 / 96 < screen->geometry().width()) {
        EXPECT_EQ(w.frameGeometry().width(), ppi * 1300 / 96);
        EXPECT_EQ(w.frameGeometry().height(), screen->availableGeometry().height());
    } else {
        EXPECT_TRUE(w.isMaximized());
    }
    EXPECT_TRUE(w.tmr->isActive());
    w.tmrTimer();
    EXPECT_TRUE(boxes.Requests.empty()); // "IsFirstStart" is 0 here
    ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 1);
    w.tmrTimer();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Обратите внимание!\r\nНа некоторых вкладках"));
    EXPECT_FALSE(w.tmr->isActive());
    EXPECT_TRUE(ProgramSettings->GetBool(QStringLiteral("IsFirstStart")));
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
        showAt(w, QSize(1400, 700));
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
        const int printable = e->printableWidthPx();
        EXPECT_EQ(printable, qRound(mmToPx(p.pageWidth() - p.marginLeft - p.marginRight, e->logicalDpiX())));
        EXPECT_EQ(e->width(), printable + e->width() - e->viewport()->width());
        EXPECT_EQ(e->horizontalScrollBar()->maximum(), 0); // the text's width is the viewport's
        EXPECT_EQ(e->x(), (sheet->width() - e->width()) / 2);
        // The ruler above it, as wide as the page.
        EXPECT_EQ(w.rvr->parentWidget(), sheet);
        EXPECT_EQ(w.rvr->geometry(), QRect(e->x() - PageRuler::Overhang, 0, e->width() + 2 * PageRuler::Overhang,
                                           w.rvr->height()));
        EXPECT_GT(w.rvr->height(), 0);
        EXPECT_EQ(e->y(), w.rvr->height());
        EXPECT_EQ(e->height(), sheet->height() - w.rvr->height());
        EXPECT_FALSE(e->isModified());
    }
    // A sheet narrower than the page: the editor takes the whole width.
    UmkFolder f;
    TfUMK w;
    showAt(w, QSize(640, 500));
    w.tc->setCurrentIndex(3);
    QApplication::processEvents();
    PageEditor *e = w.GetCurrentEditor();
    EXPECT_EQ(e->x(), 0);
    EXPECT_EQ(e->width(), e->parentWidget()->width());
    EXPECT_EQ(w.rvr->geometry(), QRect(0, 0, e->width(), w.rvr->height()));
    EXPECT_GE(e->lineWrapColumnOrWidth(), e->printableWidthPx() - 40);
}

// A photo inserted at the page's full width, into an indented paragraph or into
// a table's cell, then text typed until the page is longer than the window: the
// page stays at its own width and never scrolls sideways.
TEST(DocumentWindow, PicturesAndALongPageNeverScrollSideways)
{
    UmkFolder f;
    TfUMK w;
    showAt(w, QSize(1400, 700));
    QApplication::processEvents();
    PageEditor *e = w.GetCurrentEditor();
    const QByteArray photo = richtest::pngBytes(3000, 2000, QColor(200, 120, 40));
    enum Place { Paragraph, Indented, Cell };
    const struct {
        Place place;
        const char *name;
    } places[] = {{Paragraph, "a paragraph"}, {Indented, "an indented paragraph"}, {Cell, "a table's cell"}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(e->loadBytes(PageEditor().saveNative()));
        QApplication::processEvents();
        e->setFocus();
        if (p.place == Indented) {
            QTextBlockFormat indents;
            indents.setLeftMargin(mmToPx(20, 96));
            indents.setTextIndent(mmToPx(12.5, 96));
            e->textCursor().mergeBlockFormat(indents);
        } else if (p.place == Cell) {
            dmRvActions->dialogs.tableSize = [](QWidget *, int &rows, int &cols) { return rows = cols = 2, true; };
            dmRvActions->rvActionInsertTable1->trigger();
            ASSERT_NE(e->textCursor().currentTable(), nullptr);
        }
        ASSERT_TRUE(e->insertPicture(photo));
        QTextCursor c = e->textCursor();
        c.movePosition(QTextCursor::End);
        for (int line = 0; line < 40; ++line)
            c.insertText(QStringLiteral("Строка %1\n").arg(line));
        e->setTextCursor(c);
        typeInto(e, QStringLiteral("Буквы в начале строки"));
        QApplication::processEvents();
        EXPECT_GT(e->verticalScrollBar()->maximum(), 0); // longer than the window
        EXPECT_EQ(e->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(e->horizontalScrollBar()->value(), 0);
        EXPECT_LE(e->document()->documentLayout()->documentSize().width(), e->viewport()->width());
        EXPECT_EQ(e->viewport()->width(), e->printableWidthPx());
    }
}

// A file opened on a page brings its own page set-up: the window's page comes
// back, and a full-width table of the file fits it without a horizontal scroll bar.
TEST(DocumentWindow, OpenedFileTakesTheWindowsPage)
{
    UmkFolder f;
    TfUMK w;
    w.show();
    w.tc->setCurrentIndex(1);
    QApplication::processEvents();
    PageEditor *e = w.GetCurrentEditor();
    const RichPageSetup page = e->doc().pageSetup();
    ASSERT_TRUE(e->loadBytes(testutil::readFile(testutil::dataPath("lo_relative.rtf"))));
    EXPECT_FALSE(e->doc().pageSetup() == page); // the file's margins
    QApplication::processEvents();
    EXPECT_TRUE(e->doc().pageSetup() == page);
    EXPECT_EQ(e->horizontalScrollBar()->maximum(), 0);
}

TEST(DocumentWindow, CloseAsksOnlyWithChanges)
{
    UmkFolder f;
    TempDatabase db;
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
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM body")), 0);
    }
}

namespace {
// The order in which the please-wait window and the document window are shown and hidden.
struct ShowRecorder : QObject {
    QStringList Events;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            const QString what = e->type() == QEvent::Show ? "show " : "hide ";
            if (qobject_cast<TZvFormInfoWindow *>(o))
                Events << what + "wait";
            else if (qobject_cast<TfUMK *>(o))
                Events << what + "documents";
        }
        return false;
    }
};
} // namespace

TEST(DocumentWindow, MainWindowOpensItForTheFocusedRowsProgramme)
{
    MainFixture m;
    MessageBoxRecorder boxes;
    ShowRecorder shown;
    qApp->installEventFilter(&shown);
    m.db.exec(QStringLiteral("UPDATE theme_plan SET description = 'Описание темы' WHERE idtp IN (3, 7)"));
    m.focus(m.nt1, TfMain::colTitle);
    m.window.ActionListUpdate();
    EXPECT_TRUE(m.window.actDocs->isEnabled());
    TfUMK *seen = nullptr;
    bool mainHidden = false;
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        seen = u;
        mainHidden = !m.window.isVisible();
        EXPECT_EQ(seen->FPlanElement, m.p1);
        EXPECT_EQ(seen->FFocusedElement, m.t1);
        EXPECT_EQ(seen->FGenerator->PlanElement, m.p1);
        // The programme's descriptions are read for the generators, no other.
        EXPECT_TRUE(m.t1->DescriptionRead);
        EXPECT_EQ(m.t1->Description, QStringLiteral("Описание темы"));
        EXPECT_FALSE(m.p2->DescriptionRead);
        seen->close();
    });
    m.window.actDocs->trigger();
    qApp->removeEventFilter(&shown);
    // The please-wait window stands while the pages load and goes before the window shows.
    EXPECT_EQ(shown.Events, (QStringList{"show wait", "hide wait", "show documents", "hide documents"}));
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(m.window.isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfUMK *>(w), nullptr);
}

TEST(DocumentWindow, ClosingTheMainWindowClosesEveryWindowAfterTheDocumentWindowsQuestion)
{
    MainFixture m;
    // Every message is answered here, the document window's first-start notice included.
    MessageBoxRecorder boxes;
    ProgramSettings->SetInt(QStringLiteral("IsFirstStart"), 0);
    int closed = 0;
    QObject::connect(&m.window, &TfMain::Closed, [&] { ++closed; });
    TfUMK documents;
    documents.SetPlanElement(m.p1);
    documents.show();
    typeInto(documents.rveNotes, "Цели курса");
    ShowDirectoryForm(nullptr, false, true, nullptr);
    QWidget other;
    other.show();
    ZvRVHelp()->show();
    QApplication::processEvents();
    boxes.Requests.clear();
    // "Отмена" keeps everything open: the program runs on.
    boxes.Answers.push_back({mrCancel});
    m.window.close();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
    EXPECT_TRUE(m.window.isVisible());
    EXPECT_TRUE(documents.isVisible());
    EXPECT_TRUE(fDirectory->isVisible());
    EXPECT_TRUE(ZvRVHelp()->isVisible());
    EXPECT_EQ(closed, 0);
    boxes.Answers.push_back({mrNo});
    m.window.close();
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[1].Text, "Сохранить изменения?");
    for (QWidget *w : std::initializer_list<QWidget *>{&m.window, &documents, fDirectory, ZvRVHelp(), &other})
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(closed, 1);
    FreeDirectoryForm();
}

// ---------------------------------------------------------------- pages in the database

namespace {

// The stored blob of a page as it lies in the file.
class TRawBodyReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    int ParentId = 0;
    int Kind = 0;
    QByteArray Data;
    int Id = 0;
    bool Execute() override
    {
        SetSQL(QStringLiteral("SELECT idb, body FROM body WHERE id_parent = :ID_PARENT AND kind = :KIND"));
        return Guarded([&] {
            ParamByName(QStringLiteral("ID_PARENT")).SetInteger(ParentId);
            ParamByName(QStringLiteral("KIND")).SetInteger(Kind);
            if (Exec()) {
                Id = FieldByName(QStringLiteral("IDB")).AsInteger();
                Data = FieldByName(QStringLiteral("BODY")).AsBytes();
            }
        });
    }
};

QByteArray rawPage(int parentId, int kind, int *id = nullptr)
{
    TRawBodyReadCmd c(nullptr);
    c.ParentId = parentId;
    c.Kind = kind;
    EXPECT_TRUE(c.Execute());
    if (id)
        *id = c.Id;
    return c.Data;
}

// A page row holding the given bytes as they are.
void storeRaw(TempDatabase &db, int id, int parentId, int kind, const QByteArray &bytes)
{
    db.exec(QStringLiteral("INSERT INTO body (idb, id_parent, title, body, kind, flags) "
                           "VALUES (:IDB, :PARENT, '', :BODY, :KIND, 0)"),
            {{"IDB", id}, {"PARENT", parentId}, {"BODY", bytes}, {"KIND", kind}});
}

// A native stream of the paragraphs, enciphered as pages are stored.
QByteArray encipheredPage(const QStringList &paragraphs)
{
    RichDocument doc;
    doc.resetToDefaultStyles();
    for (const QString &p : paragraphs)
        doc.root().addText(p, 0, 0);
    QByteArray bytes = NativeStream::write(doc);
    EXPECT_TRUE(XXTEAEncryptStream(bytes, BlobKeyText()));
    return bytes;
}

QString pageText(PageEditor *e) { return RichIO::plainText(e->doc()); }

// Counts the events of the given types that reach a widget while it lives.
class EventCounter : public QObject {
public:
    EventCounter(QObject *target, std::initializer_list<QEvent::Type> types, int *count)
        : QObject(target), m_types(types), m_count(count)
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_types.contains(event->type()))
            ++*m_count;
        return false;
    }

private:
    QList<QEvent::Type> m_types;
    int *m_count;
};

struct PagesFixture {
    UmkFolder folder;
    TempDatabase db;
    TPlanElement programme;
    explicit PagesFixture(const QList<bool> &visible = {true, true, true, true, true}, const QString &blobKey = {})
        : folder(visible, {0, 0, 0, 1, 0}, 0, blobKey)
    {
        programme.Id = 7;
        programme.Kind = pekProgramme;
        programme.Title = QStringLiteral("Алгебра 7 класс");
    }
    std::unique_ptr<TfUMK> open()
    {
        auto w = std::make_unique<TfUMK>();
        w->SetPlanElement(&programme);
        w->show();
        QApplication::processEvents();
        return w;
    }
    int rows() { return int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM body WHERE id_parent = 7"))); }
    // A one-colour PNG file in the program folder.
    QString picture(const QString &name, QSize size, QImage::Format format = QImage::Format_RGB32)
    {
        const QString png = folder.folder.path() + name;
        QImage img(size, format);
        img.fill(QColor(200, 150, 100));
        EXPECT_TRUE(img.save(png, "PNG"));
        return png;
    }
};

} // namespace

TEST(DocumentPages, SavedEncipheredAndShownAgain)
{
    PagesFixture f({true, true, true, true, true}, "{0123456789-our-own-test-key-ABCDEF}");
    ASSERT_EQ(BlobKeyText(), "{0123456789-our-own-test-key-ABCDEF}");
    {
        MessageBoxRecorder boxes;
        auto w = f.open();
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(w->EditorOfKind(k)->itemCount(), 0);
        EXPECT_FALSE(w->actSaveRVF->isEnabled());
        typeInto(w->rveNotes, "Цели курса");
        EXPECT_TRUE(w->actSaveRVF->isEnabled());
        QApplication::setActiveWindow(w.get());
        w->rveTitul->setFocus();
        QTest::keyClick(w->rveTitul, Qt::Key_S, Qt::ControlModifier); // "Сохранить"
        EXPECT_FALSE(w->IsModified());
        EXPECT_FALSE(w->actSaveRVF->isEnabled());
        EXPECT_TRUE(boxes.Requests.empty());
        // Every page had fewer than two items: each got a row with an id of the generator.
        EXPECT_EQ(f.rows(), 5);
        EXPECT_EQ(f.db.column(QStringLiteral("SELECT idb FROM body ORDER BY idb")),
                  (QStringList{"1", "2", "3", "4", "5"}));
        EXPECT_EQ(f.db.column(QStringLiteral("SELECT kind FROM body ORDER BY kind")),
                  (QStringList{"1", "2", "3", "4", "5"}));
        // Closing after the save asks nothing.
        w->close();
        EXPECT_TRUE(boxes.Requests.empty());
    }
    QByteArray stored = rawPage(7, dpkExplanatory);
    EXPECT_FALSE(NativeStream::isNative(stored));
    ASSERT_TRUE(XXTEADecryptStream(stored, QByteArray("{0123456789-our-own-test-key-ABCDEF}")));
    EXPECT_TRUE(NativeStream::isNative(stored));

    f.programme.RVFs.Clear();
    MessageBoxRecorder boxes;
    auto w = f.open();
    EXPECT_EQ(pageText(w->rveNotes).trimmed(), "Цели курса");
    EXPECT_FALSE(w->IsModified());
    EXPECT_EQ(w->tc->currentIndex(), 0);
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST(DocumentPages, OnlyChangedShortAndMissingPagesAreWritten)
{
    // Page 5 hidden with a stored row, page 4 hidden without one.
    PagesFixture f({true, true, true, false, false});
    storeRaw(f.db, 100, 7, dpkTitle, encipheredPage({"Титульный лист", "Школа №1"}));
    storeRaw(f.db, 101, 7, dpkStudyPlan, encipheredPage({"Раздел 1", "Раздел 2"}));
    storeRaw(f.db, 102, 7, dpkComments, encipheredPage({"Скрытые", "комментарии"}));
    const QByteArray title = rawPage(7, dpkTitle), plan = rawPage(7, dpkStudyPlan),
                     comments = rawPage(7, dpkComments);
    MessageBoxRecorder boxes;
    auto w = f.open();
    EXPECT_EQ(pageText(w->rveTitul).trimmed(), "Титульный лист\r\nШкола №1");
    EXPECT_EQ(w->rveEnd->itemCount(), 0); // a hidden page is not loaded
    w->tc->setCurrentIndex(2);
    typeInto(w->rveUchPlan, "!");
    ASSERT_TRUE(w->SavePages(true));
    EXPECT_EQ(rawPage(7, dpkTitle), title);           // unchanged, two items
    EXPECT_NE(rawPage(7, dpkStudyPlan), plan);        // changed
    EXPECT_EQ(rawPage(7, dpkComments), comments);     // hidden, never written over
    int id = 0;
    EXPECT_FALSE(rawPage(7, dpkCalendarPlan, &id).isEmpty()); // hidden and missing: created
    EXPECT_EQ(id, 2);
    EXPECT_EQ(f.rows(), 5);
    EXPECT_TRUE(boxes.Requests.empty());
    f.programme.RVFs.Clear();
    auto again = f.open();
    EXPECT_EQ(pageText(again->rveUchPlan).trimmed(), "!Раздел 1\r\nРаздел 2");
}

TEST(DocumentPages, PrintingWritesOnlyPagesWithoutRows)
{
    PagesFixture f;
    storeRaw(f.db, 50, 7, dpkTitle, encipheredPage({"Титул"}));
    const QByteArray title = rawPage(7, dpkTitle);
    MessageBoxRecorder boxes;
    auto w = f.open();
    typeInto(w->rveTitul, "Новый ");
    // The window stays where the teacher put it, never hidden and shown again
    // (which would run its show hook a second time).
    w->setGeometry(w->geometry().translated(17, 23).adjusted(0, 0, -31, -19));
    const QRect placed = w->geometry();
    int shownOrHidden = 0;
    EventCounter watch(w.get(), {QEvent::Show, QEvent::Hide}, &shownOrHidden);
    // The preview opens on the page's part; closing it brings the window back.
    int previewKind = 0;
    bool waitHidden = false; // the please-wait window, once the preview shows
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfPrintUMK *>(t); p && p->isVisible()) {
                previewKind = p->CurrentKind;
                waitHidden = ZvFormInfo()->Window() == nullptr;
                p->close();
            }
    });
    closer.start(10);
    w->actPrint->trigger();
    closer.stop();
    EXPECT_EQ(previewKind, int(dpkTitle));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(shownOrHidden, 0);
    EXPECT_TRUE(waitHidden);
    EXPECT_EQ(w->geometry(), placed);
    EXPECT_EQ(rawPage(7, dpkTitle), title);
    EXPECT_EQ(f.rows(), 5);
    // The page's stream in memory is up to date; the page is still unsaved.
    TRVFMemoryStream *s = FindRVFByKind(&f.programme.RVFs, dpkTitle);
    ASSERT_NE(s, nullptr);
    RichDocument doc;
    ASSERT_TRUE(NativeStream::read(s->Data, doc));
    EXPECT_EQ(RichIO::plainText(doc).trimmed(), "Новый Титул");
    EXPECT_TRUE(w->rveTitul->isModified());
}

TEST(DocumentPages, PrintedPagesTakeTheMarginsOfTheSettingsNow)
{
    // Pages saved under even margins; the comments tab hidden.
    PagesFixture f({true, true, true, true, false});
    for (int k = 1; k <= 5; ++k)
        storeRaw(f.db, 60 + k, 7, k, encipheredPage({QStringLiteral("Страница %1").arg(k), QStringLiteral("Текст")}));
    QList<QByteArray> stored;
    for (int k = 1; k <= 5; ++k)
        stored << rawPage(7, k);
    MessageBoxRecorder boxes;
    auto w = f.open();
    // The bound margins chosen; the explanatory note shown once, the others never.
    ProgramSettings->SetInt(QStringLiteral("PageMarginMode"), 1);
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    EXPECT_EQ(w->rveNotes->doc().pageSetup().marginLeft, 33);
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkTitle));
    // What the preview lays out: left and top margins, mm, and the orientation.
    std::map<int, std::tuple<int, int, bool>> laidOut;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfPrintUMK *>(t); p && p->isVisible()) {
                for (int k = 1; k <= 5; ++k)
                    if (const RichPages *pages = p->Book.Pages(k)) {
                        const QRectF text = pages->printableRect(25.4);
                        laidOut[k] = {qRound(text.left()), qRound(text.top()), p->Book.Landscape(k)};
                    }
                p->close();
            }
    });
    closer.start(10);
    w->actPrint->trigger();
    closer.stop();
    EXPECT_TRUE(boxes.Requests.empty());
    const std::map<int, std::tuple<int, int, bool>> bound{
        {1, {33, 25, false}}, {2, {33, 25, false}}, {3, {33, 25, false}}, {4, {21, 33, true}}, {5, {33, 25, false}}};
    EXPECT_EQ(laidOut, bound);
    // Nothing was written or marked modified by the new layout.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(rawPage(7, k), stored[k - 1]) << k;
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(w->actSaveRVF->isEnabled());
    // Saving writes nothing either: no page was edited.
    EXPECT_TRUE(w->SavePages(true));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(rawPage(7, k), stored[k - 1]) << k;
}

TEST(DocumentPages, CloseQuestionYesSavesAndCloses)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    auto w = f.open();
    typeInto(w->rveTitul, "Титул");
    boxes.Answers.push_back({mrYes});
    w->close();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(f.rows(), 5);
    QByteArray stored = rawPage(7, dpkTitle);
    ASSERT_TRUE(XXTEADecryptStream(stored, BlobKeyText()));
    RichDocument doc;
    ASSERT_TRUE(NativeStream::read(stored, doc));
    EXPECT_EQ(RichIO::plainText(doc).trimmed(), "Титул");
}

TEST(DocumentPages, CommandsHaveTheirPlacesAndHints)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    auto pw = f.open();
    TfUMK &w = *pw;
    const QList<QAction *> menu = w.mnuFile->actions();
    for (QAction *a : {w.actSaveRVF, w.actPrint, w.actGenDoc, w.actSaveToLib, w.actLoadFromLib, w.actShowLib})
        EXPECT_NE(w.tbMenu->widgetForAction(a), nullptr) << a->text().toStdString();
    for (QAction *a : {w.actPasteFromDirectory, w.actSaveRVF, w.actPrint, w.actGenDoc, w.actSpellCheck,
                       w.actSpellCheckFull, w.btnExit})
        EXPECT_TRUE(menu.contains(a)) << a->text().toStdString();

    // The status bar shows the hint of the control under the mouse.
    QWidget *gen = w.tbMenu->widgetForAction(w.actGenDoc);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(gen, &enter);
    EXPECT_EQ(w.StatusBar1->currentMessage(),
              "Сгенерировать титульный лист на основе данных карточки рабочей программы");
    QTabBar *bar = w.tc->tabBar();
    const QPoint last = bar->tabRect(4).center();
    QHoverEvent hover(QEvent::HoverMove, last, last, QPointF(0, 0));
    QApplication::sendEvent(bar, &hover);
    EXPECT_EQ(w.StatusBar1->currentMessage(), "Комментарии, дополнения, приложения и т.п.");
}

TEST(DocumentPages, RulerShowsAndDragsTheIndentsOfTheCaretsParagraph)
{
    PagesFixture f;
    storeRaw(f.db, 60, 7, dpkExplanatory, encipheredPage({"Первый абзац", "Второй абзац"}));
    MessageBoxRecorder boxes;
    auto w = f.open();
    w->setWindowState(Qt::WindowNoState);
    w->resize(1300, 700);
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    QApplication::processEvents();
    PageRuler *r = w->rvr;
    PageEditor *e = w->rveNotes;
    ASSERT_EQ(r->editor(), e);
    ASSERT_EQ(r->parentWidget(), w->tsNotes);
    EXPECT_EQ(r->textWidth(), e->lineWrapColumnOrWidth());
    EXPECT_EQ(r->markerX(PageRuler::LeftIndent), r->textLeft());
    EXPECT_EQ(r->markerX(PageRuler::FirstLine), r->textLeft());
    EXPECT_EQ(r->markerX(PageRuler::RightIndent), r->textLeft() + r->textWidth());

    auto drag = [r](int fromX, int toX, int y) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(fromX, y), r->mapToGlobal(QPointF(fromX, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), r->mapToGlobal(QPointF(toX, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(toX, y), r->mapToGlobal(QPointF(toX, y)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(r, &release);
    };
    const int bottom = r->height() - 2;
    const int cm = int(mmToPx(10, e->logicalDpiX()));
    // The left indent 1 cm in, the first line 1 cm further, the right indent 2 cm in.
    drag(r->markerX(PageRuler::LeftIndent), r->textLeft() + cm, bottom);
    drag(r->markerX(PageRuler::FirstLine), r->textLeft() + 2 * cm, 2);
    drag(r->markerX(PageRuler::RightIndent), r->textLeft() + r->textWidth() - 2 * cm, bottom);
    const RichParaStyle &style = e->doc().paraStyles().at(e->currentParaStyle());
    EXPECT_NEAR(style.leftIndent, cm / kPxPerPt, 1);
    EXPECT_NEAR(style.firstIndent, cm / kPxPerPt, 1);
    EXPECT_NEAR(style.rightIndent, 2 * cm / kPxPerPt, 1);
    EXPECT_NEAR(r->markerX(PageRuler::FirstLine), r->textLeft() + 2 * cm, 2);
    EXPECT_TRUE(e->isModified());
    // Only the caret's paragraph changed; it is saved with the page.
    ASSERT_TRUE(w->SavePages(true));
    f.programme.RVFs.Clear();
    auto again = f.open();
    again->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    QTextCursor c(again->rveNotes->document());
    EXPECT_NEAR(c.blockFormat().leftMargin(), cm, 2);
    c.movePosition(QTextCursor::NextBlock);
    EXPECT_EQ(c.blockFormat().leftMargin(), 0);
    // The ruler follows the active tab.
    again->tc->setCurrentIndex(0);
    EXPECT_EQ(again->rvr->editor(), again->rveTitul);
    EXPECT_EQ(again->rvr->parentWidget(), again->tsTitul);
    EXPECT_TRUE(boxes.Requests.empty());
}

// Overline and a paragraph border set through the shared actions are saved with
// the page and shown again when the window opens anew.
TEST(DocumentPages, OverlineAndParagraphBorderSurviveSavingThePage)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    {
        auto w = f.open();
        w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
        PageEditor *e = w->rveNotes;
        typeInto(e, "Цели курса");
        TdmRvActions *a = dmRvActions;
        ASSERT_TRUE(a->rvActionFontOverline1->isEnabled());
        ASSERT_TRUE(a->rvActionParaBorder1->isEnabled());
        QTextCursor c = e->textCursor();
        c.setPosition(0);
        c.setPosition(4, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        a->rvActionFontOverline1->trigger();
        EXPECT_TRUE(a->rvActionFontOverline1->isChecked());
        a->dialogs.paraBorder = [](QWidget *, RichParaBorder &b) {
            b.width = 1.5;
            b.color = Qt::darkBlue;
            b.sides[0] = false;
            b.padding = 3;
            return true;
        };
        a->rvActionParaBorder1->trigger();
        ASSERT_TRUE(w->SavePages(true));
        w->close();
    }
    f.programme.RVFs.Clear();
    auto again = f.open();
    QTextCursor c(again->rveNotes->document());
    EXPECT_EQ(c.block().text(), QStringLiteral("Цели курса"));
    c.setPosition(2);
    EXPECT_TRUE(c.charFormat().fontOverline());
    c.setPosition(7);
    EXPECT_FALSE(c.charFormat().fontOverline());
    const RichParaBorder b = RichDocument::styleFromFormat(c.blockFormat()).border;
    EXPECT_EQ(b.width, 1.5);
    EXPECT_EQ(b.color, QColor(Qt::darkBlue));
    EXPECT_FALSE(b.sides[0]);
    EXPECT_TRUE(b.sides[1] && b.sides[2] && b.sides[3]);
    EXPECT_EQ(b.padding, 3);
    EXPECT_TRUE(boxes.Requests.empty());
}

// An ordinary phone photo inserted through the menu comes in at the page's text
// width; the page is saved and opens again whole, with no message.
TEST(DocumentPages, LargePhotoSurvivesSavingAndOpeningAgain)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    const QString png = f.picture("photo.png", QSize(4032, 3024));
    QByteArray bytes;
    {
        QFile in(png);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        bytes = in.readAll();
    }
    const QString text = QStringLiteral("Фото класса a² π ≤");
    {
        auto w = f.open();
        w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
        typeInto(w->rveNotes, text);
        dmRvActions->dialogs.file = [&](QWidget *, const QString &, const QString &, bool) { return png; };
        dmRvActions->rvActionInsertPicture1->trigger();
        ASSERT_TRUE(w->SavePages(true));
        w->close();
    }
    f.programme.RVFs.Clear();
    auto again = f.open();
    PageEditor *e = again->rveNotes;
    EXPECT_FALSE(again->IsDamaged(dpkExplanatory));
    EXPECT_FALSE(e->isReadOnly());
    RichData r = e->doc().root();
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.text(0), text);
    ASSERT_EQ(r.kind(1), RichItemKind::Picture);
    const RichPicture p = r.picture(1);
    EXPECT_EQ(p.data, bytes);
    const double width = RichLimits::printableArea(e->doc().pageSetup()).width();
    EXPECT_DOUBLE_EQ(p.size.width(), width);
    EXPECT_NEAR(p.size.height(), width * 3 / 4, 0.05);
    EXPECT_FALSE(again->IsModified());
    EXPECT_TRUE(boxes.Requests.empty());
}

// A picture read back from a stored page names no font: the caret reaching it,
// from either side and by a click, keeps the window alive and the font boxes
// show the paragraph's font.
TEST(DocumentPages, CaretOnAReopenedPictureKeepsTheWindowAndNamesAFont)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    const QString png = f.picture("picture.png", QSize(120, 90));
    {
        auto w = f.open();
        w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
        PageEditor *e = w->rveNotes;
        RichTextStyle heading;
        heading.fontName = QStringLiteral("DejaVu Serif");
        heading.size = 14;
        heading.bold = true;
        const int style = e->doc().addTextStyle(heading);
        typeInto(e, QStringLiteral("Пояснительная записка"));
        e->selectAll();
        e->applyTextStyle(style);
        QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Return);
        dmRvActions->dialogs.file = [&](QWidget *, const QString &, const QString &, bool) { return png; };
        dmRvActions->rvActionInsertPicture1->trigger();
        ASSERT_TRUE(w->SavePages(true));
        w->close();
    }
    f.programme.RVFs.Clear();
    auto w = f.open();
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    QApplication::processEvents();
    PageEditor *e = w->rveNotes;
    ASSERT_EQ(e->doc().root().kind(e->doc().root().count() - 1), RichItemKind::Picture);
    auto shownFont = [&] {
        return w->cbFont->currentIndex() >= 0 ? w->cbFont->currentText() : w->cbFont->placeholderText();
    };
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Left, Qt::NoModifier},  {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Left, Qt::ShiftModifier},
    };
    for (const auto &[key, mods] : keys) {
        SCOPED_TRACE(int(key));
        QTest::keyClick(e, key, mods);
        EXPECT_FALSE(shownFont().isEmpty());
        EXPECT_FALSE(w->cbFontSize->currentText().isEmpty());
    }
    // A click on the middle of the picture.
    QTextCursor before(e->document());
    before.movePosition(QTextCursor::End);
    before.movePosition(QTextCursor::Left);
    const QRect caret = e->cursorRect(before);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, caret.center() + QPoint(30, 0));
    QApplication::processEvents();
    EXPECT_FALSE(shownFont().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST(DocumentPages, DamagedPagesAreShownAndNeverWritten)
{
    PagesFixture f;
    // Bytes that cannot be deciphered, and a native stream with a broken check sum.
    storeRaw(f.db, 10, 7, dpkExplanatory, QByteArray("\x01\x02\x03\x04\x05", 5));
    RichDocument doc;
    doc.root().addText(QStringLiteral("План"), 0, 0);
    QByteArray broken = NativeStream::write(doc);
    broken[broken.size() - 3] = char(broken[broken.size() - 3] ^ 0x55);
    ASSERT_TRUE(XXTEAEncryptStream(broken, BlobKeyText()));
    storeRaw(f.db, 11, 7, dpkStudyPlan, broken);
    storeRaw(f.db, 12, 7, dpkTitle, encipheredPage({"Титул"}));
    // Deciphered, but no document: another program's binary format.
    QByteArray foreign("-8 1 3\r\n\x00\x01\x02\xff\xfe binary page", 24);
    ASSERT_TRUE(XXTEAEncryptStream(foreign, BlobKeyText()));
    storeRaw(f.db, 13, 7, dpkComments, foreign);
    const QByteArray notes = rawPage(7, dpkExplanatory), plan = rawPage(7, dpkStudyPlan),
                     comments = rawPage(7, dpkComments);

    MessageBoxRecorder boxes;
    auto w = f.open();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\"Пояснительная записка\""));
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\"Учебно-тематический план\""));
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\"Комментарии\""));
    EXPECT_FALSE(boxes.Requests[0].Text.contains("\"Титул\""));
    EXPECT_EQ(pageText(w->rveTitul).trimmed(), "Титул");
    EXPECT_TRUE(w->IsDamaged(dpkExplanatory));
    EXPECT_TRUE(w->IsDamaged(dpkStudyPlan));
    EXPECT_TRUE(w->IsDamaged(dpkComments));
    EXPECT_EQ(w->rveEnd->itemCount(), 0);
    EXPECT_TRUE(w->rveNotes->isReadOnly());
    typeInto(w->rveTitul, "Новый ");
    EXPECT_TRUE(w->SavePages(true));
    EXPECT_EQ(rawPage(7, dpkExplanatory), notes);
    EXPECT_EQ(rawPage(7, dpkStudyPlan), plan);
    EXPECT_EQ(rawPage(7, dpkComments), comments);
    EXPECT_EQ(f.rows(), 5); // page 4 was created, the damaged ones left alone
    EXPECT_FALSE(w->IsModified());
    // A damaged page is not printed: a message, no crash.
    boxes.Requests.clear();
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    w->actPrint->trigger();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\"Пояснительная записка\""));
    EXPECT_EQ(rawPage(7, dpkExplanatory), notes);
}

TEST(DocumentPages, DamagedPageTakesNoEditAndClosingAsksNothing)
{
    PagesFixture f;
    storeRaw(f.db, 10, 7, dpkExplanatory, QByteArray("\x01\x02\x03\x04\x05", 5));
    MessageBoxRecorder boxes;
    auto w = f.open();
    ASSERT_EQ(boxes.Requests.size(), 1u); // the damaged page is named
    boxes.Requests.clear();
    TdmRvActions *a = dmRvActions;
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    QApplication::setActiveWindow(w.get());
    w->rveNotes->setFocus();
    const QList<QAction *> edits{w->actGenDoc,          w->actPasteFromDirectory, w->actLoadFromLib,
                                 w->actSpellCheckFull,  w->actSplitTable,         a->rvActionInsertTable1,
                                 a->rvActionFontBold1,  a->rvActionPaste1,        a->rvActionOpen1,
                                 a->rvActionInsertHyperlink1, a->rvActionAlignCenter, a->rvActionInsertPageBreak1};
    for (QAction *e : edits)
        EXPECT_FALSE(e->isEnabled()) << e->text().toStdString();
    for (QAction *e : edits)
        e->trigger();
    QTest::keyClicks(w->rveNotes, "text");
    for (int key : {Qt::Key_2, Qt::Key_V, Qt::Key_B, Qt::Key_Return})
        QTest::keyClick(w->rveNotes, Qt::Key(key), Qt::ControlModifier);
    QTest::keyClick(w->rveNotes, Qt::Key_Return);
    EXPECT_EQ(w->rveNotes->itemCount(), 0);
    EXPECT_FALSE(w->IsModified());
    EXPECT_FALSE(w->actSaveRVF->isEnabled());
    // A readable page edits as ever.
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkTitle));
    for (QAction *e : {w->actGenDoc, w->actPasteFromDirectory, w->actLoadFromLib, a->rvActionFontBold1,
                       a->rvActionInsertTable1})
        EXPECT_TRUE(e->isEnabled()) << e->text().toStdString();
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST(DocumentPages, UnknownKindIsSkippedWithAWarning)
{
    PagesFixture f;
    storeRaw(f.db, 20, 7, 9, encipheredPage({"Чужая", "страница"}));
    storeRaw(f.db, 21, 7, dpkComments, encipheredPage({"Комментарий"}));
    storeRaw(f.db, 22, 7, 257, encipheredPage({"Не титул"})); // no byte: never taken for kind 1
    storeRaw(f.db, 23, 7, dpkComments, encipheredPage({"Второй", "комментарий"}));
    const QByteArray foreign = rawPage(7, 9);
    MessageBoxRecorder boxes;
    auto w = f.open();
    EXPECT_TRUE(boxes.Requests.empty());
    EXPECT_EQ(pageText(w->rveEnd).trimmed(), "Комментарий");
    EXPECT_EQ(w->rveTitul->itemCount(), 0);
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    EXPECT_TRUE(log.contains("неизвестного типа 9")) << log.toStdString();
    EXPECT_TRUE(log.contains("неизвестного типа 257")) << log.toStdString();
    EXPECT_TRUE(log.contains("повторная страница \"Комментарии\" (idb = 23)")) << log.toStdString();
    typeInto(w->rveEnd, "!");
    EXPECT_TRUE(w->SavePages(true));
    EXPECT_EQ(rawPage(7, 9), foreign);
    EXPECT_EQ(f.rows(), 8);
    // The page shown is the one saved, and it is shown again.
    f.programme.RVFs.Clear();
    auto again = f.open();
    EXPECT_EQ(pageText(again->rveEnd).trimmed(), "!Комментарий");
}

TEST(DocumentPages, FailedSaveKeepsChangesAndTheWindow)
{
    PagesFixture f;
    storeRaw(f.db, 30, 7, dpkExplanatory, encipheredPage({"Записка"}));
    // Every write of page 2 is refused from now on.
    f.db.exec(QStringLiteral("ALTER TABLE body ADD CONSTRAINT chk_test_kind CHECK (kind <> 2)"));
    MessageBoxRecorder boxes;
    auto w = f.open();
    typeInto(w->rveNotes, "Новая ");
    w->actSaveRVF->trigger();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_TRUE(boxes.Requests[0].Text.contains("\"Пояснительная записка\""));
    EXPECT_TRUE(w->rveNotes->isModified());
    EXPECT_TRUE(w->actSaveRVF->isEnabled());
    EXPECT_EQ(f.rows(), 5); // the other pages were saved
    // Closing: Yes, the save fails again, the window stays open with the changes.
    boxes.Requests.clear();
    boxes.Answers.push_back({mrYes});
    w->close();
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
    EXPECT_EQ(boxes.Requests[1].Type, mtError);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->rveNotes->isModified());
}

TEST(DocumentPages, SavingOnAFullDiskSaysWhy)
{
    PagesFixture f;
    for (int kind = 1; kind <= 5; ++kind)
        storeRaw(f.db, 30 + kind, 7, kind, encipheredPage({"Страница", "вторая строка"}));
    MessageBoxRecorder boxes;
    auto w = f.open();
    typeInto(w->rveNotes, "Новая ");
    typeInto(w->rveEnd, "Ещё ");
    {
        // The engine's ENOSPC cannot be made here: the statement hook throws it.
        testutil::FullDisk full(f.db.fileName());
        w->actSaveRVF->trigger();
        EXPECT_EQ(full.Failures, 2);
    }
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_EQ(boxes.Requests[0].Text.toStdString(),
              QString("Не удалось сохранить страницы: \"Пояснительная записка\", \"Комментарии\".\r\n" +
                      FailureCauseText(TFailureCause::NoSpace) +
                      "\r\nИзменения не потеряны: окно остаётся открытым, попробуйте сохранить ещё раз.")
                  .toStdString());
    EXPECT_TRUE(w->rveNotes->isModified());
    // Space again: the same command saves.
    w->actSaveRVF->trigger();
    EXPECT_EQ(boxes.Requests.size(), 1u);
    EXPECT_FALSE(w->IsModified());
}

TEST(DocumentPages, NoIdFromTheGeneratorIsAFailedSave)
{
    PagesFixture f;
    f.db.exec(QStringLiteral("SET GENERATOR gen_body_id TO -10"));
    MessageBoxRecorder boxes;
    auto w = f.open();
    typeInto(w->rveTitul, "Титул");
    EXPECT_FALSE(w->SavePages(true));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_EQ(f.rows(), 0);
    EXPECT_EQ(f.programme.RVFs.Count(), 0);
    EXPECT_TRUE(w->rveTitul->isModified());
    // Printing needs the page streams: the failure is shown once, nothing else happens.
    w->actPrint->trigger();
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[1].Type, mtError);
    EXPECT_EQ(f.rows(), 0);
    // Once ids come again, the pages are saved.
    f.db.exec(QStringLiteral("SET GENERATOR gen_body_id TO 0"));
    EXPECT_TRUE(w->SavePages(true));
    EXPECT_EQ(f.rows(), 5);
    EXPECT_FALSE(w->IsModified());
}

TEST(DocumentPages, UnreadablePagesAreNeverSaved)
{
    PagesFixture f;
    storeRaw(f.db, 40, 7, dpkTitle, encipheredPage({"Титул"}));
    const QByteArray title = rawPage(7, dpkTitle);
    f.db.disconnect();
    MessageBoxRecorder boxes;
    auto w = f.open();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    f.db.connect();
    EXPECT_TRUE(w->SavePages(true));
    EXPECT_EQ(rawPage(7, dpkTitle), title);
    EXPECT_EQ(f.rows(), 1);
    // No page stream to print: an error box, not a crash.
    w->actPrint->trigger();
    ASSERT_EQ(boxes.Requests.size(), 2u);
    EXPECT_EQ(boxes.Requests[1].Type, mtError);
    EXPECT_TRUE(boxes.Requests[1].Text.startsWith("Не найдены данные страницы \"Титул\""))
        << boxes.Requests[1].Text.toStdString();
}

TEST(DocumentPages, EveryPageOpensAtItsStartAndTheFontBoxesFollowItsCaret)
{
    PagesFixture f;
    // Each page: a long first line in a size of its own, then enough text to scroll.
    for (int k = 1; k <= 5; ++k) {
        RichDocument doc;
        doc.resetToDefaultStyles();
        RichTextStyle big;
        big.fontName = QStringLiteral("DejaVu Sans");
        big.size = 12 + 2 * k;
        const int style = doc.addTextStyle(big);
        doc.root().addText(QStringLiteral("Начало страницы %1").arg(k), style, 0);
        for (int i = 0; i < 120; ++i)
            doc.root().addText(QStringLiteral("Строка %1 страницы").arg(i), 0, 0);
        QByteArray bytes = NativeStream::write(doc);
        ASSERT_TRUE(XXTEAEncryptStream(bytes, BlobKeyText()));
        storeRaw(f.db, 200 + k, 7, k, bytes);
    }
    MessageBoxRecorder boxes;
    auto w = f.open();
    w->resize(1000, 700);
    QApplication::processEvents();
    // Every tab, and the first again after the others.
    for (int k : {1, 2, 3, 4, 5, 1, 3}) {
        SCOPED_TRACE(k);
        w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(k));
        QApplication::processEvents();
        PageEditor *e = w->EditorOfKind(k);
        EXPECT_EQ(e->textCursor().position(), 0);
        EXPECT_EQ(e->verticalScrollBar()->value(), 0);
        EXPECT_GT(e->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(w->cbFontSize->currentText(), QString::number(12 + 2 * k));
        EXPECT_EQ(w->cbFont->currentText(), QStringLiteral("DejaVu Sans"));
    }
    EXPECT_TRUE(boxes.Requests.empty());
}

TEST(DocumentPages, PasteFromTheReferenceBook)
{
    PagesFixture f;
    addDir(f.db, 1, 0, 100, false, "Первая");
    addDir(f.db, 2, 0, 200, true, "Вторая");
    addDir(f.db, 3, 0, 300, false, "Третья");
    MessageBoxRecorder boxes;
    auto w = f.open();
    PageEditor *editor = w->GetCurrentEditor();
    ASSERT_TRUE(editor);
    editor->setPlainText("Итог: ");
    editor->moveCursor(QTextCursor::End);
    w->actPasteFromDirectory->trigger();
    ASSERT_TRUE(fDirectory);
    EXPECT_TRUE(fDirectory->isVisible());
    EXPECT_TRUE(fDirectory->actSelect->isVisible());
    for (VirtualNode *n = fDirectory->vst->GetFirst(); n; n = fDirectory->vst->GetNext(n))
        fDirectory->vst->SetSelected(n, true);
    fDirectory->actSelect->trigger();
    // The titles of the chosen entries, each followed by ". ", in one step of undo.
    EXPECT_EQ(editor->toPlainText(), "Итог: Вторая. Первая. Третья. ");
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "Итог: ");
    EXPECT_TRUE(boxes.Requests.empty());
    // A closed document window leaves no callback behind.
    w.reset();
    ASSERT_TRUE(fDirectory);
    EXPECT_FALSE(bool(fDirectory->FOnSelect));
    FreeDirectoryForm();
}

namespace {

// The reference book beside a document window, opened as the main window opens
// it (no callback): "Вторая" is a folder, the others are texts.
struct DropFixture : PagesFixture {
    MessageBoxRecorder boxes;
    std::unique_ptr<TfUMK> w;
    PageEditor *e = nullptr;
    DropFixture()
    {
        addDir(db, 1, 0, 100, false, "Первая");
        addDir(db, 2, 0, 200, true, "Вторая");
        addDir(db, 3, 0, 300, false, "Третья");
        w = open();
        e = w->GetCurrentEditor();
        e->setPlainText("Начало конец");
        ShowDirectoryForm(nullptr, false, true, nullptr);
    }
    ~DropFixture()
    {
        w.reset();
        FreeDirectoryForm();
    }
    void select(const QStringList &titles)
    {
        VirtualTree *t = fDirectory->vst;
        t->ClearSelection();
        for (VirtualNode *n = t->GetFirst(); n; n = t->GetNext(n))
            t->SetSelected(n, titles.contains(static_cast<TDirectory *>(n->Data)->Title));
    }
    // The viewport point of a document position.
    QPoint at(int pos)
    {
        QTextCursor c(e->document());
        c.setPosition(pos);
        return e->cursorRect(c).center();
    }
};

struct DropResult {
    bool enterAccepted = false, moveAccepted = false, dropAccepted = false;
};

// Enter, move to the point and drop there, as the platform delivers a drag.
DropResult dragOnto(PageEditor *e, const QMimeData *data, QPoint point)
{
    DropResult r;
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &enter);
    r.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    r.moveAccepted = move.isAccepted();
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &drop);
    r.dropAccepted = drop.isAccepted();
    return r;
}

// Drags the selected rows of the reference book onto the page at point.
DropResult dragRows(PageEditor *e, QPoint point)
{
    DropResult r;
    fDirectory->DragExec = [&](QDrag *drag) { r = dragOnto(e, drag->mimeData(), point); };
    fDirectory->startDrag();
    fDirectory->DragExec = nullptr;
    return r;
}

} // namespace

TEST(DocumentPages, EntriesDroppedFromTheReferenceBook)
{
    DropFixture f;
    // One entry at the caret, not at the drop point.
    QTextCursor caret(f.e->document());
    caret.setPosition(7);
    f.e->setTextCursor(caret);
    f.select({"Первая"});
    const DropResult one = dragRows(f.e, f.at(12));
    EXPECT_TRUE(one.enterAccepted && one.moveAccepted && one.dropAccepted);
    EXPECT_EQ(f.e->toPlainText(), "Начало Первая. конец");
    EXPECT_EQ(f.e->textCursor().position(), 15);
    // Several entries in list order, one insertion; a folder among them is told about after the drop.
    f.e->moveCursor(QTextCursor::Start);
    f.select({"Третья", "Вторая", "Первая"});
    dragRows(f.e, f.at(10));
    EXPECT_EQ(f.e->toPlainText(), "Вторая. Первая. Третья. Начало Первая. конец");
    ASSERT_EQ(f.boxes.Requests.size(), 1u);
    EXPECT_EQ(f.boxes.Requests[0].Type, mtInformation);
    EXPECT_EQ(f.boxes.Requests[0].Text, "Механизм перетаскивания можно применять только для элементов справочника");
    // Each drop is one step of undo.
    f.e->undo();
    EXPECT_EQ(f.e->toPlainText(), "Начало Первая. конец");
    f.e->undo();
    EXPECT_EQ(f.e->toPlainText(), "Начало конец");
    // The window's own callback is not what a drop uses.
    EXPECT_FALSE(bool(fDirectory->FOnSelect));

    // Drops from elsewhere are the page's own.
    f.select({"Первая"});
    std::unique_ptr<QMimeData> rows(fDirectory->DragMimeData());
    QMimeData foreign;
    foreign.setText("чужой ");
    struct Case {
        const QMimeData *data;
        QString text;
    } cases[] = {
        {&foreign, "чужой Начало конец"},
        // The reference book's rows, but no drag of the window runs: their text, as any other.
        {rows.get(), "ПерваяНачало конец"},
    };
    for (const Case &c : cases) {
        f.e->setPlainText("Начало конец");
        EXPECT_TRUE(dragOnto(f.e, c.data, f.at(0)).dropAccepted);
        EXPECT_EQ(f.e->toPlainText(), c.text);
    }

    // A read-only page (a damaged one) takes no drag.
    f.e->setPlainText("Начало конец");
    f.e->setReadOnly(true);
    f.select({"Первая", "Третья"});
    const DropResult r = dragRows(f.e, f.at(0));
    EXPECT_FALSE(r.enterAccepted || r.moveAccepted || r.dropAccepted);
    EXPECT_EQ(f.e->toPlainText(), "Начало конец");
    EXPECT_TRUE(f.w->FPasteText.isEmpty());
    EXPECT_EQ(f.boxes.Requests.size(), 1u);
}

TEST(DocumentPages, PasteFromTheReferenceBookByKeysWithoutRunningPendingEvents)
{
    DropFixture f;
    CloseDirectoryForm();
    QApplication::setActiveWindow(f.w.get());
    // Both keys open the reference book for this page, also from inside the page (Ctrl+Ins copies there).
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_D)}) {
        CloseDirectoryForm();
        f.e->setFocus();
        QTest::keySequence(f.e, key);
        EXPECT_TRUE(fDirectory->isVisible()) << key.toString().toStdString();
        EXPECT_TRUE(bool(fDirectory->FOnSelect)) << key.toString().toStdString();
    }
    EXPECT_EQ(f.e->toPlainText(), "Начало конец");
    f.select({"Первая", "Третья"});
    // Queued before the choice: run inside the paste, it would move the rest of it to another page.
    bool ran = false;
    QMetaObject::invokeMethod(
        f.w.get(),
        [&] {
            ran = true;
            f.w->tc->setCurrentIndex(1);
        },
        Qt::QueuedConnection);
    f.e->moveCursor(QTextCursor::End);
    fDirectory->actSelect->trigger();
    EXPECT_FALSE(ran);
    f.e->moveCursor(QTextCursor::Start);
    dragRows(f.e, f.at(0));
    EXPECT_FALSE(ran);
    EXPECT_EQ(f.e->toPlainText(), "Первая. Третья. Начало конецПервая. Третья. ");
    QApplication::processEvents();
    EXPECT_TRUE(ran);
    // "Выбрать" puts nothing on a read-only page.
    f.w->tc->setCurrentIndex(0);
    ASSERT_EQ(f.w->GetCurrentEditor(), f.e);
    f.e->setReadOnly(true);
    fDirectory->actSelect->trigger();
    EXPECT_EQ(f.e->toPlainText(), "Первая. Третья. Начало конецПервая. Третья. ");
    EXPECT_TRUE(f.w->FPasteText.isEmpty());
}

namespace {
void postKey(QWidget *to, int key, const QString &text = {})
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}
} // namespace

// Keys typed while a large picture is being inserted and laid out all arrive, in
// order; then the window rests: no layout, spelling pass or new picture copy while
// its events are processed, before and after saving.
TEST(DocumentPages, KeysAroundAPictureInsertArriveAndTheWindowRests)
{
    PagesFixture f;
    MessageBoxRecorder boxes;
    const QString png = f.picture("photo.png", QSize(2400, 1800), QImage::Format_ARGB32);
    auto w = f.open();
    w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkExplanatory));
    PageEditor *e = w->rveNotes;
    QApplication::setActiveWindow(w.get());
    e->setFocus();
    w->actSpellCheck->trigger(); // live spelling on, where there are dictionaries
    dmRvActions->dialogs.file = [&](QWidget *, const QString &, const QString &, bool) { return png; };
    // Queued as a teacher types them: two letters, the insert command, then Left,
    // Right, two letters and two Backspaces, and one letter more.
    postKey(e, Qt::Key_A, "a");
    postKey(e, Qt::Key_B, "b");
    QMetaObject::invokeMethod(dmRvActions->rvActionInsertPicture1, &QAction::trigger, Qt::QueuedConnection);
    postKey(e, Qt::Key_Left);
    postKey(e, Qt::Key_Right);
    postKey(e, Qt::Key_C, "c");
    postKey(e, Qt::Key_D, "d");
    postKey(e, Qt::Key_Backspace);
    postKey(e, Qt::Key_Backspace);
    postKey(e, Qt::Key_E, "e");
    QCoreApplication::processEvents();
    RichData r = e->doc().root();
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.text(0), "ab");
    EXPECT_EQ(r.kind(1), RichItemKind::Picture);
    EXPECT_EQ(r.text(2), "e");

    // Resting: the caret blinks beside the picture and nothing else happens.
    QTextDocument *doc = e->document();
    for (const bool saved : {false, true}) {
        if (saved)
            ASSERT_TRUE(w->SavePages(true));
        // Settled first: the layout finished (asking for its size finishes it), the
        // spelling pass done, and a paint makes no new picture copy.
        const auto settled = [&] {
            doc->documentLayout()->documentSize();
            const int before = RichPictureDrawing::copiesMade();
            e->viewport()->repaint();
            return !e->spellingPending() && RichPictureDrawing::copiesMade() == before;
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, 20000)) << saved;
        QSignalSpy changes(doc, &QTextDocument::contentsChange);
        QSignalSpy layouts(doc->documentLayout(), &QAbstractTextDocumentLayout::update);
        const int copies = RichPictureDrawing::copiesMade();
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(300);
            e->viewport()->repaint();
        }
        EXPECT_EQ(changes.count(), 0) << saved;
        EXPECT_EQ(layouts.count(), 0) << saved;
        EXPECT_EQ(RichPictureDrawing::copiesMade(), copies) << saved;
        EXPECT_FALSE(e->spellingPending()) << saved;
    }
    EXPECT_TRUE(boxes.Requests.empty());
}

// A page just opened has nothing to undo, also when laying it out fits its
// tables to the tab's page: "Отменить" comes on with the first edit.
TEST(DocumentPages, NothingToUndoOnAPageJustOpened)
{
    PagesFixture f;
    {
        MessageBoxRecorder boxes;
        auto w = f.open();
        for (int kind = 1; kind <= 5; ++kind) { // no rows stored yet
            w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(kind));
            EXPECT_FALSE(dmRvActions->rvActionUndo1->isEnabled()) << kind;
            EXPECT_FALSE(w->EditorOfKind(kind)->document()->isUndoAvailable()) << kind;
        }
        // Pages with a table wider than a portrait page, stored in the other
        // orientation than their tab's.
        for (const int kind : {int(dpkTitle), int(dpkCalendarPlan)}) {
            PageEditor *e = w->EditorOfKind(kind);
            e->doc().root().addText(QStringLiteral("Таблица"), 0, 0);
            RichTable t = e->doc().root().addTable(2, 3);
            t.setColumnWidths(QList<QTextLength>(3, QTextLength(QTextLength::FixedLength, 300)));
            RichPageSetup p = e->doc().pageSetup();
            p.landscape = kind == dpkTitle;
            e->setPageSetup(p);
            e->setModified(true);
        }
        w->actSaveRVF->trigger();
        w->close();
    }
    f.programme.RVFs.Clear();
    MessageBoxRecorder boxes;
    auto w = f.open();
    QAction *undo = dmRvActions->rvActionUndo1;
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        w->tc->setCurrentIndex(TfUMK::TabIndexOfKind(kind));
        QApplication::processEvents();
        PageEditor *e = w->EditorOfKind(kind);
        EXPECT_EQ(e->doc().root().count(), kind == dpkTitle || kind == dpkCalendarPlan ? 2 : 0);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(e->document()->isUndoAvailable());
        typeInto(e, "а");
        EXPECT_TRUE(undo->isEnabled());
        undo->trigger();
        EXPECT_FALSE(undo->isEnabled());
    }
    EXPECT_FALSE(w->IsModified());
    w->close();
    EXPECT_TRUE(boxes.Requests.empty());
}
