// Generation of a page from the document window: the plan element chooser, the
// template chooser and the flow that puts the generated document into the page.
#include "mainfixture.h"
#include "RichText/NativeStream.h"
#include "RichText/PageEditor.h"
#include "RichText/RichElements.h"
#include "RichText/RichIO.h"
#include "VirtualTree/VirtualTree.h"
#include "generator_testutil.h"
#include "testutil.h"
#include "RichText/RtfWriter.h"
#include "uDocGeneration.h"
#include "uDocLibrary.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uZvVTVUtils.h"
#include "ufSelectPlanElement.h"
#include "ufSelectTemplate.h"
#include "ufUMK.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>

#include <gtest/gtest.h>

using testutil::AppFolder;
using testutil::MessageBoxRecorder;

// gtest calls this overload to print QString values in failure messages, so a mismatched title or
// message shows up as quoted UTF-8 text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Programme "Алгебра": "Выражения" (2 h, 1 h), "Функции" (1 h).
struct Plan {
    // This element is only a parent for the programme. Each child's Level is one more than its
    // parent's Level, so the depths of the other rows are measured from this root.
    TPlanElement root;
    TPlanElement *prog, *s1, *t1, *t2, *s2, *t3;
    Plan()
    {
        // The order of these calls sets each element's Index, because add numbers a child by how
        // many siblings come before it. So s1 and s2 get 1 and 2, t1 and t2 get 1 and 2, and t3
        // gets 1.
        prog = add(&root, pekProgramme, "Алгебра");
        s1 = add(prog, pekSection, "Выражения");
        t1 = add(s1, pekTopic, "Числовые выражения", 2);
        t2 = add(s1, pekTopic, "Тождества", 1);
        s2 = add(prog, pekSection, "Функции");
        t3 = add(s2, pekTopic, "Линейная функция", 1);
    }
    // Index is the 1-based position among siblings, taken before the Add. For example, adding t2
    // while s1 already holds t1 gives Count() 1, so Index 2. Hours defaults to 0, as it does for
    // the programme and the sections.
    static TPlanElement *add(TPlanElement *parent, uint8_t kind, const char *title, int hours = 0)
    {
        auto *e = new TPlanElement;
        e->Kind = kind;
        e->Title = QString::fromUtf8(title);
        e->Hours = hours;
        e->Parent = parent;
        e->Level = parent->Level + 1;
        e->Index = parent->Children.Count() + 1;
        parent->Children.Add(e);
        return e;
    }
};

// A program folder whose tab sections ask for the given tree depth.
struct DepthFolder {
    // The folder is constructed with false, and initialize() is called only after workprogram.ini
    // has been written into it.
    AppFolder folder{false};
    explicit DepthFolder(int depth)
    {
        QString ini;
        // Writes five identical sections, [Tab1] to [Tab5], with CRLF line ends. For depth 2 each
        // reads "[TabN]\r\nGeneratorKind=1\r\nGeneratorShowTreeLevel=2\r\n\r\n", so whichever
        // TabNumber a test uses sees the same depth.
        for (int i = 1; i <= 5; ++i)
            ini += QStringLiteral("[Tab%1]\r\nGeneratorKind=1\r\nGeneratorShowTreeLevel=%2\r\n\r\n").arg(i).arg(depth);
        testutil::writeAnsi(folder.path() + "workprogram.ini", ini);
        folder.initialize();
    }
};

QString data(const char *name) { return testutil::dataPath(QString::fromUtf8(name)); }
// WP_SOURCE_DIR is pasted into the literal when the code is compiled. The path ends with a slash
// so that relative template names can be appended directly.
QString shippedTemplates() { return QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/"); }

// Walks every node with GetFirst/GetNext and prefixes each title with one dash per tree level. The
// expected lists show sections with no dash and topics with one.
QStringList treeTitles(TfSelectPlanElement &d)
{
    QStringList l;
    for (VirtualNode *n = d.vst->GetFirst(); n; n = d.vst->GetNext(n))
        l << QString(d.vst->GetNodeLevel(n), QLatin1Char('-')) + d.NodeElement(n)->Title;
    return l;
}

QString pageText(PageEditor *e) { return RichIO::plainText(e->doc()); }

// Processing events first lets the tree lay out its rows. ScrollIntoView keeps the target
// rectangle inside the viewport, and the click goes to the centre of column 0 in viewport
// coordinates.
void doubleClickRow(VirtualTree *tree, VirtualNode *node)
{
    QApplication::processEvents(); // laid out
    tree->ScrollIntoView(node);
    const QPoint at = tree->GetDisplayRect(node, 0, false).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// ---------------------------------------------------------------- plan element chooser

TEST(SelectPlanElement, TreeDepthAndWhichLevelIsAccepted)
{
    // One chooser run: the depth written into every tab section, the rows the tree must show, the
    // row clicked before OK, and whether OK closes the dialog or refuses it.
    struct Case {
        int depth;
        QStringList tree;
        const char *focus; // title of the row chosen
        bool accepted;
        QString message;   // shown when refused
    };
    const QString more = QStringLiteral("Для продолжения выберите его подраздел.");
    // Depth 1 shows only sections, and depth 2 adds the topics. Depth 3 shows the same rows as
    // depth 2, because topics have no children.
    const Case cases[] = {
        {1, {"Выражения", "Функции"}, "Функции", true, {}},
        {2, {"Выражения", "-Числовые выражения", "-Тождества", "Функции", "-Линейная функция"}, "Тождества", true, {}},
        {2, {"Выражения", "-Числовые выражения", "-Тождества", "Функции", "-Линейная функция"}, "Выражения", false,
         "Выбран раздел \"Выражения\".\r\n" + more},
        // Topics have no children: nothing at level 3 can be chosen.
        {3, {"Выражения", "-Числовые выражения", "-Тождества", "Функции", "-Линейная функция"}, "Тождества", false,
         "Выбран раздел \"Тождества\".\r\n" + more},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        // Each case builds its own folder, plan, recorder and dialog, so the settings and answers
        // of one case cannot leak into the next.
        DepthFolder f(c.depth);
        Plan p;
        MessageBoxRecorder boxes;
        TfSelectPlanElement d;
        d.Programme = p.prog;
        d.TabNumber = 4;
        d.show();
        EXPECT_EQ(d.windowTitle(), "Выберите элемент");
        EXPECT_EQ(treeTitles(d), c.tree);
        // The first row that can be chosen; at depth 3 none can: the first row.
        EXPECT_EQ(d.NodeElement(d.vst->FocusedNode()), c.depth == 2 ? p.t1 : p.s1);
        // The tree stays expanded.
        EXPECT_FALSE(d.vst->SetExpanded(d.vst->GetFirst(), false) && c.depth > 1);
        // Titles in the plan are unique, so at most one row is selected. target keeps that row's
        // element for the expectations below.
        TPlanElement *target = nullptr;
        for (VirtualNode *n = d.vst->GetFirst(); n; n = d.vst->GetNext(n))
            if (d.NodeElement(n)->Title == QString::fromUtf8(c.focus))
                VTVSelect(d.vst, n, false, true), target = d.NodeElement(n);
        d.btnOk->click();
        if (c.accepted) {
            EXPECT_TRUE(boxes.Requests.empty());
            EXPECT_EQ(d.ModalResult(), mrOk);
            EXPECT_EQ(d.ChosenProgramme, p.prog);
            // Choosing a topic also gives its parent section. Choosing a section gives no topic.
            EXPECT_EQ(d.ChosenSection, target->Kind == pekSection ? target : target->Parent);
            EXPECT_EQ(d.ChosenTopic, target->Kind == pekTopic ? target : nullptr);
        } else {
            // A refused choice shows exactly one message, leaves the dialog open with no modal
            // result, and sets no programme.
            ASSERT_EQ(boxes.Requests.size(), 1u);
            EXPECT_EQ(boxes.Requests[0].Text, c.message);
            EXPECT_EQ(d.ModalResult(), mrNone);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.ChosenProgramme, nullptr);
        }
    }
}

// Dotted lines join each row to its parent and siblings; the row under the mouse
// is drawn hot and cools when the mouse leaves.
TEST(SelectPlanElement, TreeLinesAndHotTracking)
{
    DepthFolder f(2);
    Plan p;
    TfSelectPlanElement d;
    d.Programme = p.prog;
    d.TabNumber = 4;
    d.show();
    QApplication::processEvents();
    VirtualTree *t = d.vst;
    QWidget *view = t->viewport();
    // This reference image is grabbed before any mouse event, so both the line checks and the
    // hot-tracking checks compare against the unhighlighted tree.
    const QImage plain = view->grab().toImage();
    auto row = [&](TPlanElement *e) { return t->GetDisplayRect(VTVFindData(t, e), 0, false); };
    // A line in the indentation of the level at x: pixels that differ from the
    // row's own background three pixels to their left.
    auto marked = [&](const QRect &cell, int level, int y0, int y1) {
        // x is the middle of the button column at the given level: left + level*Indent +
        // (ButtonWidth-1)/2. For example, with Indent 18 and ButtonWidth 9, level 1 sits at
        // left+22.
        const int x = cell.left() + level * t->Indent + (t->ButtonWidth - 1) / 2;
        for (int y = y0; y <= y1; ++y)
            if (plain.pixel(x, y) != plain.pixel(x - 3, y))
                return true;
        return false;
    };
    // Level 0 carries the line from s1 down past its topics to s2. The line ends at s2, so t3
    // shows nothing there. Level 1 joins the topics of a section, and the last topic of each
    // section only has the part above its middle.
    const struct {
        TPlanElement *e;
        int level;
        bool up, down; // a line in the upper and in the lower part of the row
    } cases[] = {
        {p.s1, 0, false, true}, {p.t1, 0, true, true},  {p.t1, 1, true, true},   {p.t2, 1, true, false},
        {p.s2, 0, true, false}, {p.t3, 0, false, false}, {p.t3, 1, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.e->Title.toStdString() + " " + std::to_string(c.level));
        const QRect cell = row(c.e);
        ASSERT_TRUE(cell.isValid());
        // The upper and lower parts are the first six and last six pixel rows of the cell.
        EXPECT_EQ(marked(cell, c.level, cell.top(), cell.top() + 5), c.up);
        EXPECT_EQ(marked(cell, c.level, cell.bottom() - 5, cell.bottom()), c.down);
    }
    // Across from the line to the text.
    const QRect topic = row(p.t2);
    // mid is the vertical middle of t2's row, and from is the x of the level-1 line that t2 hangs
    // on.
    const int mid = topic.top() + topic.height() / 2, from = topic.left() + t->Indent + (t->ButtonWidth - 1) / 2;
    int across = 0;
    // Counts pixels right of the line, up to the end of the level-1 button column, that differ
    // from the pixel four rows higher. A horizontal branch at mid gives at least three.
    for (int x = from + 1; x < topic.left() + t->Indent + t->ButtonWidth; ++x)
        across += plain.pixel(x, mid) != plain.pixel(x, mid - 4);
    EXPECT_GE(across, 3);

    auto sameRows = [&](const QImage &a, const QImage &b, const QRect &r) { return a.copy(r) == b.copy(r); };
    const QPoint over = row(p.t2).center();
    // A synthetic move with no buttons held, sent straight to the viewport, is enough for the tree
    // to pick its hot node.
    QMouseEvent move(QEvent::MouseMove, over, view->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(t->HotNode(), VTVFindData(t, p.t2));
    const QImage hot = view->grab().toImage();
    // Only t2's rectangle changes; rows above and below it stay pixel-identical to the reference.
    EXPECT_FALSE(sameRows(plain, hot, row(p.t2)));
    EXPECT_TRUE(sameRows(plain, hot, row(p.t1)));
    EXPECT_TRUE(sameRows(plain, hot, row(p.s2)));
    // After Leave the hot node is cleared, and the whole viewport must match the reference again
    // exactly.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(t->HotNode(), nullptr);
    EXPECT_EQ(view->grab().toImage(), plain);
}

TEST(SelectPlanElement, EmptyProgrammeAsksForAnElement)
{
    DepthFolder f(1);
    TPlanElement empty;
    // Only Kind is set and no children are added, so the tree shows no rows.
    empty.Kind = pekProgramme;
    MessageBoxRecorder boxes;
    TfSelectPlanElement d;
    d.Programme = &empty;
    d.TabNumber = 1;
    d.show();
    EXPECT_EQ(d.vst->GetFirst(), nullptr);
    d.btnOk->click();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    // With no row at all, OK shows the window's title text as the message instead of the section
    // refusal.
    EXPECT_EQ(boxes.Requests[0].Text, "Выберите элемент");
    EXPECT_EQ(d.ModalResult(), mrNone);
}

TEST(SelectPlanElement, DoubleClickAcceptsAndTheCheckBoxGivesKeepOriginal)
{
    DepthFolder f(2);
    Plan p;
    struct Case {
        bool given, shown, clickBox, expected;
    };
    // given is the KeepOriginal passed in, shown is the check box's visibility, and clickBox
    // toggles it before accepting. expected is the KeepOriginal the dialog hands back.
    const Case cases[] = {
        {true, false, false, true},  // hidden: comes back as given
        {false, false, false, false},
        {false, true, true, true},   // shown and ticked
        {true, true, true, false},   // shown and cleared
    };
    for (const Case &c : cases) {
        MessageBoxRecorder boxes;
        TfSelectPlanElement d;
        d.Programme = p.prog;
        d.TabNumber = 2;
        d.KeepOriginal = c.given;
        d.chkKeepOriginal->setVisible(c.shown);
        d.show();
        // The box starts with the given value whether it is shown or not.
        EXPECT_EQ(d.chkKeepOriginal->isChecked(), c.given);
        if (c.clickBox)
            d.chkKeepOriginal->click();
        // A double-click on a topic accepts without OK, sets the chosen section from the topic's
        // parent, and shows no message.
        doubleClickRow(d.vst, VTVFindData(d.vst, p.t3));
        EXPECT_TRUE(boxes.Requests.empty());
        EXPECT_EQ(d.ModalResult(), mrOk);
        EXPECT_EQ(d.ChosenTopic, p.t3);
        EXPECT_EQ(d.ChosenSection, p.s2);
        EXPECT_EQ(d.KeepOriginal, c.expected);
    }
}

TEST(SelectPlanElement, KeyboardOnlyWalksTheTreeAndEnterAccepts)
{
    DepthFolder f(2);
    Plan p;
    MessageBoxRecorder boxes;
    TfSelectPlanElement d;
    d.Programme = p.prog;
    d.TabNumber = 4;
    d.show();
    // Activating the window and processing events gives it real keyboard focus, which the
    // focusWidget checks and Tab navigation depend on.
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();
    // The tree has the keyboard, on the first topic.
    EXPECT_EQ(QApplication::focusWidget(), d.vst);
    EXPECT_EQ(d.NodeElement(d.vst->FocusedNode()), p.t1);
    // Tab order: tree, check box, OK, Cancel.
    for (QWidget *next : {static_cast<QWidget *>(d.chkKeepOriginal), static_cast<QWidget *>(d.btnOk),
                          static_cast<QWidget *>(d.btnCancel), static_cast<QWidget *>(d.vst)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Arrows walk the tree; Enter on a section names it, Enter on a topic accepts.
    QTest::keyClick(d.vst, Qt::Key_Down);
    EXPECT_EQ(d.NodeElement(d.vst->FocusedNode()), p.t2);
    QTest::keyClick(d.vst, Qt::Key_Down);
    EXPECT_EQ(d.NodeElement(d.vst->FocusedNode()), p.s2);
    EXPECT_EQ(QApplication::focusWidget(), d.vst);
    QTest::keyClick(d.vst, Qt::Key_Return);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Выбран раздел \"Функции\"."));
    EXPECT_EQ(d.ModalResult(), mrNone);
    QTest::keyClick(d.vst, Qt::Key_Down);
    EXPECT_EQ(d.NodeElement(d.vst->FocusedNode()), p.t3);
    QTest::keyClick(d.vst, Qt::Key_Return);
    // The count stays at one: accepting a topic adds no message to the earlier refusal.
    EXPECT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.ChosenTopic, p.t3);
    EXPECT_EQ(d.ChosenSection, p.s2);
}

// ---------------------------------------------------------------- template chooser

TEST(SelectTemplate, ListsTheFolderThenItsSubfoldersWithoutFollowingLinks)
{
    // outside holds a file that can only be reached through a symbolic link from the templates
    // folder.
    QTemporaryDir dir, outside;
    const QString root = dir.path() + "/Шаблоны/";
    QDir().mkpath(root + "Б/Глубже");
    QDir().mkpath(root + "А");
    // The mixed-case extension checks that ".RTF" is matched as well. The .txt file must not
    // appear.
    for (const char *name : {"б.rtf", "а.RTF", "заметки.txt", "Б/в.rtf", "Б/Глубже/г.rtf", "А/д.rtf"})
        testutil::writeFile(root + QString::fromUtf8(name), "{\\rtf1 x}");
    testutil::writeFile(outside.path() + "/чужой.rtf", "{\\rtf1 x}");
    ASSERT_TRUE(QFile::link(outside.path(), root + "ссылка"));
    // This link points back at the root, so following links would recurse without end.
    ASSERT_TRUE(QFile::link(root, root + "Б/назад")); // a loop
    QStringList relative;
    for (const QString &p : FindTemplateFiles(root))
        relative << p.mid(root.size());
    // The root's own files come first, in sorted order. Then come the subfolders in sorted order,
    // each folder's files before its deeper folders. Nothing behind either link is listed.
    EXPECT_EQ(relative, (QStringList{"а.RTF", "б.rtf", "А/д.rtf", "Б/в.rtf", "Б/Глубже/г.rtf"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(FindTemplateFiles(root + "нет/").isEmpty());
}

TEST(SelectTemplate, CaptionIsRelativeOnlyInsideTheProgramFolder)
{
    AppFolder f;
    const QString app = AppPath;
    EXPECT_EQ(TemplateCaption(app + "Templates/Tituls/Титул.rtf"), "Файл: Templates/Tituls/Титул.rtf");
    // A path as long as the program folder but elsewhere keeps every character.
    QString other = app;
    // Changes the second character to x, or to y if it already is x. The path then always has the
    // program folder's length but never its prefix.
    other[1] = other[1] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    EXPECT_EQ(TemplateCaption(other + "a.rtf"), "Файл: " + other + "a.rtf");
    EXPECT_EQ(TemplateCaption("/elsewhere/b.rtf"), "Файл: /elsewhere/b.rtf");
    // A name of 2000 characters inside the program folder is cut, so the caption has 1005
    // characters: the six of "Файл: " plus 999.
    EXPECT_EQ(TemplateCaption(app + QString(2000, QChar(0x44F))).size(), 6 + 999);
}

TEST(SelectTemplate, OpensOnTheDefaultTemplateAndReturnsTheChosenRow)
{
    AppFolder f;
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "Tituls");
    QFile::copy(shippedTemplates() + "Календарно-тематический план.rtf", root + "Календарный.rtf");
    QFile::copy(shippedTemplates() + "Пояснительная записка.rtf", root + "Записка.rtf");
    QFile::copy(shippedTemplates() + "Tituls/Титульный лист.rtf", root + "Tituls/Титул.rtf");
    // The broken file is named so that it sorts between Записка and Календарный. It still appears
    // in the list, which makes the count four.
    testutil::writeFile(root + "Испорченный.rtf", "not rtf at all"); // listed all the same

    MessageBoxRecorder boxes;
    TfSelectTemplate d;
    d.SetParams(root + "Календарный.rtf", true);
    d.show();
    // Sorted root files come first (Записка, Испорченный, Календарный), and the Tituls subfolder's
    // file comes last, at index 3.
    ASSERT_EQ(d.Templates.size(), 4u);
    EXPECT_EQ(d.Templates[0]->FileName, root + "Записка.rtf");
    EXPECT_EQ(d.Templates[3]->FileName, root + "Tituls/Титул.rtf");
    // Focus starts on the template passed to SetParams, and the true passed with it ticks the
    // keep-original box.
    EXPECT_EQ(d.NodeInfo(d.vdt->FocusedNode())->FileName, root + "Календарный.rtf");
    EXPECT_TRUE(d.chkKeepOriginal->isChecked());
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_TRUE(boxes.Requests.empty());
    // Each row holds the template converted once, drawn as a preview.
    RichDocument doc;
    // Stream holds the template already converted to the native format, so it can be read back
    // without touching the RTF file again.
    ASSERT_TRUE(NativeStream::read(d.Templates[0]->Stream, doc));
    // The chooser converts the template, it does not fill it: placeholders stay as written.
    const QString text = RichIO::plainText(doc);
    EXPECT_TRUE(text.startsWith("ПОЯСНИТЕЛЬНАЯ ЗАПИСКА")) << text.toStdString();
    EXPECT_TRUE(text.contains("Раздел, тема\tСодержание")) << text.toStdString();
    EXPECT_TRUE(text.contains("{У2-N2}\t{У2}\t{У2-Описание}")) << text.toStdString();
    // The preview, drawn when its row is painted, is a page: mostly white paper with dark text on it.
    QImage shot(d.vdt->viewport()->size(), QImage::Format_ARGB32);
    d.vdt->viewport()->render(&shot);
    const QImage preview = d.Templates[0]->Preview.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(preview.isNull());
    // Gray below 96 counts as dark and above 240 as white. The preview needs more than 50 dark
    // pixels and more than half white ones.
    qsizetype darkPixels = 0, whitePixels = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const int g = qGray(preview.pixel(x, y));
            darkPixels += g < 96;
            whitePixels += g > 240;
        }
    const qsizetype all = qsizetype(preview.width()) * preview.height();
    EXPECT_GT(darkPixels, 50) << "text is drawn";
    EXPECT_GT(whitePixels, all / 2) << "on white paper";

    // The click clears the box that SetParams ticked, so accepting by double-click returns
    // KeepOriginal false.
    d.chkKeepOriginal->click();
    doubleClickRow(d.vdt, VTVFindData(d.vdt, d.Templates[3].get()));
    EXPECT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(d.FileName, root + "Tituls/Титул.rtf");
    EXPECT_FALSE(d.KeepOriginal);
}

TEST(SelectTemplate, MissingPathEmptyFolderAndCancel)
{
    AppFolder f;
    QTemporaryDir dir;
    {
        MessageBoxRecorder boxes;
        TfSelectTemplate d;
        // A template file that does not exist gives one error box and an empty list, while OK
        // stays enabled.
        d.SetParams(dir.path() + "/нет.rtf", false);
        d.show();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Не найден шаблон");
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
        EXPECT_TRUE(d.Templates.empty());
        EXPECT_TRUE(d.btnOk->isEnabled());
    }
    {
        MessageBoxRecorder boxes;
        TfSelectTemplate d;
        // An existing folder with nothing to list shows no message but disables OK, so the dialog
        // cannot be accepted.
        d.SetParams(dir.path(), false); // a folder without templates
        d.show();
        EXPECT_TRUE(boxes.Requests.empty());
        EXPECT_FALSE(d.btnOk->isEnabled());
    }
    QFile::copy(shippedTemplates() + "Пояснительная записка.rtf", dir.path() + "/a.rtf");
    bool keep = true;
    QString file = "старое";
    // The callback clicks Cancel as soon as a TfSelectTemplate is shown. The returned object is
    // held until the end of the test, across the modal call below.
    const auto poll = whenShown<TfSelectTemplate>([](TfSelectTemplate *d) { d->btnCancel->click(); });
    // Cancelling leaves keep as it was and empties file, even though file held a value before.
    SelectTemplate(dir.path(), keep, file);
    EXPECT_TRUE(keep);
    EXPECT_TRUE(file.isEmpty());
}

TEST(SelectTemplate, FewTemplatesFillTheHeightAndTheWheelScrollsAQuarterRow)
{
    AppFolder f;
    QTemporaryDir dir;
    const int count[] = {2, 20};
    for (int n : count) {
        QTemporaryDir folder;
        // Names are zero-padded (00 to 19), so sorting by name keeps numeric order.
        for (int i = 0; i < n; ++i)
            testutil::writeFile(folder.path() + QStringLiteral("/%1.rtf").arg(i, 2, 10, QLatin1Char('0')),
                                "{\\rtf1 Шаблон}");
        TfSelectTemplate d;
        d.SetParams(folder.path(), false);
        d.show();
        // The dialog's timer handler is called directly instead of waiting for the timer, and the
        // queued events are processed before the dialog's size is checked.
        d.tmrTimer();
        QApplication::processEvents();
        EXPECT_TRUE(d.isMaximized());
        const int height = d.vdt->viewport()->height();
        VirtualNode *first = d.vdt->GetFirst();
        // Rows are 180 pixels high unless fewer rows would leave space. Then the viewport height
        // is shared with integer division: two rows in a 700-pixel viewport get 350 each.
        if (n * 180 < height)
            EXPECT_EQ(d.vdt->NodeHeight(first), height / n);
        else
            EXPECT_EQ(d.vdt->NodeHeight(first), 180);
        if (n == 20) {
            QScrollBar *bar = d.vdt->verticalScrollBar();
            bar->setValue(0);
            // One wheel notch of -120 scrolls down 45 pixels, a quarter of the 180-pixel row. +120
            // scrolls back to the top.
            d.vdtMouseWheel(-120);
            EXPECT_EQ(bar->value(), 45);
            d.vdtMouseWheel(120);
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

// ---------------------------------------------------------------- the flow

namespace {

// A page with one paragraph of old text, and a generator over the plan.
struct FlowFixture {
    Plan plan;
    PageEditor page;
    // Members are initialised in declaration order, so plan must stay declared before generator,
    // which reads plan.prog.
    TRvUMKGenerator generator{nullptr, plan.prog};
    QStringList calls;
    // Each question takes the front answer. When the queue is empty the answer is mrYes.
    std::deque<int> answers;        // to the question
    bool elementOk = true;
    QString chosenTemplate = "=";   // "=" takes the path given
    FlowFixture()
    {
        // The page starts with one paragraph of text and marked unmodified, so any change the
        // generation makes shows in isModified.
        page.loadBytes("Старый текст");
        page.setModified(false);
    }
    // Replaces the question and both choosers with lambdas that log to calls. The lambdas capture
    // this, so the fixture must outlive the returned TDocGeneration.
    TDocGeneration flow(int kind, const QString &defaultTemplate, bool onlyDefault, int level)
    {
        TDocGeneration g;
        g.Options.GeneratorKind = kind;
        g.Options.DefaultTemplate = defaultTemplate;
        g.Options.UseDefaultTemplateOnly = onlyDefault;
        g.Options.ShowTreeLevel = level;
        g.TemplatesFolder = shippedTemplates();
        g.Generator = &generator;
        g.Page = &page;
        g.Programme = plan.prog;
        g.AskReplaceDocument = [this] {
            calls << "ask";
            const int a = answers.empty() ? mrYes : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        };
        // Logs the keep flag it received as 0 or 1. It always picks s2 and t3 with no programme,
        // sets keep, and reports success only if elementOk.
        g.SelectPlanElement = [this](bool &keep, TPlanLevels &chosen) {
            calls << QStringLiteral("element %1").arg(keep);
            chosen = {nullptr, plan.s2, plan.t3};
            keep = true;
            return elementOk;
        };
        // Logs the path relative to the shipped folder together with the keep flag received, and
        // clears keep. An empty chosenTemplate acts as a cancelled chooser.
        g.SelectTemplate = [this](const QString &path, bool &keep) {
            calls << QStringLiteral("template %1 %2").arg(path.mid(shippedTemplates().size())).arg(keep);
            keep = false;
            return chosenTemplate == "=" ? path : chosenTemplate;
        };
        return g;
    }
};

} // namespace

TEST(GenerationFlow, QuestionsAndChoosersFollowThePageOptions)
{
    struct Case {
        int kind;
        QString defaultTemplate;
        bool onlyDefault;
        int level;
        QStringList calls;
        bool appended;     // kept by a chooser's check box
        QString firstLine; // of the generated page
    };
    const QString cal = "Календарно-тематический план.rtf", title = "Tituls/Титульный лист.rtf";
    // In the gkCalendarPlan case with level 1, the element chooser sets keep and the page is
    // neither asked about nor replaced, so the old text stays first. With gkTitlePage the template
    // chooser gets that 1 and clears it again.
    const Case cases[] = {
        // Study plan: the question, no chooser.
        {gkStudyPlan, {}, true, 0, {"ask"}, false, "Учебно-тематический план"},
        // Only the default template: the question, then the template as it stands.
        {gkCalendarPlan, cal, true, 0, {"ask"}, false, ""},
        // A tree level and a default template: the choosers ask through their check boxes.
        {gkTitlePage, title, false, 2, {"element 0", "template " + title + " 1"}, false, ""},
        {gkCalendarPlan, cal, true, 1, {"element 0"}, true, ""},
        // Other templates allowed, no tree level: the template chooser asks.
        {gkPlaceholderTable, "Пояснительная записка.rtf", false, 0,
         {"template Пояснительная записка.rtf 0"}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls.join(", ").toStdString());
        MessageBoxRecorder boxes;
        FlowFixture f;
        TDocGeneration g = f.flow(c.kind, c.defaultTemplate, c.onlyDefault, c.level);
        EXPECT_TRUE(g.Execute());
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_TRUE(boxes.Requests.empty());
        EXPECT_TRUE(f.page.isModified());
        // The old text is still at the start only when a chooser left keep set.
        EXPECT_EQ(pageText(&f.page).startsWith("Старый текст"), c.appended);
        if (!c.firstLine.isEmpty()) {
            EXPECT_TRUE(pageText(&f.page).startsWith(c.firstLine));
        }
        if (c.level > 0) {
            // Level1 is the programme given to the flow, even though the element chooser returned
            // none.
            EXPECT_EQ(g.Levels.Level1, f.plan.prog); // the window's programme
            EXPECT_EQ(g.Levels.Level2, f.plan.s2);
            EXPECT_EQ(g.Levels.Level3, f.plan.t3);
        }
    }
    // The title page names the programme, also when no element was chosen.
    for (const int level : {2, 0}) {
        FlowFixture f;
        TDocGeneration g = f.flow(gkTitlePage, "Tituls/Титульный лист.rtf", true, level);
        ASSERT_TRUE(g.Execute());
        EXPECT_TRUE(pageText(&f.page).contains("«Алгебра»")) << level;
        EXPECT_FALSE(pageText(&f.page).contains("{У1")) << level;
        EXPECT_EQ(g.Levels.Level1, level ? f.plan.prog : nullptr);
    }
}

TEST(GenerationFlow, ReplaceOrAppendAreEachOneUndoableEdit)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append);
        MessageBoxRecorder boxes;
        FlowFixture f;
        // mrNo answers the question with append, and mrYes with replace.
        f.answers = {append ? mrNo : mrYes};
        const QByteArray before = f.page.saveNative();
        const QString beforeText = pageText(&f.page);
        TDocGeneration g = f.flow(gkCalendarPlan, "Календарно-тематический план.rtf", true, 0);
        ASSERT_TRUE(g.Execute());
        EXPECT_TRUE(f.page.isModified());
        RichData root = f.page.doc().root();
        if (append) {
            // An appended page holds the old paragraph, then two empty items with style 0 that
            // separate it from the copy, and then the generated document starting a new paragraph
            // at index 3.
            ASSERT_GE(root.count(), 4);
            EXPECT_EQ(root.text(0), "Старый текст");
            EXPECT_EQ(root.kind(1), RichItemKind::Text);
            EXPECT_EQ(root.text(1), "");
            EXPECT_EQ(root.text(2), "");
            EXPECT_TRUE(root.startsPara(3));
            EXPECT_NE(root.text(3), "");
            EXPECT_EQ(root.textStyle(1), 0);
            EXPECT_EQ(root.paraStyle(2), 0);
            // The copy's heading keeps the look it was generated with (centred).
            RichDocument &gen = *f.generator.Editor;
            const RichParaStyle heading = gen.paraStyles()[gen.root().paraStyle(0)];
            EXPECT_EQ(heading.align, 1);
            EXPECT_TRUE(f.page.doc().paraStyles()[root.paraStyle(3)].sameLook(heading));
        } else {
            EXPECT_FALSE(pageText(&f.page).contains("Старый текст"));
        }
        // The plan's rows are in the page's table.
        RichTable t;
        // If the page has more than one table, the last one is checked.
        for (int i = 0; i < root.count(); ++i)
            if (root.kind(i) == RichItemKind::Table)
                t = root.table(i);
        ASSERT_TRUE(t.isValid());
        EXPECT_EQ(gentest::cellText(t, 1, 1), "Выражения");
        EXPECT_EQ(gentest::cellText(t, 2, 1), "Числовые выражения");
        // One undo gives the page back.
        f.page.undo();
        EXPECT_EQ(pageText(&f.page), beforeText);
        EXPECT_EQ(f.page.saveNative(), before);
        EXPECT_FALSE(f.page.isModified());
        EXPECT_FALSE(f.page.document()->isUndoAvailable());
    }
}

TEST(GenerationFlow, FailuresAndCancelsLeaveThePageAsItWas)
{
    QTemporaryDir dir;
    testutil::writeFile(dir.path() + "/текст.rtf", "plain text, no rtf");
    QFile::copy(data("gen_no_table.rtf"), dir.path() + "/без таблицы.rtf");
    QFile::copy(data("gen_calendar_short.rtf"), dir.path() + "/короткая.rtf");
    const QString folder = dir.path() + "/";
    struct Case {
        int kind;
        QString file;
        int answer;
        bool elementOk;
        QString chosen; // by the template chooser
        QString message;
    };
    // Each failure shows exactly one error with the full path. The question cancelled, either
    // chooser cancelled, and gkNone all fail without any message.
    const Case cases[] = {
        {gkCalendarPlan, "нет.rtf", mrYes, true, "=", "Файл не найден: \r\n" + folder + "нет.rtf"},
        {gkCalendarPlan, "текст.rtf", mrYes, true, "=", "Ошибка загрузки RTF-файла: \r\n" + folder + "текст.rtf"},
        {gkCalendarPlan, "без таблицы.rtf", mrYes, true, "=",
         "Таблица не найдена в файле: \r\n" + folder + "без таблицы.rtf"},
        {gkCalendarPlan, "короткая.rtf", mrYes, true, "=",
         "Таблица шаблона должна содержать не менее 4 строк: \r\n" + folder + "короткая.rtf"},
        {gkTitlePage, "нет.rtf", mrYes, true, "=", "Файла не существует: \r\n" + folder + "нет.rtf"},
        {gkStudyPlan, "", mrCancel, true, "=", ""},     // the question cancelled
        {gkTitlePage, "x.rtf", mrYes, false, "=", ""},  // the element chooser cancelled
        {gkTitlePage, "x.rtf", mrYes, true, "", ""},    // the template chooser cancelled
        {gkNone, "", mrYes, true, "=", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        MessageBoxRecorder boxes;
        FlowFixture f;
        // The typed text and the reset modified flag give a page whose bytes and flag must both
        // survive a failed generation.
        f.page.textCursor().insertText("правка ");
        f.page.setModified(false);
        const QByteArray before = f.page.saveNative();
        f.answers = {c.answer};
        f.elementOk = c.elementOk;
        f.chosenTemplate = c.chosen;
        // x.rtf marks the cases that go through the choosers: other templates are allowed and the
        // tree depth is 2. The file is never found because a chooser cancels first.
        const bool choosers = c.file == "x.rtf";
        TDocGeneration g = f.flow(c.kind, c.file, !choosers, choosers ? 2 : 0);
        // Template names resolve in the temporary folder, which is why the expected messages start
        // with folder.
        g.TemplatesFolder = folder;
        EXPECT_FALSE(g.Execute());
        EXPECT_EQ(f.page.saveNative(), before);
        EXPECT_FALSE(f.page.isModified());
        // Cancelled runs must show no box at all, not merely no error box.
        ASSERT_EQ(boxes.Requests.size(), c.message.isEmpty() ? 0u : 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes.Requests[0].Text, c.message);
            EXPECT_EQ(boxes.Requests[0].Type, mtError);
        }
        // Levels chosen before a cancelled template chooser stay for the library.
        if (c.elementOk && choosers) {
            EXPECT_EQ(g.Levels.Level2, f.plan.s2);
        }
    }
}

TEST(GenerationFlow, TheQuestionsText)
{
    MessageBoxRecorder boxes;
    // The queued answer is returned by the box, and the function passes it on unchanged.
    boxes.Answers.push_back({mrNo});
    EXPECT_EQ(AskReplaceDocumentBox(), mrNo);
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtConfirmation);
    EXPECT_EQ(boxes.Requests[0].Buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(boxes.Requests[0].Text,
              "Документ уже содержит текст!\r\n\r\n- Чтобы полностью заменить исходный документ новым, нажмите "
              "\"Да\".\r\n- Для возможности сравнить новый и текущий документы нажмите \"Нет\", \r\n  при этом новый "
              "будет добавлен в конец текущего документа.\r\n- Для отмены генерации нового документа нажмите "
              "\"Отмена\".");
}

// ---------------------------------------------------------------- in the document window

namespace {

void copyTemplates(const QString &to)
{
    const QString from = shippedTemplates();
    for (const QString &rel : {QStringLiteral("Календарно-тематический план.rtf"),
                               QStringLiteral("Пояснительная записка.rtf"), QStringLiteral("Tituls/Титульный лист.rtf")}) {
        // Creates the Tituls subfolder before the copy, which would fail without its parent.
        QDir().mkpath(QFileInfo(to + rel).absolutePath());
        ASSERT_TRUE(QFile::copy(from + rel, to + rel));
    }
}

// Gathers the text of column col from every row of every top-level table, in document order.
QStringList tableColumn(PageEditor *page, int col)
{
    QStringList l;
    RichData root = page->doc().root();
    for (int i = 0; i < root.count(); ++i)
        if (root.kind(i) == RichItemKind::Table) {
            const RichTable t = root.table(i);
            for (int r = 0; r < t.rows(); ++r)
                l << gentest::cellText(t, r, col);
        }
    return l;
}

} // namespace

namespace {

// The page's scroll range covers its whole document, and Ctrl+End takes the
// caret to the document's end and shows it.
void reachesTheEnd(PageEditor *e, const char *after)
{
    SCOPED_TRACE(after);
    QScrollBar *v = e->verticalScrollBar();
    const auto docSize = [e] { return e->document()->documentLayout()->documentSize().toSize(); };
    // The vertical maximum must equal document height minus viewport height. The horizontal
    // maximum must equal any width beyond the viewport, clamped at 0. Both allow one pixel of
    // rounding.
    const auto rangesFollow = [&] {
        const QSize size = docSize();
        return qAbs(v->maximum() - (size.height() - e->viewport()->height())) <= 1 &&
               qAbs(e->horizontalScrollBar()->maximum() - qMax(0, size.width() - e->viewport()->width())) <= 1;
    };
    // Qt lays out in steps and the scroll bars follow when the events come.
    EXPECT_TRUE(QTest::qWaitFor(rangesFollow, 20000))
        << v->maximum() << " " << e->horizontalScrollBar()->maximum() << " " << docSize().width() << "x"
        << docSize().height() << " in " << e->viewport()->width() << "x" << e->viewport()->height();
    EXPECT_GT(docSize().height(), e->viewport()->height()); // there is something to scroll
    e->setFocus();
    // Ctrl+Home first, so Ctrl+End has to scroll the whole way down.
    QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(e, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(e->textCursor().atEnd());
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_TRUE(e->viewport()->rect().intersects(e->cursorRect()));
    // Page Down from the top gets there too.
    QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier);
    // At most 100 presses, so a page that never reaches its end fails instead of hanging.
    for (int i = 0; i < 100 && !e->textCursor().atEnd(); ++i)
        QTest::keyClick(e, Qt::Key_PageDown);
    EXPECT_TRUE(e->textCursor().atEnd());
    EXPECT_EQ(v->value(), v->maximum());
}

} // namespace

// Generated again with the original kept ("Нет"), then a copy of the page pasted
// at its end, then a library document loaded: the page is laid out to its end
// in the shown window, and the appended copy keeps its centred heading.
TEST(DocumentWindowGeneration, KeptOriginalPastedAndLoadedDocumentsAreReachedToTheEnd)
{
    MainFixture m;
    copyTemplates(AppPath + "Templates/");
    MessageBoxRecorder boxes;
    // The boxes answer in order: mrYes to the first question and mrNo to the second, which keeps
    // the original.
    boxes.Answers.push_back({mrYes});
    boxes.Answers.push_back({mrNo}); // keep the original
    m.focus(m.nt1, TfMain::colTitle);
    QTemporaryDir dir;
    // Runs once the document window is shown by actDocs. The whole scenario happens inside that
    // window, which is closed at the end.
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        u->showNormal();
        u->resize(1300, 700);
        u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkCalendarPlan));
        PageEditor *e = u->rveCalendarPlan;
        u->actGenDoc->trigger();
        // The second generation appends a full copy plus separator paragraphs, so the block count
        // must exceed twice the first count.
        const int once = e->document()->blockCount();
        u->actGenDoc->trigger();
        EXPECT_GT(e->document()->blockCount(), 2 * once);
        reachesTheEnd(e, "generated with the original kept");
        const RichData root = e->doc().root();
        int headings = 0;
        for (int i = 0; i < root.count(); ++i)
            if (root.kind(i) == RichItemKind::Text && root.text(i).startsWith("КАЛЕНДАРНО-ТЕМАТИЧЕСКОЕ")) {
                ++headings;
                EXPECT_EQ(e->doc().paraStyles()[root.paraStyle(i)].align, 1) << i;
            }
        EXPECT_EQ(headings, 2);

        // Copying everything and pasting it at the end doubles the page again before the scroll
        // checks run.
        e->selectAll();
        e->copy();
        e->moveCursor(QTextCursor::End);
        e->paste();
        reachesTheEnd(e, "pasted at the end");

        // Writes the page to RTF, clears the editor and loads the file back through the library.
        // LayoutPage is called before the end is checked.
        const QString file = dir.filePath("Документ.rtf");
        testutil::writeFile(file, RtfWriter::write(e->doc()));
        e->clear();
        ASSERT_TRUE(LoadFromLibrary(e, file));
        u->LayoutPage();
        reachesTheEnd(e, "loaded from the library");
        // Answers the save question on close, so the temporary page is not written.
        boxes.Answers.push_back({mrNo}); // not saved
        u->close();
    });
    m.window.actDocs->trigger();
    // The second request is the question before the appending generation.
    ASSERT_GE(boxes.Requests.size(), 2u);
    EXPECT_TRUE(boxes.Requests[1].Text.startsWith("Документ уже содержит текст!"));
}

TEST(DocumentWindowGeneration, CalendarPlanFromTheDefaultTemplateIsSavedAndReadBack)
{
    MainFixture m; // P1 "Алгебра 7 класс": "Выражения" (2 h, 3 h), "Функции" (4 h)
    copyTemplates(AppPath + "Templates/");
    MessageBoxRecorder boxes;
    boxes.Answers.push_back({mrYes}); // replace the page's text
    m.focus(m.nt1, TfMain::colTitle);
    // Expected texts of column 1 below the header row. Empty strings are rows with no theme.
    const QStringList themes{"", "Выражения", "Числовые выражения", "", "", "Тождества", "", "", "", "Функции",
                             "Линейная функция", "", "", "", ""};
    QStringList generated;
    bool modifiedAfter = false, savedClean = false;
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(dpkCalendarPlan));
        EXPECT_TRUE(u->actGenDoc->isEnabled());
        u->actGenDoc->trigger();
        generated = tableColumn(u->rveCalendarPlan, 1);
        modifiedAfter = u->rveCalendarPlan->isModified();
        // Saving must clear the window's modified state that the generation set.
        u->actSaveRVF->trigger();
        savedClean = !u->IsModified();
        u->close();
    });
    m.window.actDocs->trigger();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_TRUE(boxes.Requests[0].Text.startsWith("Документ уже содержит текст!"));
    ASSERT_GE(generated.size(), themes.size());
    // Skips the header row and compares only as many rows as themes lists, so any rows past those
    // are ignored.
    EXPECT_EQ(generated.mid(0, themes.size()).mid(1), themes.mid(1));
    EXPECT_TRUE(modifiedAfter);
    EXPECT_TRUE(savedClean);

    QStringList reopened;
    // The second opening reads the saved page and asks no question, so the request count stays at
    // one.
    const auto again = whenShown<TfUMK>([&](TfUMK *u) {
        reopened = tableColumn(u->rveCalendarPlan, 1);
        u->close();
    });
    m.window.actDocs->trigger();
    EXPECT_EQ(reopened, generated);
    EXPECT_EQ(boxes.Requests.size(), 1u);
}

namespace {

// Empty paragraphs of the page that the table right after them lies over (Qt
// lays such a paragraph into the table's border), by index: a point in the
// middle of the paragraph's line hits the table, not the paragraph.
QStringList coveredByTables(PageEditor *e)
{
    // Takes every non-table element that is followed by a table and is not structural. It
    // hit-tests 20 pixels in from the left at its middle line and records its index when the hit
    // lands on a position other than the block's start.
    QAbstractTextDocumentLayout *l = e->document()->documentLayout();
    std::vector<RichElements::Element> el;
    RichElements::collect(e->document()->rootFrame()->begin(), el);
    QStringList out;
    for (size_t i = 0; i + 1 < el.size(); ++i) {
        if (el[i].table || !el[i + 1].table || RichElements::isStructural(el, i))
            continue;
        const QRectF r = l->blockBoundingRect(el[i].block);
        if (l->hitTest(QPointF(r.left() + 20, r.center().y()), Qt::FuzzyHit) != el[i].block.position())
            out << QString::number(i);
    }
    return out;
}

} // namespace

// The generated pages keep every paragraph on a line of its own: an empty
// paragraph before a table is not swallowed by the table, whether the page is
// replaced or the new document appended, and after saving and opening again.
TEST(DocumentWindowGeneration, EmptyParagraphsBeforeTablesKeepTheirLines)
{
    MainFixture m;
    copyTemplates(AppPath + "Templates/");
    MessageBoxRecorder boxes;
    m.focus(m.nt1, TfMain::colTitle);
    // Each of the three pages is generated twice, replacing with mrYes and then appending with
    // mrNo.
    const int kinds[] = {dpkExplanatory, dpkStudyPlan, dpkCalendarPlan};
    const auto poll = whenShown<TfUMK>([&](TfUMK *u) {
        u->showNormal();
        u->resize(1300, 700);
        for (const int kind : kinds)
            for (const int answer : {mrYes, mrNo}) {
                SCOPED_TRACE(testing::Message() << "page " << kind << " answer " << answer);
                u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(kind));
                PageEditor *e = u->EditorOfKind(kind);
                // The answer is queued before the trigger because the question is asked during the
                // generation.
                boxes.Answers.push_back({answer});
                u->actGenDoc->trigger();
                QApplication::processEvents();
                EXPECT_EQ(coveredByTables(e), QStringList());
            }
        // The study plan: its heading, the empty line, then the table, one below the other.
        const RichData root = u->rveUchPlan->doc().root();
        int heading = -1;
        for (int i = 0; i < root.count(); ++i)
            if (root.kind(i) == RichItemKind::Text && root.text(i) == "Учебно-тематический план")
                heading = i;
        ASSERT_GE(heading, 0);
        ASSERT_GT(root.count(), heading + 2);
        EXPECT_EQ(root.text(heading + 1), "");
        EXPECT_EQ(root.kind(heading + 2), RichItemKind::Table);
        // Saves the pages so the second opening below checks the same layout after reading them
        // back.
        u->actSaveRVF->trigger();
        u->close();
    });
    m.window.actDocs->trigger();
    const auto again = whenShown<TfUMK>([&](TfUMK *u) {
        u->showNormal();
        u->resize(1300, 700);
        for (const int kind : kinds) {
            SCOPED_TRACE(kind);
            u->tc->setCurrentIndex(TfUMK::TabIndexOfKind(kind));
            // Processing events lets the tab's page lay out before the hit tests run.
            QApplication::processEvents();
            EXPECT_FALSE(u->EditorOfKind(kind)->doc().isEmpty());
            EXPECT_EQ(coveredByTables(u->EditorOfKind(kind)), QStringList());
        }
        u->close();
    });
    m.window.actDocs->trigger();
}
