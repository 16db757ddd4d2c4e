// Ctrl+W closes a window of the program wherever its keyboard is: a page, a
// table cell, the font boxes, the command bar after one of its menus was used,
// under the Latin and the Russian layout. Keys go in through the window, as the
// window system delivers them.
#include "mainfixture.h"
#include "testutil.h"
#include "RichText/PageEditor.h"
#include "uPlanElement.h"
#include "ufAbout.h"
#include "ufLibSaveDialog.h"
#include "ufPlanParams.h"
#include "ufUMK.h"
#include "ufUserParams.h"
#include "udmRvActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;
using testutil::TempDatabase;

namespace {

struct Layout {
    const char *name;
    int key;
    QString text;
};
const Layout kLayouts[] = {{"Latin", Qt::Key_W, "w"}, {"Russian", 0x0426, QStringLiteral("ц")}};

// Ctrl and the W key pressed and released in the window.
void ctrlW(QWidget *window, const Layout &layout)
{
    QWindow *w = window->windowHandle();
    ASSERT_NE(w, nullptr);
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key(layout.key), layout.text, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key(layout.key), layout.text, Qt::ControlModifier);
}

struct UmkSetup {
    AppFolder folder{false};
    UmkSetup()
    {
        testutil::writeAnsi(folder.path() + "workprogram.ini", "[Main]\r\nIsFirstStart=0\r\n");
        folder.initialize();
    }
};

// The document window of a programme, shown, with "Титул" typed into its title page.
struct TypedWindow {
    TPlanElement programme;
    TfUMK w;
    TypedWindow()
    {
        programme.Id = 1;
        programme.Kind = pekProgramme;
        w.SetPlanElement(&programme);
        w.show();
        QApplication::processEvents();
        w.rveTitul->setFocus();
        typeInto(w.rveTitul, "Титул");
    }
};

QToolButton *menuButton(TfUMK &w, QMenu *menu)
{
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(menu->menuAction())))
            return b;
    return nullptr;
}

// Вставка → Рисунок… by the mouse; the file dialog is a real modal window that
// gives back Picture.
void insertPictureByMenu(TfUMK &w, const QString &picture)
{
    QToolButton *button = menuButton(w, w.mnuInsert);
    ASSERT_NE(button, nullptr);
    TdmRvActions *a = dmRvActions;
    const auto ask = a->dialogs.file;
    a->dialogs.file = [picture](QWidget *parent, const QString &, const QString &, bool) {
        QDialog d(parent);
        QTimer::singleShot(0, &d, &QDialog::accept);
        d.exec();
        return picture;
    };
    QTimer::singleShot(0, w.mnuInsert, [&w, a] {
        QTest::mouseClick(w.mnuInsert, Qt::LeftButton, {},
                          w.mnuInsert->actionGeometry(a->rvActionInsertPicture1).center());
    });
    QTest::mouseClick(button, Qt::LeftButton); // the menu runs until its item is clicked
    a->dialogs.file = ask;
}

} // namespace

TEST(CloseKey, DocumentWindowClosesWhereverItsKeyboardIs)
{
    UmkSetup setup;
    TempDatabase db;
    QTemporaryDir dir;
    const QString picture = dir.filePath("рисунок.png");
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    enum Place { Page, TableCell, FontName, FontSize, BarAfterMenu };
    const struct {
        Place place;
        const char *name;
    } places[] = {{Page, "a page"},
                  {TableCell, "a table cell"},
                  {FontName, "the font name box"},
                  {FontSize, "the font size box"},
                  {BarAfterMenu, "the command bar after Вставка → Рисунок… and Сохранить"}};
    for (const auto &p : places)
        for (const Layout &layout : kLayouts) {
            SCOPED_TRACE(std::string(p.name) + ", " + layout.name + " layout");
            MessageBoxRecorder boxes;
            TypedWindow typed;
            TfUMK &w = typed.w;
            switch (p.place) {
            case Page:
                break;
            case TableCell: {
                const auto size = dmRvActions->dialogs.tableSize;
                dmRvActions->dialogs.tableSize = [](QWidget *, int &rows, int &cols) { return rows = cols = 2, true; };
                dmRvActions->rvActionInsertTable1->trigger();
                dmRvActions->dialogs.tableSize = size;
                ASSERT_NE(w.rveTitul->textCursor().currentTable(), nullptr);
                break;
            }
            case FontName:
                w.cbFont->setFocus();
                break;
            case FontSize:
                w.cbFontSize->setFocus();
                break;
            case BarAfterMenu:
                insertPictureByMenu(w, picture);
                w.actSaveRVF->trigger();
                ASSERT_FALSE(w.IsModified());
                break;
            }
            if (w.IsModified()) {
                // Modified: the question comes first; Cancel keeps the window.
                boxes.Answers.push_back({mrCancel});
                ctrlW(&w, layout);
                ASSERT_EQ(boxes.Requests.size(), 1u);
                EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
                EXPECT_TRUE(w.isVisible());
                boxes.Answers.push_back({mrNo});
            }
            ctrlW(&w, layout);
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(boxes.Requests.size(), p.place == BarAfterMenu ? 0u : 2u);
        }
}

TEST(CloseKey, DialogsAndOtherWindowsCloseFromTheirControls)
{
    UmkSetup setup;
    TempDatabase db;
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        TfLibSaveDialog save;
        TfPlanParams plan;
        TfUserParams card;
        TfAbout about;
        for (TfZvForm *form : std::initializer_list<TfZvForm *>{&save, &plan, &card, &about}) {
            SCOPED_TRACE(form->metaObject()->className());
            MessageBoxRecorder boxes;
            form->show();
            QApplication::processEvents();
            if (QWidget *next = form->nextInFocusChain(); next && next != form)
                next->setFocus(); // a control of the window, not the window itself
            ctrlW(form, layout);
            EXPECT_FALSE(form->isVisible());
        }
    }
}

// The key is taken by its letter, and by its place (the scan code of W) only
// where the layout gives no Latin letter there. A key that does not close does
// its own work: under the French layout the key in W's place is Z, and Ctrl+Z undoes.
TEST(CloseKey, ByItsLetterAndByItsPlaceWhereTheLayoutHasNoLatinLetterThere)
{
    UmkSetup setup;
    TempDatabase db;
    constexpr quint32 kPlaceW = 25, kPlaceZ = 52; // X11 key codes of the W and Z keys
    const struct {
        const char *layout;
        int key;
        QString text;
        quint32 scanCode;
        bool closes;
    } cases[] = {
        {"English, W", Qt::Key_W, "w", kPlaceW, true},
        {"Russian, Ц", 0x0426, QStringLiteral("ц"), kPlaceW, true},
        {"Greek, ς", 0x03A3, QStringLiteral("ς"), kPlaceW, true},
        {"Hebrew, apostrophe", Qt::Key_Apostrophe, "'", kPlaceW, true},
        {"French, Z in W's place", Qt::Key_Z, "z", kPlaceW, false},
        {"French, W in Z's place", Qt::Key_W, "w", kPlaceZ, true},
        {"Russian, Я in Z's place", 0x042F, QStringLiteral("я"), kPlaceZ, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        MessageBoxRecorder boxes;
        boxes.Answers.push_back({mrNo});
        TypedWindow typed;
        TfUMK &w = typed.w;
        ASSERT_TRUE(w.IsModified());
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, c.key, Qt::ControlModifier, c.scanCode, 0, 0, c.text);
            QApplication::sendEvent(w.windowHandle(), &key);
        }
        EXPECT_EQ(!w.isVisible(), c.closes);
        if (c.closes) {
            ASSERT_EQ(boxes.Requests.size(), 1u);
            EXPECT_EQ(boxes.Requests[0].Text, "Сохранить изменения?");
        } else {
            EXPECT_TRUE(boxes.Requests.empty());
            EXPECT_EQ(w.rveTitul->toPlainText().contains("Титул"), c.key != Qt::Key_Z);
        }
    }
}
