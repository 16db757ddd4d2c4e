// The four page generations over small templates and the shipped ones.
#include "RichText/RichDump.h"
#include "generator_testutil.h"
#include "testutil.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uUser.h"

#include "RichText/PageEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QTemporaryDir>
#include <QTextTable>
#include <functional>
#include <gtest/gtest.h>

using gentest::cellText;
using gentest::rowTexts;
using testutil::MessageBoxRecorder;

namespace {

// Builds one plan element and appends it to parent's Children. Level is one below the parent.
// Index is the 1-based position among the siblings: the first child gets Count() 0 + 1 = 1. Hours
// and CheckHours go straight into the element's own fields.
TPlanElement *addChild(TPlanElement *parent, const QString &title, int hours = 0, int check = 0)
{
    auto *e = new TPlanElement;
    e->Title = title;
    // Kind follows the parent's kind plus one but stops at 3. A parent of kind 2 gives kind 3, and
    // so does a parent of kind 3.
    e->Kind = uint8_t(qMin(parent->Kind + 1, 3));
    e->Level = parent->Level + 1;
    e->Parent = parent;
    e->Index = parent->Children.Count() + 1;
    e->Hours = hours;
    e->CheckHours = check;
    parent->Children.Add(e);
    return e;
}

// Programme "Математика": section A (A1 2 h, A2 1 h), section B (B1 0 h).
struct Plan {
    // A default element that only anchors the tree; the generators are handed prog, never root.
    TPlanElement root;
    TPlanElement *prog, *A, *A1, *A2, *B, *B1;
    Plan()
    {
        prog = addChild(&root, QStringLiteral("Математика"));
        // The CRLF in the description reaches the title page as a single line break ("Алгебра\nи
        // геометрия").
        prog->Description = QStringLiteral("Алгебра\r\nи геометрия");
        A = addChild(prog, QStringLiteral("A"));
        A->Description = QStringLiteral("Описание A");
        A1 = addChild(A, QStringLiteral("A1"), 2);
        A1->Description = QStringLiteral("Описание A1");
        A2 = addChild(A, QStringLiteral("A2"), 1);
        B = addChild(prog, QStringLiteral("B"));
        // A topic with zero hours, so the calendar plan gets no lesson rows for it.
        B1 = addChild(B, QStringLiteral("B1"), 0);
    }
};

// A user card with the book title and all three name parts. Department stays empty unless a test
// sets it, as the shipped-template test does.
TUser card()
{
    TUser u;
    u.BookTitle = QStringLiteral("Алгебра 7");
    u.LastName = QStringLiteral("Иванова");
    u.FirstName = QStringLiteral("Анна");
    u.SecondName = QStringLiteral("Петровна");
    u.Experience = 12;
    return u;
}

QString data(const char *name)
{
    // Path of a fixture under the test data folder; shipped() below resolves names against the
    // source tree's template folder instead.
    return testutil::dataPath(QString::fromUtf8(name));
}

QString shipped(const char *name)
{
    return QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/") + QString::fromUtf8(name);
}

RichTable lastTable(RichDocument &d)
{
    RichData r = d.root();
    return r.count() && r.kind(r.count() - 1) == RichItemKind::Table ? r.table(r.count() - 1) : RichTable();
}

QString text(RichDocument &d)
{
    // The plain text of the Qt document behind the editor, with paragraphs separated by "\n". The
    // tests match whole lines against it.
    return d.qt()->toPlainText();
}

} // namespace

TEST(TitlePage, ReplacesSplitAndLowerCasePlaceholdersAndLeavesMissingLevels)
{
    // Records every message box request made while it lives. An empty Requests list means the
    // generation reported nothing.
    MessageBoxRecorder rec;
    Plan p;
    TUser u = card();
    TRvUMKGenerator g(&u, p.prog);
    // Section and topic are null, so every level 2 and 3 placeholder has no element to fill it and
    // stays as typed.
    ASSERT_TRUE(g.GenerateTitlePage(p.prog, nullptr, nullptr, data("gen_title_runs.rtf")));
    EXPECT_TRUE(rec.Requests.empty());
    RichData r = g.Editor->root();
    const QString all = text(*g.Editor);
    EXPECT_TRUE(all.startsWith(QStringLiteral("Программа: Математика / Алгебра\nи геометрия\n"))) << qPrintable(all);
    // "{У" and a bold "2}" are two looks: left as typed, as is every level 2 and 3 one.
    EXPECT_TRUE(all.contains(QStringLiteral("Учитель: Иванова Анна; {У2}\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("Раздел {У2}, тема {У3}, часы {У2-Часы}/{У2-Контрольные часы}, N2 {У3-N2}, N1 {У3-N1}")));
    // The text between the two tables ends with the current four-digit year, so that value is
    // taken from the date at generation time.
    EXPECT_TRUE(all.contains(QStringLiteral("Между таблицами ") + QDate::currentDate().toString(QStringLiteral("yyyy"))));
    // Both tables, the nested one included, are searched.
    int tables = 0;
    for (int i = 0; i < r.count(); ++i)
        if (r.kind(i) == RichItemKind::Table) {
            const RichTable t = r.table(i);
            // The post-increment makes the first table take the nested-table branch and every
            // later one take the row check.
            if (tables++ == 0) {
                EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("Алгебра 7"));
                ASSERT_EQ(t.cell(0, 0).kind(0), RichItemKind::Table);
                EXPECT_EQ(cellText(t.cell(0, 0).table(0), 0, 0), QStringLiteral("вложенная"));
            } else {
                EXPECT_EQ(rowTexts(t, 0), (QStringList{QStringLiteral("Петровна"), QStringLiteral("Математика")}));
            }
        }
    // Exactly two top-level tables; the nested one is not counted here because only root items are
    // walked.
    EXPECT_EQ(tables, 2);
}

TEST(TitlePage, LevelValuesAreTheElementsOwnFields)
{
    Plan p;
    // Section A gets hours 0 and control hours 4, so its own fields, not sums over its topics,
    // give "часы 0/4".
    p.A->Hours = 0;
    p.A->CheckHours = 4;
    p.prog->Title = QStringLiteral("Курс {Имя}");
    TUser u = card();
    TRvUMKGenerator g(&u, p.prog);
    // A2 is the second child of A (Index 2), and both of its numbers read 2.
    ASSERT_TRUE(g.GenerateTitlePage(p.prog, p.A, p.A2, data("gen_title_runs.rtf")));
    const QString all = text(*g.Editor);
    // A value is searched by the later pairs: the card's name enters the title.
    EXPECT_TRUE(all.startsWith(QStringLiteral("Программа: Курс Анна /"))) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("Раздел A, тема A2, часы 0/4, N2 2, N1 2"))) << qPrintable(all);
}

TEST(TitlePage, MissingAndUnreadableTemplatesAreReported)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("нет.rtf"));
    const QString bad = dir.filePath(QStringLiteral("плохой.rtf"));
    testutil::writeFile(bad, "not rtf");
    // One template that does not exist and one that exists but holds no RTF. Each has its own
    // expected error text, ending in CRLF and the path.
    const std::pair<QString, QString> cases[] = {
        {missing, QStringLiteral("Файла не существует: \r\n") + missing},
        {bad, QStringLiteral("Ошибка конвертации файла: \r\n") + bad},
    };
    for (const auto &c : cases) {
        MessageBoxRecorder rec;
        Plan p;
        // No user card: both failures happen before any placeholder would read it.
        TRvUMKGenerator g(nullptr, p.prog);
        EXPECT_FALSE(g.GenerateTitlePage(p.prog, nullptr, nullptr, c.first));
        ASSERT_EQ(rec.Requests.size(), 1u);
        EXPECT_EQ(rec.Requests[0].Text, c.second);
        EXPECT_EQ(rec.Requests[0].Type, mtError);
        // A failed load leaves the editor with no items at all.
        EXPECT_EQ(g.Editor->root().count(), 0);
    }
}

TEST(PlaceholderTable, RowsPerElementWithTheirAncestorsValues)
{
    MessageBoxRecorder rec;
    Plan p;
    TRvUMKGenerator g(nullptr, p.prog);
    ASSERT_TRUE(g.GeneratePlaceholderTable(data("gen_placeholder_table.rtf")));
    EXPECT_TRUE(rec.Requests.empty());
    // Afterwards the generator's Table list is empty, as it is after every successful generation
    // in these tests.
    EXPECT_EQ(g.Table->Count(), 0);
    RichData r = g.Editor->root();
    ASSERT_EQ(r.count(), 2) << qPrintable(richDumpItems(r));
    EXPECT_EQ(r.text(0), QStringLiteral("Содержание"));
    const RichTable t = lastTable(*g.Editor);
    // One heading row plus one row per element: A, A1, A2, B, B1.
    ASSERT_EQ(t.rows(), 6);
    EXPECT_TRUE(t.isCovered(0, 1));
    EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("Шапка"));
    // A level-3 placeholder in a section row has no element: empty; the second
    // occurrence of a placeholder in one cell stays.
    EXPECT_EQ(rowTexts(t, 1), (QStringList{QStringLiteral("1. A"), QStringLiteral("|Математика|{У1}"),
                                           QStringLiteral("Описание A")}));
    // Topic numbers: the number before the slash counts topics across the whole programme (B1 is
    // 3), while the one after it restarts in each section (B1 is 1).
    EXPECT_EQ(rowTexts(t, 2), (QStringList{QStringLiteral("1.1 1/1"), QStringLiteral("A1|Математика"),
                                           QStringLiteral("Описание A1")}));
    EXPECT_EQ(rowTexts(t, 3), (QStringList{QStringLiteral("1.2 2/2"), QStringLiteral("A2|Математика"), QString()}));
    EXPECT_EQ(rowTexts(t, 4), (QStringList{QStringLiteral("2. B"), QStringLiteral("|Математика|{У1}"), QString()}));
    EXPECT_EQ(rowTexts(t, 5), (QStringList{QStringLiteral("2.1 3/1"), QStringLiteral("B1|Математика"), QString()}));
    // Looks come with the copies: the bold number run, the cell colour, alignment.
    const RichData c10 = t.cell(1, 0);
    ASSERT_EQ(c10.count(), 2);
    // The first run in the number cell keeps the template's bold; the run after it is not bold.
    EXPECT_TRUE(g.Editor->textStyles()[c10.textStyle(0)].bold);
    EXPECT_FALSE(g.Editor->textStyles()[c10.textStyle(1)].bold);
    // The section row's description cell keeps the template's colour; a topic row's cell has none
    // (isValid false).
    EXPECT_EQ(t.cellProps(1, 2).color, QColor(235, 255, 255));
    EXPECT_FALSE(t.cellProps(2, 2).color.isValid());
    EXPECT_EQ(g.Editor->paraStyles()[t.cell(2, 1).paraStyle(1)].align, 2);
}

TEST(CalendarPlan, TheWorkedExample)
{
    MessageBoxRecorder rec;
    Plan p;
    TRvUMKGenerator g(nullptr, p.prog);
    // The plan has section A with 3 h (A1 2 h + A2 1 h) and section B with B1 at 0 h.
    ASSERT_TRUE(g.GenerateCalendarPlan(data("gen_calendar_example.rtf")));
    EXPECT_TRUE(rec.Requests.empty());
    RichData r = g.Editor->root();
    // The template's text, its closing empty paragraph, then the table.
    ASSERT_EQ(r.count(), 4);
    EXPECT_EQ(r.text(0), QStringLiteral("Календарный план"));
    EXPECT_EQ(r.text(1), QStringLiteral("После таблицы"));
    EXPECT_EQ(r.text(2), QString());
    const RichTable t = lastTable(*g.Editor);
    const QStringList expected[] = {
        {"№", "Тема", "Часы", "Урок"}, {"1", "A", "3 ч", "0"}, {"1", "A1", "2 ч", "0"},
        {"1", "", "", "1"},            {"2", "", "", "2"},     {"3", "A2", "1 ч", "2"},
        {"3", "", "", "1"},            {"4", "B", "0 ч", "1"}, {"4", "B1", "0 ч", "1"},
    };
    // The rows are the heading; A and A1 with two lesson rows for its 2 h; A2 with one lesson row;
    // B and B1, which has no lesson row at 0 h. That is 1 + 3 + 2 + 1 + 2 = 9.
    ASSERT_EQ(t.rows(), 9);
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(rowTexts(t, row), expected[row]) << row;
    // Every generated cell holds one paragraph in the template cell's looks.
    for (int row = 1; row < 9; ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.cell(row, c).count(), 1) << row << "," << c;
}

TEST(CalendarPlan, ReservedWordsCaseBlanksOtherWordsAndSpans)
{
    Plan p;
    TRvUMKGenerator g(nullptr, p.prog);
    ASSERT_TRUE(g.GenerateCalendarPlan(data("gen_calendar_words.rtf")));
    const RichTable t = lastTable(*g.Editor);
    // Same plan as the worked example: one heading row and 8 generated rows.
    ASSERT_EQ(t.rows(), 1 + 8);
    // Section A: "тема" counts, " ТЕМА" does not; "ВРЕМЯ" over three columns.
    EXPECT_EQ(rowTexts(t, 1), (QStringList{QStringLiteral("A"), QString(), QStringLiteral("3 ч"),
                                           QStringLiteral("<covered>"), QStringLiteral("<covered>")}));
    int rs = 0, cs = 0;
    // The section's hours cell spans three columns and one row, as the template cell does.
    t.spanOf(1, 2, &rs, &cs);
    EXPECT_EQ(cs, 3);
    EXPECT_EQ(rs, 1);
    // Topic A1: "ФАЗА" in bold, "Время" counts, "прочее" is empty but keeps its look.
    EXPECT_EQ(rowTexts(t, 2), (QStringList{QStringLiteral("A1"), QStringLiteral("2 ч"), QString(), QString(),
                                           QStringLiteral("0")}));
    const RichData c20 = t.cell(2, 0);
    ASSERT_EQ(c20.count(), 1);
    EXPECT_TRUE(g.Editor->textStyles()[c20.textStyle(0)].bold);
    EXPECT_EQ(g.Editor->paraStyles()[c20.paraStyle(0)].align, 1);
    EXPECT_TRUE(g.Editor->textStyles()[t.cell(2, 1).textStyle(0)].italic);
    // Colour and vertical alignment come from the template cell in the same column of the topic
    // row.
    EXPECT_EQ(t.cellProps(2, 0).color, QColor(235, 255, 255));
    EXPECT_EQ(t.cellProps(2, 0).vAlign, 2);
    EXPECT_EQ(t.cellProps(2, 2).color, QColor(102, 255, 255));
    EXPECT_EQ(t.cellProps(2, 3).color, QColor(102, 255, 255));
    EXPECT_EQ(t.cellProps(2, 3).vAlign, 1);
    // A lesson row: the lesson number in the first and last columns, the other cells blank.
    EXPECT_EQ(rowTexts(t, 3), (QStringList{QStringLiteral("1"), QString(), QString(), QString(), QStringLiteral("1")}));
}

TEST(CalendarPlan, ProgrammeWithoutSectionsGivesTheHeadingsOnly)
{
    TPlanElement prog;
    // Built by hand rather than by addChild, so Kind and Level are set directly. It has no
    // children.
    prog.Kind = pekProgramme;
    prog.Level = 1;
    TRvUMKGenerator g(nullptr, &prog);
    ASSERT_TRUE(g.GenerateCalendarPlan(data("gen_calendar_example.rtf")));
    // With no sections, only the template's heading row remains.
    EXPECT_EQ(lastTable(*g.Editor).rows(), 1);
}

TEST(CalendarPlan, ShortOrMissingTablesAreRefused)
{
    const std::pair<const char *, QString> cases[] = {
        {"gen_calendar_short.rtf", QStringLiteral("Таблица шаблона должна содержать не менее 4 строк: \r\n")},
        {"gen_no_table.rtf", QStringLiteral("Таблица не найдена в файле: \r\n")},
    };
    for (const auto &c : cases) {
        MessageBoxRecorder rec;
        Plan p;
        TRvUMKGenerator g(nullptr, p.prog);
        EXPECT_FALSE(g.GenerateCalendarPlan(data(c.first)));
        ASSERT_EQ(rec.Requests.size(), 1u);
        EXPECT_EQ(rec.Requests[0].Text, c.second + data(c.first));
        // A refused template leaves the generator's Table list empty as well.
        EXPECT_EQ(g.Table->Count(), 0);
    }
}

TEST(StudyPlan, SectionsTopicsReserveAndTotals)
{
    Plan p;
    p.A1->CheckHours = 1;
    // Section A carries 5 h itself. Total hours are 5 + 2 (A1) + 1 (A2) + 3 (B2) = 11, and control
    // hours are 1 (A1) + 2 (B2) = 3.
    p.A->Hours = 5; // hours stored on a section count in the totals
    // A3 and C have no hours and no children, so A3 shows empty cells and C gets only its section
    // row and a blank row.
    addChild(p.A, QStringLiteral("A3"));
    addChild(p.B, QStringLiteral("B2"), 3, 2);
    addChild(p.prog, QStringLiteral("C"));
    TRvUMKGenerator g(nullptr, p.prog);
    // The study plan needs no template.
    ASSERT_TRUE(g.GenerateStudyPlan());
    RichData r = g.Editor->root();
    // A title paragraph, an empty normal paragraph, then the table.
    ASSERT_EQ(r.count(), 3);
    EXPECT_EQ(r.text(0), QStringLiteral("Учебно-тематический план"));
    EXPECT_EQ(r.textStyle(0), int(TRvUMKGenerator::tsSection));
    EXPECT_EQ(r.paraStyle(0), 1);
    EXPECT_EQ(r.text(1), QString());
    EXPECT_EQ(r.textStyle(1), int(TRvUMKGenerator::tsNormal));
    const RichTable t = r.table(2);
    EXPECT_EQ(t.headingRows(), 1); // repeated on every printed page
    const QStringList rows[] = {
        {"Раздел", "Тема", "Количество часов", "В том числе, контр. раб."},
        {"A", "<covered>", "<covered>", "<covered>"},
        {"I", "A1", "2", "1"},
        {"II", "A2", "1", ""},
        {"III", "A3", "", ""},
        {"", "", "", ""},
        {"B", "<covered>", "<covered>", "<covered>"},
        {"IV", "B1", "", ""},
        {"V", "B2", "3", "2"},
        {"", "", "", ""},
        {"C", "<covered>", "<covered>", "<covered>"},
        {"", "", "", ""},
        {"Резерв", "", "", ""},
        {"", "", "", ""},
        {"Итого", "", "11", "3"},
    };
    ASSERT_EQ(t.rows(), int(std::size(rows)));
    for (int row = 0; row < t.rows(); ++row)
        EXPECT_EQ(rowTexts(t, row), rows[row]) << row;
    EXPECT_EQ(t.cellProps(0, 1).bestWidth, -58);
    EXPECT_EQ(t.cellProps(0, 3).color, QColor(102, 255, 255));
    EXPECT_EQ(t.cell(0, 3).textStyle(0), int(TRvUMKGenerator::tsHeaderSmall));
    EXPECT_EQ(t.cellProps(1, 0).color, QColor(235, 255, 255));
    EXPECT_EQ(t.cell(1, 0).textStyle(0), int(TRvUMKGenerator::tsPlanPhase));
    EXPECT_EQ(t.cell(2, 0).paraStyle(0), int(TRvUMKGenerator::psCenterKeep));
    EXPECT_EQ(t.cellProps(2, 1).color, QColor(255, 255, 255));
    EXPECT_EQ(t.cellProps(2, 1).vAlign, 1);
    EXPECT_FALSE(t.cellProps(5, 0).color.isValid());
    EXPECT_EQ(t.cell(12, 0).textStyle(0), int(TRvUMKGenerator::tsNormalItalic));
    EXPECT_EQ(t.cellProps(14, 1).color, QColor(235, 255, 255));
    EXPECT_EQ(t.cellProps(14, 2).color, QColor(255, 255, 255));
    EXPECT_EQ(t.props().width, -100);
}

TEST(StudyPlan, ProgrammeWithoutSections)
{
    TPlanElement prog;
    prog.Kind = pekProgramme;
    prog.Level = 1;
    TRvUMKGenerator g(nullptr, &prog);
    ASSERT_TRUE(g.GenerateStudyPlan());
    // With no sections the table is the heading, the reserve row, a blank row and the totals row.
    const RichTable t = lastTable(*g.Editor);
    ASSERT_EQ(t.rows(), 4);
    EXPECT_EQ(cellText(t, 1, 0), QStringLiteral("Резерв"));
    // Unlike topic rows, the totals row prints zeros.
    EXPECT_EQ(rowTexts(t, 3), (QStringList{QStringLiteral("Итого"), QString(), QStringLiteral("0"), QStringLiteral("0")}));
}

TEST(ShippedTemplates, EveryPageKindGeneratesFromAFreshInstall)
{
    MessageBoxRecorder rec;
    Plan p;
    TUser u = card();
    u.Department = QStringLiteral("Школа № 1");
    // One generator runs all four pages in turn. Each check reads the editor right after its own
    // generation, so each run replaces the page before it.
    TRvUMKGenerator g(&u, p.prog);

    ASSERT_TRUE(g.GenerateTitlePage(p.prog, nullptr, nullptr, shipped("Tituls/Титульный лист.rtf")));
    QString all = text(*g.Editor);
    // Every placeholder in the shipped title page is filled, since no brace is left.
    EXPECT_FALSE(all.contains(QLatin1Char('{'))) << qPrintable(all);
    EXPECT_TRUE(all.startsWith(QStringLiteral("Школа № 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("«Математика»")));

    ASSERT_TRUE(g.GeneratePlaceholderTable(shipped("Пояснительная записка.rtf")));
    all = text(*g.Editor);
    EXPECT_FALSE(all.contains(QStringLiteral("{У"))) << qPrintable(all);
    EXPECT_EQ(lastTable(*g.Editor).rows(), 1 + 5);

    ASSERT_TRUE(g.GenerateStudyPlan());

    ASSERT_TRUE(g.GenerateCalendarPlan(shipped("Календарно-тематический план.rtf")));
    const RichTable t = lastTable(*g.Editor);
    // One heading row, five element rows, and three lesson rows (A1 2 h + A2 1 h).
    ASSERT_EQ(t.rows(), 1 + 5 + 3);
    EXPECT_EQ(rowTexts(t, 3).mid(0, 4), (QStringList{QStringLiteral("1"), QString(), QString(), QStringLiteral("1")}));
    EXPECT_EQ(rowTexts(t, 1).mid(1, 2), (QStringList{QStringLiteral("A"), QStringLiteral("3 ч")}));
    // The landscape page comes from the shipped calendar template.
    EXPECT_TRUE(g.Editor->pageSetup().landscape);
    EXPECT_TRUE(rec.Requests.empty());
}

TEST(ShippedTemplates, StylesAfterTwoGenerationsAreThoseOfTheLastOnly)
{
    Plan p;
    // twice runs a calendar plan and then the note; once runs only the note.
    TRvUMKGenerator twice(nullptr, p.prog), once(nullptr, p.prog);
    ASSERT_TRUE(twice.GenerateCalendarPlan(shipped("Календарно-тематический план.rtf")));
    ASSERT_TRUE(twice.GeneratePlaceholderTable(shipped("Пояснительная записка.rtf")));
    ASSERT_TRUE(once.GeneratePlaceholderTable(shipped("Пояснительная записка.rtf")));
    // The dumps match, so the second generation's styles and content replace the first's instead
    // of adding to them.
    EXPECT_EQ(richDump(*twice.Editor), richDump(*once.Editor));
    EXPECT_EQ(twice.Editor->textStyles()[TRvUMKGenerator::tsPlanPhase].name, QStringLiteral("Plan Phase"));
}

TEST(OddTemplates, MergesAcrossRowsNestedTablesAndPicturesDoNotBreakGeneration)
{
    // Rows each generation appends for the plan: 5 elements, 3 lessons.
    struct Case {
        const char *file;
        int rows;
    } cases[] = {{"gen_odd_merges.rtf", 4}, {"gen_odd_cells.rtf", 4}, {"gen_odd_one_column.rtf", 4}};
    for (const Case &c : cases) {
        MessageBoxRecorder rec;
        Plan p;
        TRvUMKGenerator g(nullptr, p.prog);
        // A placeholder table keeps all but two template rows and adds one row per element: 4 - 2
        // + 5 = 7 for these files.
        ASSERT_TRUE(g.GeneratePlaceholderTable(data(c.file))) << c.file;
        RichTable t = lastTable(*g.Editor);
        ASSERT_TRUE(t.isValid()) << c.file;
        EXPECT_EQ(t.rows(), c.rows - 2 + 5) << c.file;
        ASSERT_TRUE(g.GenerateCalendarPlan(data(c.file))) << c.file;
        t = lastTable(*g.Editor);
        ASSERT_TRUE(t.isValid()) << c.file;
        // A calendar plan replaces three template rows with five element rows and three lesson
        // rows: 4 - 3 + 5 + 3 = 9.
        EXPECT_EQ(t.rows(), c.rows - 3 + 5 + 3) << c.file;
        EXPECT_TRUE(rec.Requests.empty()) << c.file;
        EXPECT_EQ(g.Table->Count(), 0);
    }
}

TEST(OddTemplates, CellsKeepPicturesAndNestedTablesAndAWordAfterAPictureIsNone)
{
    Plan p;
    TRvUMKGenerator g(nullptr, p.prog);
    ASSERT_TRUE(g.GeneratePlaceholderTable(data("gen_odd_cells.rtf")));
    RichTable t = lastTable(*g.Editor);
    // Two template rows stay and five element rows are added.
    ASSERT_EQ(t.rows(), 2 + 5);
    // A heading row with a nested table is copied as it stands.
    const RichData c10 = t.cell(1, 0);
    ASSERT_EQ(c10.count(), 2);
    EXPECT_EQ(c10.kind(0), RichItemKind::Table);
    EXPECT_EQ(cellText(c10.table(0), 0, 0), QStringLiteral("ТЕМА"));
    // Placeholders in a heading row are not filled; "{У1}" and "{У2}" remain.
    EXPECT_EQ(c10.text(1), QStringLiteral("{У1}"));
    EXPECT_EQ(cellText(t, 1, 1), QStringLiteral("{У2}"));
    EXPECT_EQ(rowTexts(t, 2), (QStringList{QString(), QString()}));
    // Topic row: two paragraphs and a picture.
    EXPECT_EQ(cellText(t, 3, 0), QStringLiteral("N1|N2"));
    EXPECT_EQ(t.cell(3, 1).kind(0), RichItemKind::Picture);
    EXPECT_EQ(t.cell(3, 1).picture(0).format(), QStringLiteral("png"));

    ASSERT_TRUE(g.GenerateCalendarPlan(data("gen_odd_merges.rtf")));
    t = lastTable(*g.Editor);
    // A template cell covered from the heading gives nothing; in the topic row the
    // cell whose first item is a picture has no reserved word.
    EXPECT_EQ(rowTexts(t, 1), (QStringList{QString(), QStringLiteral("A"), QString()}));
    EXPECT_EQ(rowTexts(t, 2), (QStringList{QString(), QStringLiteral("2 ч"), QString()}));
    EXPECT_EQ(rowTexts(t, 3), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QString()}));
}

namespace {

// 20 sections of 10 topics with 0 to 10 hours each: 1,000 lessons.
void addThousandLessons(TPlanElement *prog)
{
    // Topic t of section s takes hours[(s + t) % 10], so each section of ten topics uses every
    // entry once. That is 50 h per section and 1,000 lessons over 20 sections.
    static const int hours[] = {0, 3, 7, 5, 4, 6, 5, 8, 2, 10};
    for (int s = 0; s < 20; ++s) {
        // Every fifth section title holds a line break.
        TPlanElement *sec = addChild(prog, s % 5 == 4 ? QStringLiteral("Раздел %1\r\nпродолжение").arg(s + 1)
                                                      : QStringLiteral("Раздел %1").arg(s + 1));
        for (int t = 0; t < 10; ++t)
            addChild(sec, QStringLiteral("Тема %1.%2 «урок»").arg(s + 1).arg(t + 1), hours[(s + t) % 10], t % 3);
    }
}

} // namespace

// A large calendar plan is kept as it was built: its canonical dump, byte for byte
// (<name>.dump under tests/data; WP_WRITE_DUMPS=1 writes them anew).
TEST(CalendarPlan, ThousandLessonsMatchTheirDumps)
{
    const std::pair<QString, const char *> cases[] = {
        {shipped("Календарно-тематический план.rtf"), "calendar_1000_shipped.dump"},
        {data("gen_calendar_words.rtf"), "calendar_1000_words.dump"},
    };
    // One plan is built once; each template gets a fresh generator over it.
    TPlanElement root;
    TPlanElement *prog = addChild(&root, QStringLiteral("Математика"));
    addThousandLessons(prog);
    for (const auto &c : cases) {
        TRvUMKGenerator g(nullptr, prog);
        ASSERT_TRUE(g.GenerateCalendarPlan(c.first)) << c.second;
        const QByteArray dump = richDump(*g.Editor).toUtf8();
        const QString dumpFile = data(c.second);
        // When the variable is set, the dump is written before it is read back, so the comparison
        // then passes and only refreshes the file.
        if (qEnvironmentVariableIsSet("WP_WRITE_DUMPS"))
            testutil::writeFile(dumpFile, dump);
        const QByteArray expected = testutil::readFile(dumpFile);
        // An empty or unread dump fails here instead of comparing against nothing.
        ASSERT_FALSE(expected.isEmpty()) << c.second;
        if (dump == expected)
            continue;
        // The first line that differs, not two walls of text.
        const QList<QByteArray> got = dump.split('\n'), want = expected.split('\n');
        qsizetype line = 0;
        // Stops at the first differing line or at the end of the shorter dump.
        while (line < got.size() && line < want.size() && got[line] == want[line])
            ++line;
        // The line is reported 1-based. value() gives an empty line when one dump ran out first.
        ADD_FAILURE() << c.second << ", line " << line + 1 << ":\n  got  "
                      << got.value(line).toStdString() << "\n  want " << want.value(line).toStdString();
    }
}

// A generated page, as the document window shows it, is no wider than the
// printable width of its page: no horizontal scrolling.
TEST(GeneratedPages, FitThePrintableWidth)
{
    Plan p;
    // Each case names a page and generates it into the generator passed in.
    const std::vector<std::pair<const char *, std::function<bool(TRvUMKGenerator &)>>> cases = {
        {"calendar plan", [](TRvUMKGenerator &g) { return g.GenerateCalendarPlan(shipped("Календарно-тематический план.rtf")); }},
        {"note", [](TRvUMKGenerator &g) { return g.GeneratePlaceholderTable(shipped("Пояснительная записка.rtf")); }},
        {"study plan", [](TRvUMKGenerator &g) { return g.GenerateStudyPlan(); }},
    };
    for (const auto &c : cases) {
        TRvUMKGenerator g(nullptr, p.prog);
        ASSERT_TRUE(c.second(g)) << c.first;
        PageEditor e;
        // The editor shows a copy of the generated document with its page setup, as the document
        // window would.
        e.doc().assign(*g.Editor);
        e.setPageSetup(g.Editor->pageSetup());
        EXPECT_LE(e.document()->size().width(), e.printableWidthPx()) << c.first;
        const RichTable t = lastTable(e.doc());
        ASSERT_TRUE(t.isValid()) << c.first;
        // ...and still spans it.
        EXPECT_GE(e.document()->documentLayout()->frameBoundingRect(t.qtTable()).width(), e.printableWidthPx() - 10) << c.first;
    }
}
