// The main window's commands: enabling, the copy to the reference book, the
// start timer, the font size, placement and the hidden column switch.
#include "mainfixture.h"
#include "uDirectory.h"
#include "uGlobals.h"
#include "uZvCSV.h"
#include "ufUMK.h"
#include "ufUserParams.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QGraphicsEffect>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;

namespace {
// Holds the four groups of commands whose enabling depends on the table: documents, the row
// commands (edit, delete, duplicate, moves), the add commands and the copy to the reference book.
struct Enabled {
    bool docs, row, add, copy;
};

// Reads one flag per group; inside each group the other commands must agree with the one read, and
// a mismatch fails with that command's object name.
Enabled enabledOf(TfMain &w)
{
    // Recomputed first, so the flags reflect the present focus and editing state rather than
    // whatever was last applied.
    w.ActionListUpdate();
    // actEdit stands for the whole row group; delete, duplicate and both moves are then checked
    // against it.
    const bool row = w.actEdit->isEnabled();
    for (QAction *a : {w.actDelete, w.actClone, w.actMoveUp, w.actMoveDown})
        EXPECT_EQ(a->isEnabled(), row) << a->objectName().toStdString();
    // actNew stands for the add group in the same way.
    const bool add = w.actNew->isEnabled();
    for (QAction *a : {w.actNewAbove, w.actNewBelow, w.actNewInto})
        EXPECT_EQ(a->isEnabled(), add) << a->objectName().toStdString();
    // Commands that do not depend on the table.
    for (QAction *a : {w.actUserParams, w.actUserGuide, w.actContent, w.actLicense, w.actAbout, w.actHideDebug})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Only the four group flags go back; the always-enabled commands were already checked above.
    return {w.actDocs->isEnabled(), row, add, w.actCopyVSTToClipbrd->isEnabled()};
}

// Compares group by group so a failure names both the situation and the group that differs.
void expectEnabled(TfMain &w, Enabled want, const char *what)
{
    const Enabled got = enabledOf(w);
    EXPECT_EQ(got.docs, want.docs) << what << ": documents";
    EXPECT_EQ(got.row, want.row) << what << ": edit, delete, duplicate, moves";
    EXPECT_EQ(got.add, want.add) << what << ": add";
    EXPECT_EQ(got.copy, want.copy) << what << ": copy to the reference book";
}
} // namespace

TEST(MainActions, EnablingByFocusedRowAndEditing)
{
    MainFixture f;
    // With no selection and no focused row the row and documents commands go off, while add and
    // copy stay on because the table still has rows.
    f.vst->ClearSelection();
    f.vst->SetFocusedNode(nullptr);
    expectEnabled(f.window, {false, false, true, true}, "no row");
    // The documents button carries a graphics effect whose enabled state follows the command's.
    QGraphicsEffect *glow = f.window.tb->widgetForAction(f.window.actDocs)->graphicsEffect();
    ASSERT_NE(glow, nullptr);
    EXPECT_FALSE(glow->isEnabled()); // a disabled documents button is plain grey
    f.focus(f.np1, 2);
    expectEnabled(f.window, {true, true, true, true}, "programme");
    EXPECT_TRUE(glow->isEnabled());
    f.focus(f.ns2, 2);
    expectEnabled(f.window, {true, true, true, true}, "section");
    f.focus(f.nt3, 3);
    expectEnabled(f.window, {true, true, true, true}, "topic");
    // A focused topic still points the documents at its programme, p1.
    EXPECT_EQ(f.window.CurrentProgramme(), f.p1); // the documents of the topic's programme

    // While a title is edited, only the copy stays; closing the window stores the title.
    f.type("Н");
    ASSERT_TRUE(f.vst->IsEditing());
    // During the edit every table command but the copy is off.
    expectEnabled(f.window, {false, false, false, true}, "editing");
    typeInto(f.editor(), "овая");
    // Closing the window ends the edit and stores the text, "Н" plus "овая" giving "Новая".
    f.window.close();
    EXPECT_FALSE(f.vst->IsEditing());
    EXPECT_EQ(f.t3->Title, "Новая");
    expectEnabled(f.window, {true, true, true, true}, "after the edit");

    // An empty table has nothing to copy.
    TfMain empty(nullptr, false);
    // A window built with no rows keeps add on but has nothing to copy.
    expectEnabled(empty, {false, false, true, false}, "empty table");
}

TEST(MainActions, CaptionsHintsAndShortcuts)
{
    MainFixture f;
    TfMain &w = f.window;
    // Each row gives an action's caption, its tooltip and its shortcuts in order; an empty tooltip
    // string means the tooltip is not checked.
    const struct {
        QAction *action;
        const char *caption, *tip;
        QList<QKeySequence> keys;
    } rows[] = {
        {w.actEdit, "Изменить", "Редактировать текущую строку", {QKeySequence(Qt::Key_F4)}},
        {w.actDelete, "Удалить", "Удалить текущую строку", {QKeySequence(Qt::Key_F8), QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
        {w.actClone, "Дублировать", "Сделать копию выделенной строки", {}},
        {w.actMoveUp, "Вверх", "Переместить текущую строку на одну позицию выше", {QKeySequence(Qt::CTRL | Qt::Key_Up)}},
        {w.actDocs, "Генератор документов", "", {QKeySequence(Qt::Key_F9)}},
        {w.actUserParams, "Карточка РП", "", {QKeySequence(Qt::Key_F6)}},
        {w.actDirectory, "Справочник", "Открыть справочник", {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_F5)}},
        {w.actCopyVSTToClipbrd, "Скопировать в справочник",
         "Скопировать интерактивную таблицу в \r\nбуфер обмена для импорта в справочник", {}},
        {w.actUserGuide, "Справка", "Показать справку по текущему рабочему окну", {QKeySequence(Qt::Key_F1)}},
        {w.actMovie3, "Запись вебинара", "", {}},
        {w.actHideDebug, "Отладка", "", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F9)}},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.action->text(), QString::fromUtf8(r.caption));
        if (*r.tip) {
            EXPECT_EQ(r.action->toolTip(), QString::fromUtf8(r.tip));
        }
        // Shortcuts compare as an ordered list, so F8 must come before Ctrl+Delete.
        EXPECT_EQ(r.action->shortcuts(), r.keys) << r.caption;
    }
    // The long part of a hint after "|".
    EXPECT_EQ(w.actDelete->statusTip(), "Также удалятся все строки, входящие в текущую");

    // The pop-up menu of the table.
    QStringList items;
    // Separators are written as "-" so the menu's layout compares as one list.
    for (QAction *a : w.pm->actions())
        items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"Добавить сверху", "Добавить снизу", "Добавить в раздел", "Дублировать", "-",
                                  "Вверх", "Вниз", "-", "Изменить", "Удалить"}));
    // The copy to the reference book stays at hand on the reference book's button.
    EXPECT_TRUE(w.btnDirectory->isEnabled());
    // The copy is reached through the reference book button's own menu.
    EXPECT_TRUE(w.btnDirectory->menu()->actions().contains(w.actCopyVSTToClipbrd));
    // The debug switch works by its keys although it is not on the tool bar.
    EXPECT_EQ(w.tb->widgetForAction(w.actHideDebug), nullptr);
}

TEST(MainActions, CopyToTheReferenceBook)
{
    MainFixture f;
    // These order positions appear as the second field of each exported row, after the title.
    f.p1->OrderPosition = 100;
    f.s1->OrderPosition = 100;
    f.t1->OrderPosition = 100;
    f.t2->OrderPosition = 200;
    f.s2->OrderPosition = 200;
    f.t3->OrderPosition = 100;
    f.p2->OrderPosition = 200;
    f.s1->Description = "Описание раздела";
    // Each value below exercises one quoting rule of the tab-separated export.
    f.t1->Title = "Tab\there";                  // quoted for its TAB
    f.t1->Description = "Строка 1\r\nстрока 2"; // quoted for its line break
    f.t2->Title = "Тема \"в кавычках\"";         // quotes doubled
    f.t3->Title = "";                            // kept as ""
    f.t3->Description = "только\nLF";
    // Only elements marked as read export their description; s1's, t1's and t3's appear in the
    // expected text.
    for (TPlanElement *e : {f.s1, f.t1, f.t3})
        e->DescriptionRead = true; // as the edit dialog leaves them
    // Refreshes the element links before the export reads the tree.
    f.window.UpdateElementLinks();

    MessageBoxRecorder boxes;
    // Answering No to the question keeps the reference book from opening.
    boxes.Answers.push_back({mrNo});
    ASSERT_TRUE(f.window.actCopyVSTToClipbrd->isEnabled());
    f.window.actCopyVSTToClipbrd->trigger();
    // Each row is indented by one TAB per level (root none, programme one, section two, topic
    // three); after the title come the order, a 0, a 1 for the root, programmes and sections or a
    // 0 for topics, and the description.
    const QString expected = QStringLiteral(
        "#TAVREL-DIRECTORY-EXCHANGE#\r\n"
        "Записи интерактивной таблицы\t0\t0\t1\t\r\n"
        "\tАлгебра 7 класс\t100\t0\t1\t\r\n"
        "\t\tВыражения\t100\t0\t1\tОписание раздела\r\n"
        "\t\t\t\"Tab\there\"\t100\t0\t0\t\"Строка 1\r\nстрока 2\"\r\n"
        "\t\t\t\"Тема \"\"в кавычках\"\"\"\t200\t0\t0\t\r\n"
        "\t\tФункции\t200\t0\t1\t\r\n"
        "\t\t\t\"\"\t100\t0\t0\t\"только\nLF\"\r\n"
        "\tГеометрия\t200\t0\t1\t\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    // The export also titles the root and puts it at level 0.
    EXPECT_EQ(f.window.RootElement->Title, "Записи интерактивной таблицы");
    EXPECT_EQ(f.window.RootElement->Level, 0);

    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtInformation);
    EXPECT_EQ(boxes.Requests[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(boxes.Requests[0].Text, "Интерактивная таблица экспортирована в буфер обмена.\r\n"
                                      "Теперь Вы можете ее импортировать в справочник \"ТАВРЕЛ-ПРО\".\r\n"
                                      "Открыть справочник? ");

    // A quoted title reads back into its own field.
    QStringList fields;
    ZvCSVUtils->ParseText(expected.split("\r\n")[6], &fields, '\t');
    ASSERT_GE(fields.size(), 2);
    EXPECT_EQ(fields[0], "Тема \"в кавычках\"");
    EXPECT_EQ(fields[1], "200");
}

TEST(MainActions, FontSizeAppliedEverywhereAndStored)
{
    // The fixture starts at font size 10, where a row is 25 pixels high.
    auto folder = std::make_unique<MainFixture>(10);
    MainFixture &f = *folder;
    EXPECT_EQ(f.window.eFontSize->value(), 10);
    EXPECT_EQ(f.vst->NodeHeight(f.nt2), 25);
    f.window.eFontSize->setValue(14);
    EXPECT_EQ(ProgramSettings->GetInt("FontSize"), 14);
    // At 14 the default and every existing row, topic or programme, become 35 pixels high.
    EXPECT_EQ(f.vst->DefaultNodeHeight(), 35);
    EXPECT_EQ(f.vst->NodeHeight(f.nt2), 35);
    EXPECT_EQ(f.vst->NodeHeight(f.np2), 35);
    const int pixels = PointsToPixels(14);
    EXPECT_EQ(f.window.font().pixelSize(), pixels);
    EXPECT_EQ(f.vst->header()->font().pixelSize(), pixels);
    // The label scales the default font by size over the design size 8, here by 14/8.
    EXPECT_EQ(f.window.lblFontSize->font().pixelSize(), TfZvForm::DefaultFont().pixelSize() * 14 / 8);
    f.window.resize(1800, 500); // room for the tool bar at this size
    QApplication::processEvents();
    QWidget *edit = f.window.tb->widgetForAction(f.window.actEdit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->font().pixelSize(), f.window.lblFontSize->font().pixelSize());

    // Out of range: the box keeps its value and nothing changes.
    f.window.eFontSize->setValue(20);
    // At 20, Alt+Up on the table must not raise the size; the box and the stored setting both stay
    // 20.
    QTest::keyClick(f.vst, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(f.window.eFontSize->value(), 20);
    EXPECT_EQ(ProgramSettings->GetInt("FontSize"), 20);
    f.window.eFontSize->setValue(12);

    // The ini file holds the size after the run; the next window starts with it.
    const QString ini = f.folder.folder.path() + "workprogram.ini";
    // Finalising writes the settings to the ini file; initialising again lets a new window read
    // them.
    f.folder.folder.finalize();
    EXPECT_TRUE(testutil::readAnsi(ini).contains("FontSize=12"));
    f.folder.folder.initialize();
    TfMain next(nullptr, false);
    TPlanElement *p = addElement(next.RootElement, pekProgramme, "П");
    next.AddElementNodes(next.RootElement, nullptr);
    // Loaded after the nodes exist, so the programme's row already gets the height for size 12, 30
    // pixels.
    next.LoadFontSize();
    EXPECT_EQ(next.eFontSize->value(), 12);
    EXPECT_EQ(next.vst->NodeHeight(VTVFindNodeByObject(next.vst, p)), 30);
}

TEST(MainActions, WindowPlacement)
{
    const struct {
        QSize screen;
        QRect work;
        std::optional<QRect> bounds;
    } cases[] = {
        {{800, 600}, {0, 0, 800, 560}, std::nullopt},
        {{1024, 768}, {0, 0, 1024, 728}, std::nullopt},
        {{1280, 1024}, {0, 0, 1280, 984}, std::nullopt},
        {{1920, 1080}, {0, 0, 1920, 1040}, QRect(320, 120, 1280, 800)},
        {{1920, 1080}, {0, 40, 1920, 701}, QRect(320, 0, 1280, 701)}, // the work area's own position is not added
        {{1366, 540}, {0, 0, 1366, 455}, QRect(43, -42, 1280, 540)},  // halves rounded toward zero
    };
    // Screens up to 1280 by 1024 yield no bounds; at 1920 by 1080 with work height 1040 a 1280 by
    // 800 window is centred at x (1920-1280)/2=320 and y (1040-800)/2=120.
    for (const auto &c : cases)
        EXPECT_EQ(TfMain::WindowBounds(c.screen, c.work), c.bounds) << c.screen.width() << "x" << c.screen.height();

    // Every start places the window afresh: the offscreen screen of 800 pixels maximises it.
    Folder folder;
    // Two windows in turn both end maximised, so nothing from the first start carries over.
    for (int start = 0; start < 2; ++start) {
        TfMain w(nullptr, false);
        w.PlaceWindow();
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized) << start;
    }
}

TEST(MainActions, StartTimer)
{
    Folder folder;
    // The settings are set before the window exists, so the constructor already reads
    // ShowButtonCaptions 0 and gives icon-only buttons.
    ProgramSettings->SetValue("actDocsCaption", "Страницы");
    ProgramSettings->SetValue("actDocsHint", "Первая\r\nвторая");
    ProgramSettings->SetValue("actUserParamsCaption", "Карточка");
    ProgramSettings->SetValue("actUserParamsHint", "Данные учителя");
    ProgramSettings->SetInt("IsFirstStart", 1);
    ProgramSettings->SetInt("FontSize", 8);
    ProgramSettings->SetInt("ShowButtonCaptions", 0);
    MessageBoxRecorder boxes;
    {
        // Scoped so the first window is destroyed before the second start below.
        TfMain w(nullptr, false);
        EXPECT_EQ(w.tb->toolButtonStyle(), Qt::ToolButtonIconOnly);
        TPlanElement *p = addElement(w.RootElement, pekProgramme, "П");
        addElement(w.RootElement, pekProgramme, "Р");
        w.AddElementNodes(w.RootElement, nullptr);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Called directly rather than waiting for the timer to fire.
        w.tmrStartTimer();
        EXPECT_EQ(w.actDocs->text(), "Страницы");
        EXPECT_TRUE(w.actDocs->isVisible());
        EXPECT_EQ(w.actDocs->toolTip(), "Первая\r\nвторая");
        EXPECT_EQ(w.actUserParams->text(), "Карточка");
        EXPECT_EQ(w.actUserParams->toolTip(), "Данные учителя");
        // Size 8 is the design size: nothing applied, rows keep the design height.
        EXPECT_EQ(w.eFontSize->value(), 8);
        EXPECT_EQ(w.vst->DefaultNodeHeight(), 23);
        // The start focuses the first programme row.
        EXPECT_EQ(w.FocusedElement(), p);
        // The guide on the very first start (its file is missing here, which the help reports).
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Файл с настройками помощи не найден:")) << boxes.Requests[0].Text.toStdString();
        // The first start clears the flag, so later starts skip the guide.
        EXPECT_EQ(ProgramSettings->GetInt("IsFirstStart"), 0);
    }
    // An empty documents caption hides the documents command.
    ProgramSettings->SetValue("actDocsCaption", "");
    ProgramSettings->SetInt("ShowButtonCaptions", 1);
    TfMain w(nullptr, false);
    EXPECT_EQ(w.tb->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    w.tmrStartTimer();
    EXPECT_FALSE(w.actDocs->isVisible());
    EXPECT_EQ(boxes.Requests.size(), 1u); // no guide from the second start on
}

TEST(MainActions, MissingVideosAreHidden)
{
    Folder folder;
    // Keys 7 and 8 list two videos, neither of which exists yet.
    testutil::writeAnsi(HelpIniFileName, "[HelpContent]\n7=Help/one.mp4\n8=Help/two.mp4\n");
    {
        TfMain w(nullptr, false);
        EXPECT_FALSE(w.mnuMovie->menuAction()->isVisible());
        EXPECT_FALSE(w.actMovie1->isVisible());
    }
    QDir().mkpath(ExePath + "Help");
    // Only the file behind key 8 now exists, so the menu shows and only actMovie2 is visible.
    testutil::writeFile(ExePath + "Help/two.mp4", "x");
    TfMain w(nullptr, false);
    EXPECT_TRUE(w.mnuMovie->menuAction()->isVisible());
    EXPECT_FALSE(w.actMovie1->isVisible());
    EXPECT_TRUE(w.actMovie2->isVisible());
    EXPECT_TRUE(w.actMovie2->isEnabled());
    EXPECT_FALSE(w.actMovie3->isVisible());
}

TEST(MainActions, HiddenColumnSwitch)
{
    MainFixture f;
    f.focus(f.nt1, 4);
    f.vst->setFocus();
    // The shortcut reaches the table only with focus on it and its window active.
    QApplication::setActiveWindow(&f.window);
    QTest::keyClick(f.vst, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(f.vst->ColumnVisible(0));
    EXPECT_FALSE(f.vst->ColumnVisible(1));
    EXPECT_FALSE(f.vst->ColumnVisible(6));
    // With columns 0, 1 and 6 hidden the focus moves from column 4 to column 3.
    EXPECT_EQ(f.vst->FocusedColumn(), 3);
    // Triggering the action again shows the hidden columns.
    f.window.actHideDebug->trigger();
    EXPECT_TRUE(f.vst->ColumnVisible(0));
    EXPECT_TRUE(f.vst->ColumnVisible(1));
    EXPECT_TRUE(f.vst->ColumnVisible(6));
}

TEST(MainActions, DocumentsAndCardCommands)
{
    MainFixture f;
    MessageBoxRecorder boxes;
    f.focus(f.nt2, 3);
    f.window.ActionListUpdate();
    // While the document window is open, no command of the main window works.
    QStringList enabledMeanwhile;
    bool seen = false;
    // Runs while the documents window is shown: it records every main-window action still enabled,
    // then closes the window so the trigger returns.
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        seen = true;
        for (QAction *a : f.window.actions())
            if (a->isEnabled())
                enabledMeanwhile << a->objectName();
        u->close();
    });
    f.window.actDocs->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(enabledMeanwhile.isEmpty()) << enabledMeanwhile.join(", ").toStdString();
    EXPECT_TRUE(f.window.isVisible());
    // After the documents window closes the row commands and About work again.
    EXPECT_TRUE(f.window.actEdit->isEnabled());
    EXPECT_TRUE(f.window.actAbout->isEnabled());

    // The card command opens the card dialog.
    TfUserParams *card = nullptr;
    // The zero-delay timer fires from the event loop running while the card is shown, finds the
    // visible card dialog among the top-level widgets and cancels it; card stays null if none is
    // visible then.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfUserParams *>(w); d && d->isVisible()) {
                card = d;
                d->btnCancel->click();
            }
    });
    f.window.actUserParams->trigger();
    EXPECT_NE(card, nullptr);
}
