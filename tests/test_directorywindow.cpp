// The reference-book window and what it does without the window: the folder
// shown, the filter, moving and deleting, statistics, the clipboard exchange and
// handing chosen entries to a caller.
#include "directory_testutil.h"
#include "mainfixture.h"
#include "ufDirectory.h"
#include "ufDirectoryImport.h"
#include "ufDirectoryParams.h"
#include "uGlobals.h"
#include "uPlanElement.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;
using testutil::TempDatabase;

namespace {

// Top level: folder 1 "Механика" (texts 3 "Сила", 4 "Масса", folder 5 "Опыты" with text 6), folder 2 "Оптика", text 7 "Звук".
void fixture(TempDatabase &t)
{
    // Arguments read as id, parent id (0 for the top level), position, folder flag, title and an
    // optional description. "Звук" has the lowest top-level position, 50, yet the folder tests
    // expect "Механика (3)", "Оптика (0)", "Звук", so folders are listed before texts whatever
    // their positions. The CR LF in the description of 6 feeds the statistics and tooltip tests.
    addDir(t, 1, 0, 100, true, "Механика");
    addDir(t, 2, 0, 200, true, "Оптика");
    addDir(t, 3, 1, 100, false, "Сила", "Векторная величина");
    addDir(t, 4, 1, 200, false, "Масса");
    addDir(t, 5, 1, 300, true, "Опыты");
    addDir(t, 6, 5, 100, false, "Маятник, пружина", "Опыт\r\nс грузом");
    addDir(t, 7, 0, 50, false, "Звук");
}

// Builds the list as the window would show it: DisplayText adds a folder's child count, as in
// "Механика (3)". With visibleOnly false, rows the filter hides are kept, so callers can see what
// Entries still holds.
QStringList titles(const TDirectoryView &v, bool visibleOnly = true)
{
    QStringList out;
    for (int i = 0; i < v.Entries.Count(); ++i)
        if (!visibleOnly || v.Matches(*v.Entries.GetItem(i)))
            out << TDirectoryView::DisplayText(*v.Entries.GetItem(i));
    return out;
}

// The members are built in declaration order and destroyed in reverse, so folder exists before the
// database and outlives it. The constructor fills the fixture before showing the form, so the form
// reads the seven entries. processEvents lets the show finish before a test inspects widgets.
struct Window {
    AppFolder folder;
    TempDatabase db;
    Window()
    {
        fixture(db);
        ShowDirectoryForm(nullptr, false, true, nullptr);
        QApplication::processEvents();
    }
    // The destructor body runs before db and folder are destroyed, so the global form is released
    // while its database still exists.
    ~Window() { FreeDirectoryForm(); }
    TfDirectory &w() { return *fDirectory; }
    // Walks every node of the tree from GetFirst through GetNext and calls VTVSelectNode for each
    // node whose TDirectory title equals the argument. A title that is not found changes nothing.
    void focus(const QString &title)
    {
        for (VirtualNode *n = w().vst->GetFirst(); n; n = w().vst->GetNext(n))
            if (static_cast<TDirectory *>(n->Data)->Title == title)
                VTVSelectNode(w().vst, n);
    }
    // Each match is made the focused node as well as selected, so focus ends on the last match in
    // tree order. For {"...", "Сила", "Опыты", "Масса"} inside "Механика", the tree order is ...,
    // Опыты, Сила, Масса, so focus ends on "Масса". Titles that are not found are skipped.
    void select(const QStringList &list)
    {
        w().vst->ClearSelection();
        for (VirtualNode *n = w().vst->GetFirst(); n; n = w().vst->GetNext(n))
            if (list.contains(static_cast<TDirectory *>(n->Data)->Title)) {
                w().vst->SetFocusedNode(n);
                w().vst->SetSelected(n, true);
            }
    }
    // Takes an int so callers can pass Qt::Key_Return and similar values. The click goes to the
    // tree widget itself, not to the window.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w().vst, Qt::Key(k), m); }
};

// Counts events of one type reaching target. It installs itself in the constructor and holds a
// reference, so the counter variable must outlive it. eventFilter returns false, so every event
// still reaches the target.
struct EventCounter : QObject {
    QEvent::Type type;
    int &count;
    EventCounter(QObject *target, QEvent::Type t, int &c) : type(t), count(c) { target->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The comparison gives 0 or 1, so only events of the chosen type add to the count.
        count += e->type() == type;
        return false;
    }
};

} // namespace

TEST(DirectoryView, FolderFilterAndStatus)
{
    TempDatabase t;
    fixture(t);
    TDirectoryView v;
    // Inside a folder, CountText leaves the "..." entry out. In folder 5 it says 1 although two
    // rows are listed. PathText joins the ancestors' titles, each preceded by a backslash, and is
    // empty at the top level.
    v.ReadFolder(0);
    EXPECT_EQ(titles(v), QStringList({"Механика (3)", "Оптика (0)", "Звук"}));
    EXPECT_EQ(v.Caption(), "Справочник");
    EXPECT_EQ(v.CountText(), "Кол-во: 3");
    EXPECT_EQ(v.PathText(), "");
    v.ReadFolder(5);
    EXPECT_EQ(titles(v), QStringList({"...", "Маятник, пружина"}));
    EXPECT_EQ(v.Caption(), "Опыты");
    EXPECT_EQ(v.CountText(), "Кол-во: 1");
    EXPECT_EQ(v.PathText(), "\\Механика\\Опыты");
    EXPECT_EQ(TDirectoryView::ReadParentId(5), 1);

    // Typed keys -> the filter and the rows left visible ("..." always stays).
    v.ReadFolder(1);
    struct Case {
        QString keys;
        QString filter;
        QStringList visible;
    };
    // Each key goes through FilterKey one at a time. "\b" drops the last character ("са\b" gives
    // "с"), and "ё", "Ё", tab and newline are ignored. "с" matches "Сила", so case is ignored, and
    // "(1" matches "Опыты (1)", so the display text with its count is what is searched.
    const Case cases[] = {
        {"с", "с", {"...", "Сила", "Масса"}},
        {"са", "са", {"...", "Масса"}},
        {"са\b", "с", {"...", "Сила", "Масса"}},
        {"(1", "(1", {"...", "Опыты (1)"}},
        {"\b\b", "", {"...", "Опыты (1)", "Сила", "Масса"}},
        {"ёЁ\t\n", "", {"...", "Опыты (1)", "Сила", "Масса"}},
        {"zZ", "zZ", {"..."}},
    };
    for (const Case &c : cases) {
        // Cleared directly so each case starts from an empty filter, not from the previous case's
        // keys.
        v.Filter.clear();
        for (QChar k : c.keys)
            v.FilterKey(k);
        EXPECT_EQ(v.Filter, c.filter) << c.keys.toStdString();
        EXPECT_EQ(titles(v), c.visible) << c.keys.toStdString();
        // FilterText is empty for an empty filter and otherwise the filter prefixed with "Фильтр:
        // ".
        EXPECT_EQ(v.FilterText(), c.filter.isEmpty() ? QString() : "Фильтр: " + c.filter);
    }
    // The count includes rows the filter hides.
    EXPECT_EQ(v.CountText(), "Кол-во: 3");
}

TEST(DirectoryView, MoveDeleteAndPrompt)
{
    TempDatabase t;
    fixture(t);
    TDirectoryView v;
    // Indices are 0 "...", 1 Опыты, 2 Сила and 3 Масса, and the second argument is the direction,
    // -1 for up. MoveTarget returns -1 where a move is not allowed.
    v.ReadFolder(1); // ..., Опыты (folder), Сила, Масса
    EXPECT_EQ(v.MoveTarget(1, -1), -1); // not above "..."
    EXPECT_EQ(v.MoveTarget(2, -1), -1); // a text never above a folder
    EXPECT_EQ(v.MoveTarget(1, 1), -1);  // nor a folder below a text
    EXPECT_EQ(v.MoveTarget(3, 1), -1);  // the last stays last
    // Moving Масса above Сила rewrites the positions in list order as 100, 200, 300 (Опыты, Масса,
    // Сила); before the move they were 300, 100 and 200. In outline, F marks a folder, T a text,
    // and a tab marks each level of depth.
    ASSERT_TRUE(v.Move(3, -1));
    EXPECT_EQ(outline(1), QStringList({"Опыты|100|0|F|", "\tМаятник, пружина|100|0|T|Опыт\r\nс грузом",
                                       "Масса|200|0|T|", "Сила|300|0|T|Векторная величина"}));

    QList<const TDirectory *> sel;
    QList<TDirectory> many(10);
    for (int i = 0; i < 10; ++i) {
        many[i].Title = QStringLiteral("Запись %1").arg(i + 1);
        sel << &many[i];
    }
    many[0].IsFolder = true;
    many[1].Title = QString(120, 'x');
    // Folders get " [Папка]". The 120-character title is cut to 97 characters plus "...", 100 in
    // all. Only entries 1 to 5 are listed, then "...", then entry 10 with its own number.
    EXPECT_EQ(TDirectoryView::DeletePrompt(sel),
              "Удалить выделенные записи?\r\n1. Запись 1 [Папка]\r\n2. " + QString(97, 'x') +
                  "...\r\n3. Запись 3\r\n4. Запись 4\r\n5. Запись 5\r\n...\r\n10. Запись 10");
    TDirectory up = *v.Entries.GetItem(0);
    // The up entry is left out of both the list and the numbering, so "Запись 3" becomes number 1.
    EXPECT_EQ(TDirectoryView::DeletePrompt({&up, &many[2]}), "Удалить выделенные записи?\r\n1. Запись 3");

    // Deleting a folder takes its subtree with it; the entry leaves the list afterwards.
    TDirectory *folder = v.FindById(5);
    // The up entry passed in is ignored, so only the folder is reported deleted. The list keeps it
    // until AfterDelete removes it. The database loses both 5 and its child 6.
    const TDirectoryView::TDeleteResult r = v.DeleteRows({folder, v.Entries.GetItem(0)});
    EXPECT_EQ(r.Deleted, QList<TDirectory *>({folder}));
    EXPECT_TRUE(r.Failed.isEmpty());
    EXPECT_EQ(titles(v, false), QStringList({"...", "Опыты (1)", "Масса", "Сила"}));
    v.AfterDelete(r.Deleted);
    EXPECT_EQ(titles(v, false), QStringList({"...", "Масса", "Сила"}));
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory WHERE idd IN (5, 6)"), 0);
}

TEST(DirectoryView, Statistics)
{
    TempDatabase t;
    fixture(t);
    // Characters count everything, spaces and CR LF included. "строка\r\nвторая" is 6 + 2 + 6 = 14
    // characters but one word, so a line break alone does not split words. The third string shows
    // that the listed punctuation, quotes, dash, plus, equals and the no-break space all separate
    // words.
    const struct {
        QString text;
        int words, chars;
    } counts[] = {
        {"абвгде, абвгде", 2, 14},
        {"строка\r\nвторая", 1, 14},
        {"a.b;c,d:e(f)g{h}i\"j/k\\l<m>n!o?p[q]r\u2018s\u2019t\u201Cu\u201Dv-w+x*y=z\u00A0a\u201Eb c", 29, 57},
        {"", 0, 0},
        {"  ", 0, 2},
    };
    for (const auto &c : counts) {
        const TDirectoryStat s = CountWords(c.text);
        EXPECT_EQ(s.Words, c.words) << c.text.toStdString();
        EXPECT_EQ(s.Chars, c.chars) << c.text.toStdString();
    }
    TDirectoryView v;
    v.ReadFolder(0);
    // "Механика" and below: Механика; Сила Векторная величина; Масса; Опыты; Маятник, пружина Опыт\r\nс грузом
    // (the blank between a title and its description not counted).
    const TDirectoryStat folder = DirectoryStat({v.FindById(1)});
    // A folder's statistics cover its own title and its whole subtree. "Маятник, пружина" plus
    // "Опыт\r\nс грузом" gives 4 words and 16 + 14 = 30 characters, and Сила with its description
    // gives 4 + 18 = 22.
    EXPECT_EQ(folder.Words, 1 + 3 + 1 + 1 + 4);
    EXPECT_EQ(folder.Chars, 8 + 22 + 5 + 5 + 30);
    v.ReadFolder(5);
    // The up entry adds nothing: the totals equal those of "Маятник, пружина" alone.
    // DirectoryStatText separates its two lines with CR LF.
    const TDirectoryStat withUp = DirectoryStat({v.Entries.GetItem(0), v.Entries.GetItem(1)});
    EXPECT_EQ(withUp.Words, 4);
    EXPECT_EQ(DirectoryStatText(withUp), "Слов: 4\r\nЗнаков: 30");
}

TEST(DirectoryView, ClipboardImportChoosesByTheFirstLine)
{
    TempDatabase t;
    // A format is recognised only when its marker opens the text. A leading "x " or a single space
    // gives NoData. The third call shows that a bare LF after the marker line also works.
    EXPECT_TRUE(ImportDirectoryClipboard("x #TAVREL-DIRECTORY-EXCHANGE#\r\nA\t1\t0\t0\t", 0).NoData);
    EXPECT_TRUE(ImportDirectoryClipboard(" <?xml version=\"1.0\"?><dirs><dir/></dirs>", 0).NoData);
    EXPECT_EQ(ImportDirectoryClipboard("#TAVREL-DIRECTORY-EXCHANGE#\nA\t1\t0\t0\t", 0).Imported, 1);
    EXPECT_EQ(ImportDirectoryClipboard("<?xml version=\"1.0\"?><dirs><dir><title>B</title></dir></dirs>", 0).Imported, 1);
    // Read back by position, B stored at 0 comes before A stored at 1.
    EXPECT_EQ(outline(), QStringList({"B|0|0|T|", "A|1|0|T|"}));
}

TEST(DirectoryWindow, NavigateFilterEditAndClipboard)
{
    Window f;
    TfDirectory &w = f.w();
    MessageBoxRecorder boxes;
    QApplication::setActiveWindow(&w);
    w.vst->setFocus();
    EXPECT_TRUE(w.isVisible());
    // The select action shows only when a callback is given; here the last argument is nullptr.
    EXPECT_FALSE(w.actSelect->isVisible());
    EXPECT_EQ(w.windowTitle(), "Справочник");
    EXPECT_EQ(w.lblCount->text(), "Кол-во: 3");

    // Enter opens the folder and focuses its "..."; Enter on it goes back to the folder left.
    f.focus("Механика");
    f.key(Qt::Key_Return);
    EXPECT_EQ(w.windowTitle(), "Механика");
    ASSERT_TRUE(w.FocusedDirectory());
    EXPECT_TRUE(w.FocusedDirectory()->IsUpEntry);
    EXPECT_EQ(w.lblDirChain->text(), "\\Механика");
    // Going back up focuses the folder that was left, not the first row.
    f.key(Qt::Key_Return);
    EXPECT_EQ(w.windowTitle(), "Справочник");
    EXPECT_EQ(w.FocusedDirectory()->Title, "Механика");

    // Typed letters filter; Backspace takes one off; Escape clears the filter, then hides the window.
    typeInto(w.vst, "зв");
    EXPECT_EQ(w.lblFilter->text(), "Фильтр: зв");
    EXPECT_EQ(w.FocusedDirectory()->Title, "Звук");
    // Typing moves the focus to the first row the filter leaves, and the selection follows it, so
    // one row is selected.
    EXPECT_EQ(w.SelectedDirectories().size(), 1);
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(w.lblFilter->text(), "Фильтр: з");
    // With a filter set, Escape only clears it and the window stays open. A second Escape with no
    // filter hides it, as a later test shows.
    f.key(Qt::Key_Escape);
    EXPECT_EQ(w.lblFilter->text(), "");
    EXPECT_EQ(w.lblCount->text(), "Кол-во: 3");
    EXPECT_TRUE(w.isVisible());

    // A new entry after the focused one, stored and focused.
    f.focus("Оптика");
    // The handler fills and confirms the dialog when it appears. The returned object is kept in a
    // variable until the end of the test.
    auto dialog = whenShown<TfDirectoryParams>([](TfDirectoryParams *d) {
        d->eTitle->setText("Акустика");
        d->cbIsFolder->setChecked(true);
        d->btnOk->click();
    });
    w.actNewFolder->trigger();
    EXPECT_EQ(w.FocusedDirectory()->Title, "Акустика");
    // At the top level positions are index x 100 from 0.
    EXPECT_EQ(outline(), QStringList({"Механика|0|0|F|", "\tСила|100|0|T|Векторная величина", "\tМасса|200|0|T|",
                                      "\tОпыты|300|0|F|", "\t\tМаятник, пружина|100|0|T|Опыт\r\nс грузом",
                                      "Оптика|100|0|F|", "Акустика|200|0|F|", "Звук|300|0|T|"}));

    // Export of a branch, imported into another folder.
    f.focus("Механика");
    w.actExportClipboardExecute();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("<?xml"));
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Раздел \"Механика\" экспортирован.\r\nТеперь Вы можете импортировать этот "
                                      "раздел в справочник \"ТАВРЕЛ-ПРО\".");
    f.focus("Оптика");
    // Importing into "Оптика" adds two messages, so the request count goes from 1 to 3, and the
    // last one reports success. The imported branch keeps its inner positions and descriptions.
    w.EnterFocusedFolder();
    w.actImportClipboardExecute();
    ASSERT_EQ(boxes.Requests.size(), 3u);
    EXPECT_EQ(boxes.Requests[2].Text, "Импорт в раздел \"Оптика\" завершен. ");
    EXPECT_EQ(outline(2), QStringList({"Механика|0|0|F|", "\tСила|100|0|T|Векторная величина", "\tМасса|200|0|T|",
                                       "\tОпыты|300|0|F|", "\t\tМаятник, пружина|100|0|T|Опыт\r\nс грузом"}));
    // Only "Механика" counts inside "Оптика"; the "..." entry is not counted.
    EXPECT_EQ(w.lblCount->text(), "Кол-во: 1");

    // Text that is neither format: no data, nothing imported.
    QGuiApplication::clipboard()->setText("просто текст");
    w.actImportClipboardExecute();
    EXPECT_TRUE(boxes.Requests.back().Text.startsWith("Нет данных для импорта!"));

    // Delete the selected rows after one question.
    f.select({"Механика"});
    // The answer is queued before the action, because the confirmation box is answered from this
    // queue while the action runs.
    boxes.Answers.push_back({mrYes});
    w.actDelete->trigger();
    EXPECT_TRUE(boxes.Requests.back().Text.startsWith("Удалить выделенные записи?\r\n1. Механика [Папка]"));
    EXPECT_EQ(outline(2), QStringList());
    EXPECT_EQ(w.lblCount->text(), "Кол-во: 0");

    // Statistics of the selection when shown.
    QApplication::setActiveWindow(&w);
    // With the filter empty, Backspace leaves the folder instead of removing a character.
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(w.windowTitle(), "Справочник");
    w.actShowStat->trigger();
    f.select({"Звук"});
    // The label joins its lines with "\n", unlike DirectoryStatText's CR LF. "Звук" gives 1 word
    // and 4 characters.
    EXPECT_EQ(w.lblStat->text(), "Слов: 1\nЗнаков: 4");

    // Closing hides; opening again shows the same folder.
    f.focus("Механика");
    // Closing only hides the form. The next ShowDirectoryForm shows the same object, still in
    // "Механика".
    w.EnterFocusedFolder();
    w.close();
    EXPECT_FALSE(w.isVisible());
    ShowDirectoryForm(nullptr, false, true, nullptr);
    EXPECT_EQ(fDirectory->windowTitle(), "Механика");
}

TEST(DirectoryWindow, ChosenEntriesGoToTheCallbackInOrder)
{
    Window f;
    QStringList calls;
    // Calling ShowDirectoryForm on the open form attaches the callback and makes the select action
    // visible.
    ShowDirectoryForm(nullptr, false, true, [&](const TDirectory &e, TDirectoryTextParts parts, bool last) {
        calls << QStringLiteral("%1 %2 %3").arg(e.Title).arg(parts).arg(last);
    });
    TfDirectory &w = f.w();
    EXPECT_TRUE(w.actSelect->isVisible());
    f.focus("Механика");
    w.EnterFocusedFolder();
    f.select({"...", "Сила", "Опыты", "Масса"});
    QApplication::setActiveWindow(&w);
    f.key(Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return sends the selection in list order, not in the order given to select. The up
    // entry is skipped, and only the last call has last set to 1.
    EXPECT_EQ(calls, QStringList({"Опыты 1 0", "Сила 1 0", "Масса 1 1"}));
    EXPECT_TRUE(w.isVisible());
    CloseDirectoryForm();
    EXPECT_FALSE(w.isVisible());
    // CloseDirectoryForm hides the form and drops the callback, so a later plain opening does not
    // call it.
    EXPECT_FALSE(bool(w.FOnSelect));
}

TEST(DirectoryWindow, MainWindowOpensIt)
{
    MainFixture f;
    addDir(f.db, 1, 0, 100, false, "Запись");
    ASSERT_TRUE(f.window.actDirectory->isEnabled());
    // Opened from the main window there is no callback, so the select action stays hidden.
    f.window.actDirectory->trigger();
    ASSERT_TRUE(fDirectory);
    EXPECT_TRUE(fDirectory->isVisible());
    EXPECT_FALSE(fDirectory->actSelect->isVisible());
    EXPECT_EQ(fDirectory->lblCount->text(), "Кол-во: 1");
    FreeDirectoryForm();
}

TEST(DirectoryWindow, TheListSpansTheWindowWidth)
{
    Window f;
    TfDirectory &w = f.w();
    w.resize(700, 400);
    QApplication::processEvents();
    // A long title is not cut to a narrow column.
    EXPECT_GE(w.vst->ColumnWidth(0), w.vst->viewport()->width() - 1);
    EXPECT_GT(w.vst->ColumnWidth(0), 500);
    // The drop-down "Создать" button shows its caption like the other buttons.
    w.actShowButtonCaptions->setChecked(true);
    // trigger toggles a checkable action, so the two triggers give two different bar styles, and
    // btnNew must match the bar in both.
    w.actShowButtonCaptions->trigger();
    const Qt::ToolButtonStyle shown = w.tb->toolButtonStyle();
    EXPECT_EQ(w.btnNew->toolButtonStyle(), shown);
    w.actShowButtonCaptions->trigger();
    EXPECT_NE(w.tb->toolButtonStyle(), shown);
    EXPECT_EQ(w.btnNew->toolButtonStyle(), w.tb->toolButtonStyle());
}

TEST(DirectoryWindow, TheListKeepsTheKeyboardAfterItsDialogs)
{
    Window f;
    TfDirectory &w = f.w();
    QApplication::setActiveWindow(&w);
    w.vst->setFocus();
    f.focus("Звук");
    // Stepping off and back on top is told to the window system in place: a window hidden
    // and shown again comes back without the activation, and keys no longer reach the list.
    int hidden = 0;
    // Counts Hide events on the window. Zero after the dialog shows the stay-on-top flag was
    // changed without hiding the window.
    EventCounter counter(&w, QEvent::Hide, hidden);
    auto dialog = whenShown<TfDirectoryParams>([](TfDirectoryParams *d) {
        d->eTitle->setText("Эхо a² π ≤ √");
        d->btnOk->click();
    });
    w.actNew->trigger();
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.FocusedDirectory()->Title, "Эхо a² π ≤ √");
    // The wait, up to 2000 ms, is needed because activation reaches the window asynchronously.
    // Focus must then be back on the list.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 2000));
    EXPECT_EQ(QApplication::focusWidget(), w.vst);
    // Escape in the list hides the window again.
    QTest::keyClick(w.vst, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST(DirectoryWindow, FollowsTheFontSizeAtEachOpening)
{
    Window f;
    TfDirectory &w = f.w();
    w.close();
    // The font size is set while the form is hidden. The next opening must read it, giving the
    // pixel size of 20 points and rows 50 high.
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 20);
    ShowDirectoryForm(nullptr, false, true, nullptr);
    QApplication::processEvents();
    // The text grows with the rows, and every button of both bars is in sight.
    EXPECT_EQ(w.vst->font().pixelSize(), PointsToPixels(20));
    EXPECT_EQ(w.vst->DefaultNodeHeight(), 50);
    for (QToolBar *bar : {w.tb, w.sb1})
        for (QAction *a : bar->actions())
            if (a->isVisible() && bar->widgetForAction(a))
                EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->text().toStdString();
    // Restored so the tests that follow start at size 10.
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 10);
}

// A typed filter is in sight beside the statistics at the window's own width,
// the buttons that do not fit going to the bar's overflow menu instead.
TEST(DirectoryWindow, TheFilterStaysInSightBesideTheStatistics)
{
    Window f;
    TfDirectory &w = f.w();
    w.actShowStat->trigger();
    const struct {
        int fontSize;
        QString typed;
    } cases[] = {{10, "зв"}, {10, "звук и свет"}, {14, "ма"}, {20, "з"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fontSize);
        w.close();
        ProgramSettings->SetInt(QStringLiteral("FontSize"), c.fontSize);
        w.resize(542, 393);
        ShowDirectoryForm(nullptr, false, true, nullptr);
        QApplication::setActiveWindow(&w);
        f.focus("Звук");
        ASSERT_TRUE(w.lblStat->isVisible());
        typeInto(w.vst, c.typed);
        QApplication::processEvents();
        ASSERT_EQ(w.lblFilter->text(), "Фильтр: " + c.typed);
        EXPECT_TRUE(w.lblFilter->isVisible());
        // The filter label must get at least its preferred width and lie wholly inside the window.
        EXPECT_GE(w.lblFilter->width(), w.lblFilter->sizeHint().width());
        EXPECT_TRUE(w.rect().contains(QRect(w.lblFilter->mapTo(&w, QPoint()), w.lblFilter->size())));
        EXPECT_TRUE(w.lblStat->isVisible());
        // Clears the filter, so the next case types into an empty one.
        f.key(Qt::Key_Escape);
    }
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 10);
}

TEST(DirectoryWindow, QuickInsertTakesTheKeyboardAndFitsTheScreenAtLargeFonts)
{
    Window f;
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 20);
    TDirectoryList list;
    TfDirectoryImport q;
    q.SetList(&list);
    QWidget *first = nullptr, *afterTab = nullptr;
    int width = 0, screenWidth = 0;
    // ShowModal blocks, so the checks run from a zero-delay timer inside its loop and are only
    // stored. The cancel click ends the dialog, and the stored values are checked once ShowModal
    // returns.
    QTimer::singleShot(0, &q, [&] {
        QApplication::setActiveWindow(&q);
        first = QApplication::focusWidget();
        QTest::keyClick(q.e, Qt::Key_Tab);
        afterTab = QApplication::focusWidget();
        width = q.frameGeometry().width();
        screenWidth = q.screen()->availableGeometry().width();
        q.btnCancel->click();
    });
    q.ShowModal();
    ProgramSettings->SetInt(QStringLiteral("FontSize"), 10);
    EXPECT_EQ(first, static_cast<QWidget *>(q.e));
    // The edit field has the focus first, and a single Tab moves it to OK.
    EXPECT_EQ(afterTab, static_cast<QWidget *>(q.btnOk)); // Tab leaves the list for OK
    EXPECT_LE(width, screenWidth);
    EXPECT_LE(q.minimumSizeHint().width(), screenWidth);
}

TEST(DirectoryWindow, WrappedRowsFillTheWidthAndKeepTheirHeightAfterAMessage)
{
    Window f;
    addDir(f.db, 8, 0, 400, false,
           "Решение задач на составление уравнений с одной переменной, проверка корней и запись ответа");
    ShowDirectoryForm(nullptr, false, true, nullptr);
    TfDirectory &w = f.w();
    // trigger toggles the option, so it is called only when wrapping is off.
    if (!w.actWordWrap->isChecked())
        w.actWordWrap->trigger();
    w.resize(542, 400);
    QApplication::processEvents();
    EXPECT_GE(w.vst->ColumnWidth(0), w.vst->viewport()->width() - 1);
    f.select({"Решение задач на составление уравнений с одной переменной, проверка корней и запись ответа"});
    VirtualNode *node = w.vst->FocusedNode();
    ASSERT_TRUE(node);
    const int height = w.vst->NodeHeight(node);
    // The long title wraps to more than one line, so its row is taller than the default. The
    // question answered with no must leave that height unchanged.
    EXPECT_GT(height, w.vst->DefaultNodeHeight());
    MessageBoxRecorder boxes;
    boxes.Answers.push_back({mrNo});
    w.actDeleteExecute(); // asks, and is told no
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(w.vst->NodeHeight(node), height);
}

TEST(DirectoryWindow, RowTooltipIsTheTitleAndTheDescription)
{
    Window f;
    TfDirectory &w = f.w();
    f.focus("Механика");
    w.EnterFocusedFolder();
    f.focus("Опыты");
    w.EnterFocusedFolder();
    QAbstractItemModel *model = w.vst->model();
    ASSERT_EQ(model->rowCount(), 2);
    // The tooltip is the title, CR LF, then the description. The up entry's tooltip is just "...".
    EXPECT_EQ(model->index(1, 0).data(Qt::ToolTipRole).toString(), "Маятник, пружина\r\nОпыт\r\nс грузом");
    EXPECT_EQ(model->index(0, 0).data(Qt::ToolTipRole).toString(), "...");
}

TEST(DirectoryWindow, LongStoredDescriptionIsKeptWhenOnlyTheTitleChanges)
{
    Window f;
    TfDirectory &w = f.w();
    const QString description = QString(3000, QChar(0x0436)) + "\r\nконец";
    f.db.exec("UPDATE directory SET description = :d WHERE idd = 7", {{"D", description}});
    ShowDirectoryForm(nullptr, false, true, nullptr); // read again
    f.focus("Звук");
    QString shown;
    auto dialog = whenShown<TfDirectoryParams>([&](TfDirectoryParams *d) {
        shown = d->eDesc->toPlainText();
        // Typing at the end of a text over the limit adds nothing.
        QTextCursor c = d->eDesc->textCursor();
        c.movePosition(QTextCursor::End);
        d->eDesc->setTextCursor(c);
        QTest::keyClicks(d->eDesc, "xyz");
        d->eTitle->setText("Звук и свет");
        d->btnOk->click();
    });
    w.actEdit->trigger();
    // 3000 characters plus "\r\nконец" make 3006. The dialog shows the full stored text even
    // though it is over the limit, and the typed "xyz" is not added.
    EXPECT_EQ(shown.size(), 3000 + 6);
    EXPECT_EQ(f.db.column("SELECT title FROM directory WHERE idd = 7"), QStringList({"Звук и свет"}));
    // Only the title changes; the long stored description is written back unchanged.
    EXPECT_EQ(f.db.column("SELECT description FROM directory WHERE idd = 7"), QStringList({description}));

    // Typed text within the limit is taken; beyond it, only as much as fits.
    auto typing = whenShown<TfDirectoryParams>([&](TfDirectoryParams *d) {
        d->eDesc->clear();
        QTest::keyClicks(d->eDesc, "ab");
        d->eDesc->insertPlainText(QString(1200, QLatin1Char('c')));
        d->btnOk->click();
    });
    w.actEdit->trigger();
    // "ab" plus 1200 pasted characters goes over the limit, so the pasted text is cut until the
    // total equals MaxDescriptionLength.
    EXPECT_EQ(f.db.column("SELECT description FROM directory WHERE idd = 7"),
              QStringList({"ab" + QString(TfDirectoryParams::MaxDescriptionLength - 2, QLatin1Char('c'))}));
}

TEST(DirectoryWindow, FailedDeleteOfSeveralRowsIsReportedAndTheListReadAgain)
{
    Window f;
    TfDirectory &w = f.w();
    MessageBoxRecorder boxes;
    const QString exceptions = f.folder.path() + "Logs/Exceptions/";
    f.focus("Механика");
    w.EnterFocusedFolder(); // ..., Опыты, Сила, Масса
    // Another user holds the row of "Масса": its delete fails at once.
    testutil::HeldTransaction other(f.db, "UPDATE directory SET title = 'Масса' WHERE idd = 4");
    f.select({"Сила", "Масса"});
    boxes.Answers.push_back({mrYes});
    w.actDelete->trigger();
    ASSERT_EQ(boxes.Requests.size(), 2u);
    // The first request is the confirmation. The second reports 1 of 2 and names the rows that
    // were not deleted.
    EXPECT_EQ(boxes.Requests[1].Text, "Не все записи удалены из справочника: удалено 1 из 2.\r\nНе удалены:\r\nМасса"
                                      "\r\nВозможно, записи изменяются в другой копии программы. Список прочитан заново.")
        << boxes.Requests[1].Text.toStdString();
    EXPECT_EQ(titles(w.View), QStringList({"...", "Опыты (1)", "Масса"}));
    // After the list is read again, it holds the up entry, "Опыты" and "Масса", the tree has the
    // same three nodes, and the count leaves out the up entry.
    EXPECT_EQ(w.vst->RootNode()->ChildCount(), 3);
    EXPECT_EQ(w.lblCount->text(), "Кол-во: 2");
    EXPECT_EQ(f.db.column("SELECT title FROM directory WHERE id_parent = 1 ORDER BY idd"),
              QStringList({"Масса", "Опыты"}));
    // The failed statement left its trace and a picture of the windows.
    QStringList logs = QDir(exceptions).entryList({"*.log"}), pictures = QDir(exceptions).entryList({"*.png"});
    EXPECT_FALSE(logs.isEmpty());
    EXPECT_FALSE(pictures.isEmpty());
    w.vst->viewport()->repaint(); // the tree paints what it holds
}

TEST(DirectoryWindow, FailedOrderWriteIsReportedAndTheListReadAgain)
{
    Window f;
    TfDirectory &w = f.w();
    MessageBoxRecorder boxes;
    f.focus("Механика");
    w.EnterFocusedFolder(); // ..., Опыты, Сила, Масса
    // "Сила" takes a new position with the move, and another user holds its row.
    testutil::HeldTransaction other(f.db, "UPDATE directory SET title = 'Сила' WHERE idd = 3");
    f.focus("Масса");
    // Moving "Масса" up gives "Сила" a new position too. Its row is locked, so the order write
    // fails, the list is read again in the stored order, and the focus stays on "Масса".
    w.DoMoveDirectory(-1);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text, "Не удалось сохранить порядок записей в справочнике. Список прочитан заново.");
    EXPECT_EQ(titles(w.View), QStringList({"...", "Опыты (1)", "Сила", "Масса"}));
    EXPECT_EQ(w.FocusedDirectory()->Title, "Масса");
}

TEST(DirectoryWindow, ExportSaysHowManyCharactersWereReplaced)
{
    Window f;
    TfDirectory &w = f.w();
    MessageBoxRecorder boxes;
    // U+000B, U+0001 and U+0002 are control characters that XML 1.0 does not allow. Each is
    // replaced by U+FFFD, so the message counts 3.
    f.db.exec("UPDATE directory SET title = :t, description = :d WHERE idd = 7",
              {{"T", QStringLiteral("Зв\u000Bук")}, {"D", QStringLiteral("a\u0001b\u0002")}});
    ShowDirectoryForm(nullptr, false, true, nullptr);
    f.focus(QStringLiteral("Зв\u000Bук"));
    w.actExportClipboardExecute();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.endsWith("\r\nСимволов, которые нельзя записать в XML, заменено на \"\uFFFD\": 3."))
        << boxes.Requests[0].Text.toStdString();
    const QString xml = QGuiApplication::clipboard()->text();
    // The replacement character appears in the clipboard text as the character reference &#65533;.
    EXPECT_TRUE(xml.contains("<title>Зв&#65533;ук</title>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<description>a&#65533;b&#65533;</description>")) << xml.toStdString();
}
