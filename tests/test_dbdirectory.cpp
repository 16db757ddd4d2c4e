// The reference book's statements, its text and XML exchange formats and the quick insert.
#include "directory_testutil.h"
#include "mainfixture.h"
#include "uZvCSV.h"
#include "uZvLogger.h"
#include "ufDirectoryImport.h"
#include "ufDirectoryParams.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using testutil::MessageBoxRecorder;
using testutil::TempDatabase;

namespace {

// Header line that every text import expects as its first line. The malformed-input test shows
// that a missing header, a truncated one or one with a leading space gives NoData, and that a
// lower-case header is accepted.
const QString H = QStringLiteral("#TAVREL-DIRECTORY-EXCHANGE#");

// One database for the whole file; every test starts with an empty reference book.
class Directory : public testing::Test {
protected:
    // A single TempDatabase serves every test in this suite. It is created once before the first
    // test and deleted after the last.
    static void SetUpTestSuite() { db = new TempDatabase; }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    // Runs before each test and deletes only the rows. Generator values set by one test (SET
    // GENERATOR, NextId) carry over into the tests that run after it.
    void SetUp() override { clear(); }
    static void clear() { db->exec("DELETE FROM directory"); }
    static TempDatabase *db;
    // Reference to the shared database, so that fixture tests can write t just as the non-fixture
    // tests do with their own TempDatabase.
    TempDatabase &t = *db;
};
TempDatabase *Directory::db = nullptr;

// Splits the text into lines with DirectoryTextLines and imports them under the target entry. A
// target of 0 is the top level, the parent that the top-level rows in these tests use.
TDirectoryImportResult importText(const QString &text, int target = 0)
{
    return ImportDirectoryText(DirectoryTextLines(text), target);
}

// A top-level folder 1 "Папка" holding a folder 2 "Вложенная" (with text 3) and a text 4; a text 5 at the top.
void smallTree(TempDatabase &t)
{
    // addDir takes key, parent, position, folder flag, title, then an optional description and
    // flags. ReadDirectory of key 1 later returns "Описание папки" and Flags 3 from this call.
    addDir(t, 1, 0, 0, true, "Папка", "Описание папки", 3);
    addDir(t, 2, 1, 100, true, "Вложенная");
    // The title holds <, >, & and quotes so that the XML export must escape them. The
    // description's CRLF must survive every exchange format.
    addDir(t, 3, 2, 100, false, "Текст <1> & \"2\"", "строка 1\r\nстрока 2");
    addDir(t, 4, 1, 200, false, "Текст 4");
    addDir(t, 5, 0, 100, false, "Наверху");
}

} // namespace

TEST_F(Directory, CommandsSaveReadChainOrderAndDelete)
{
    smallTree(t);
    // Adds a row of kind 2 under text 4. ReadDirectory must report it as not a folder, and the
    // folder delete below must take it with the subtree.
    t.exec("INSERT INTO directory (idd, id_parent, kind) VALUES (60, 4, 2)"); // kind 2: a text entry

    // Save inserts an unknown key, then updates the same row.
    TDirectory e;
    // NextId draws the key from the generator. The first save inserts the row, and the second save
    // with the same key must update that row rather than add another.
    e.Id = NextId("GEN_DIRECTORY_ID");
    e.IdParent = 1;
    e.Title = "Новая";
    ASSERT_TRUE(SaveDirectory(&e));
    e.Title = "Новая 2";
    e.IsFolder = true;
    ASSERT_TRUE(SaveDirectory(&e));
    // A folder is stored as kind 1. The count of 1 proves that the second save updated the row
    // instead of inserting a duplicate.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory WHERE idd = :i AND title = 'Новая 2' AND kind = 1", {{"I", e.Id}}),
              1);
    // A new entry is only ever inserted: a key that is taken fails and changes nothing.
    TDirectory clash;
    clash.Id = 5;
    clash.Title = "Чужая";
    // With the third argument true, the save only inserts. Key 5 is already taken by "Наверху", so
    // the save fails and row 5 keeps its title.
    EXPECT_FALSE(SaveDirectory(&clash, nullptr, true));
    EXPECT_EQ(t.column("SELECT title FROM directory WHERE idd = 5"), QStringList{"Наверху"});
    // A key below 1 saves nothing.
    clash.Id = -1;
    // A key of 0 or below is refused before any write, so no row with a key under 1 appears.
    EXPECT_FALSE(SaveDirectory(&clash));
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory WHERE idd < 1"), 0);

    TDirectory read;
    read.Id = 1;
    ASSERT_TRUE(ReadDirectory(&read));
    EXPECT_EQ(read.Title, "Папка");
    EXPECT_EQ(read.Description, "Описание папки");
    EXPECT_EQ(read.Flags, 3);
    EXPECT_TRUE(read.IsFolder);
    // Folder 1 holds 2 and 4 from smallTree, plus the entry saved above with IdParent 1. That
    // makes three children.
    EXPECT_EQ(read.ChildCount, 3);
    TDirectory kind2;
    kind2.Id = 60;
    ASSERT_TRUE(ReadDirectory(&kind2));
    EXPECT_FALSE(kind2.IsFolder);
    TDirectory missing;
    missing.Id = 99;
    missing.Title = "как было";
    // A key with no row still counts as success. The struct keeps whatever it held, which is why
    // the title is unchanged.
    EXPECT_TRUE(ReadDirectory(&missing));
    EXPECT_EQ(missing.Title, "как было");

    // The chain, nearest first; nothing for the top level.
    TDirectoryList chain;
    ASSERT_TRUE(ReadDirectoryChain(&chain, 2));
    // Reading upward from folder 2 gives its chain, and Path(true) joins the titles top-down with
    // backslashes: "\Папка\Вложенная".
    EXPECT_EQ(chain.Path(true), "\\Папка\\Вложенная");
    TDirectoryList none;
    // Parent 0 is the top level, so the chain is empty and the read still succeeds.
    ASSERT_TRUE(ReadDirectoryChain(&none, 0));
    EXPECT_EQ(none.Count(), 0);

    // The folder list: folders first, then by position, with child counts; NULL parents are not at the top.
    t.exec("INSERT INTO directory (idd, id_parent, title) VALUES (7, NULL, 'Без родителя')");
    TDirectoryList top;
    ASSERT_TRUE(ReadDirectoryFolder(&top, 0));
    // Only 1 and 5 have parent 0. Row 7, with a NULL parent, is not listed. Folder 1 comes first,
    // being a folder.
    ASSERT_EQ(top.Count(), 2);
    EXPECT_EQ(top.GetItem(0)->Title, "Папка");
    EXPECT_EQ(top.GetItem(0)->ChildCount, 3);
    EXPECT_EQ(top.GetItem(1)->Title, "Наверху");
    TDirectory folder;
    folder.Id = 1;
    TDirectoryList childs;
    ASSERT_TRUE(ReadDirectoryChilds(&folder, &childs));
    EXPECT_EQ(childs.Count(), 3);

    // Only changed positions are written.
    top.GetItem(0)->OrderPosition = 700;
    top.GetItem(0)->Changed = true;
    // Changed is not set on item 1, so its 800 stays in memory only and row 5 keeps 100 in the
    // database.
    top.GetItem(1)->OrderPosition = 800;
    ASSERT_TRUE(UpdateDirectoriesOrder(&top));
    EXPECT_EQ(t.column("SELECT order_position FROM directory WHERE idd IN (1, 5) ORDER BY idd"),
              QStringList({"700", "100"}));
    // UpdateDirectoriesOrder clears Changed on the entries it wrote, so a second call would not
    // write them again.
    EXPECT_FALSE(top.GetItem(0)->Changed);

    // Deleting a folder takes its whole subtree.
    ASSERT_TRUE(DeleteDirectory(top.GetItem(0)));
    // Deleting folder 1 removes 2, 3, 4, the entry saved above and row 60 under text 4. Only 5 and
    // the parentless 7 remain.
    EXPECT_EQ(t.column("SELECT idd FROM directory ORDER BY idd"), QStringList({"5", "7"}));
}

TEST_F(Directory, CommandsChainOfACycleEnds)
{
    // Three folders whose parents form a loop: 10 under 11, 11 under 12, and 12 under 10.
    addDir(t, 10, 11, 0, true, "A");
    addDir(t, 11, 12, 0, true, "B");
    addDir(t, 12, 10, 0, true, "C");
    TDirectoryList chain;
    EXPECT_TRUE(ReadDirectoryChain(&chain, 10));
    // The chain from 10 climbs to 11, then 12, then reaches 10 again. It stops at 3 entries
    // instead of looping.
    EXPECT_EQ(chain.Count(), 3);
    TDirectoryTree tree;
    ASSERT_TRUE(ReadDirectoryTree(&tree));
    int visits = 0;
    tree.ForEachBelow(10, [&](const TDirectory &) { ++visits; });
    // The child of 10 is 12, and the child of 12 is 11. The child of 11 is 10, which was already
    // seen, so exactly two entries are visited.
    EXPECT_EQ(visits, 2);
}

TEST_F(Directory, TextImportLinesToRows)
{
    // Each expected row reads title|position|flags|mark|description, with one leading tab per
    // depth below the target. The mark is F for a folder line (folder field 1) and T for a text
    // line.
    struct Case {
        const char *name;
        QString body; // the lines after the header
        int target;
        QStringList rows; // outline below the target
    };
    // In these cases the first data line lands in the target whatever its leading tabs. A line
    // with more than 100 tabs is also placed in the target instead of under the line before it.
    const Case cases[] = {
        {"levels 0 1 2 1", "A\t100\t0\t1\t\r\n\tB\t100\t0\t1\t\r\n\t\tC\t5\t0\t0\td\r\n\tD\t200\t0\t0\t\r\n", 0,
         {"A|100|0|F|", "\tB|100|0|F|", "\t\tC|5|0|T|d", "\tD|200|0|T|"}},
        {"two lines at the first level land in the target", "\tA\t1\t0\t0\t\r\n\tB\t2\t0\t0\t\r\n", 1,
         {"A|1|0|T|", "B|2|0|T|"}},
        {"a skipped level stays below the line before", "A\t1\t0\t1\t\r\n\t\t\tB\t2\t0\t0\t\r\n", 0,
         {"A|1|0|F|", "\tB|2|0|T|"}},
        {"shallower than the first line: the target", "\t\tA\t1\t0\t1\t\r\nB\t2\t0\t0\t\r\n", 0,
         {"A|1|0|F|", "B|2|0|T|"}},
        {"a level the lines skipped: the target", "A\t1\t0\t1\t\r\n\t\t\tB\t2\t0\t1\t\r\n\t\tC\t3\t0\t0\t\r\n", 0,
         {"A|1|0|F|", "\tB|2|0|F|", "C|3|0|T|"}},
        {"deeper slots cleared",
         "A\t1\t0\t1\t\r\n\t\tB\t2\t0\t1\t\r\n\tC\t3\t0\t1\t\r\n\t\t\tD\t4\t0\t1\t\r\n\t\tE\t5\t0\t0\t\r\n", 0,
         {"A|1|0|F|", "\tB|2|0|F|", "C|3|0|F|", "\tD|4|0|F|", "E|5|0|T|"}},
        {"deeper than 100: the target", "A\t1\t0\t1\t\r\n" + QString(101, '\t') + "B\t2\t0\t0\t\r\n", 0,
         {"A|1|0|F|", "B|2|0|T|"}},
        {"positions, flags and marks as written",
         "A\t-7\t9\tTrue\t\r\nB\tx\t1\tfalse\t\r\nC\t3\t0\t-1\t\r\nD\t3\t0\tда\t\r\nE\r\n", 0,
         {"A|-7|9|F|", "B|0|1|T|", "E|0|0|T|", "C|3|0|F|", "D|3|0|T|"}},
        {"an empty title", "\"\"\t1\t0\t0\tтекст\r\n", 0, {"|1|0|T|текст"}},
        {"a line without fields ends the import", "A\t1\t0\t0\t\r\n\t \r\nB\t2\t0\t0\t\r\n", 0, {"A|1|0|T|"}},
    };
    // Every case runs inside the same test, so the fixture's SetUp has cleared the table only
    // once. clear() empties it between cases.
    for (const Case &c : cases) {
        clear();
        // A non-zero target needs an existing folder to receive the lines.
        if (c.target)
            addDir(t, c.target, 0, 0, true, "Цель");
        const TDirectoryImportResult r = importText(H + "\r\n" + c.body, c.target);
        EXPECT_TRUE(r.Ok()) << c.name << r.Error.toStdString();
        // Imported must equal the number of expected rows. In the "line without fields" case, B
        // after the blank-field line is not imported, yet the result still counts as Ok.
        EXPECT_EQ(r.Imported, c.rows.size()) << c.name;
        EXPECT_EQ(outline(c.target).join("\n").toStdString(), c.rows.join("\n").toStdString()) << c.name;
    }
}

TEST_F(Directory, TextImportMalformedInputs)
{
    // Cases: empty text, the header alone, the header with an empty line, an empty line between
    // the header and data, a truncated header, and a header after a space. All give NoData and
    // import nothing.
    for (const QString &text : QStringList{QString(), H, H + "\r\n", H + "\r\n\r\nA\t1\t0\t0\t", "#TAVREL-DIRECTORY\r\nA\t1\t0\t0\t",
                                " " + H + "\r\nA\t1\t0\t0\t"}) {
        const TDirectoryImportResult r = importText(text);
        EXPECT_TRUE(r.NoData) << text.toStdString();
        EXPECT_EQ(r.Imported, 0);
    }
    // The header in lower case is the header.
    EXPECT_TRUE(importText(H.toLower() + "\r\nA\t1\t0\t0\t").Ok());
    // Only A from the lower-case header import above is in the table.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory"), 1);

    // A quote that is never closed stops the import; the lines before it stay.
    TDirectoryImportResult r = importText(H + "\r\nB\t1\t0\t0\t\r\n\"C\t2\t0\t0\t\r\n");
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.NoData);
    EXPECT_EQ(r.Imported, 1);
    EXPECT_EQ(r.Error, "Некорректное завершение CSV-строки: \"C\t2\t0\t0");
    // Two rows: A from the lower-case import and B from this one.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory"), 2);
    // In a line of 100,000 characters only its first hundred are quoted.
    r = importText(H + "\r\n\"" + QString(100000, QChar(0x44F)) + "\t2\t0\t0\t\r\n");
    // The quoted input is capped at 100 characters with the ellipsis included. The opening quote
    // plus 98 letters plus "…" makes 100.
    EXPECT_EQ(r.Error, "Некорректное завершение CSV-строки: \"" + QString(98, QChar(0x44F)) + "…");
    // A title that cannot be saved is quoted the same way.
    r = importText(H + "\r\n" + QString(5000, QChar(0x44E)) + "\t1\t0\t0\t\r\n"); // longer than the column
    EXPECT_EQ(r.Imported, 0);
    // The same cap applies here: 99 letters plus "…" is 100 characters, inside the quotes the
    // message adds around the title.
    EXPECT_TRUE(r.Error.startsWith("Запись \"" + QString(99, QChar(0x44E)) + "…\" не сохранена")) << r.Error.size();
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory"), 2);

    // A generator that gives keys below 1 saves nothing and says so.
    t.exec("SET GENERATOR gen_directory_id TO -10");
    r = importText(H + "\r\nD\t1\t0\t0\t\r\nE\t1\t0\t0\t\r\n");
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Imported, 0);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory"), 2);

    // A failed insert stops: the entries before it are in and counted.
    t.exec("SET GENERATOR gen_directory_id TO 100");
    t.exec("INSERT INTO directory (idd, id_parent, title) VALUES (102, 0, 'Занято')");
    // The generator gives 101, then 102. F is saved as 101, and G's insert clashes with the row
    // already at 102. The import stops there, so H is never tried and Imported is 1.
    r = importText(H + "\r\nF\t1\t0\t0\t\r\nG\t1\t0\t0\t\r\nH\t1\t0\t0\t\r\n");
    EXPECT_EQ(r.Imported, 1);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(t.column("SELECT title FROM directory WHERE idd > 100 ORDER BY idd"), QStringList({"F", "Занято"}));
}

TEST_F(Directory, TextImportWrittenLinesReadBackTheSame)
{
    struct Row {
        int level;
        QString title, description;
        bool folder;
    };
    // Each row stresses the line format: edge spaces, a leading tab, quotes (including a trailing
    // one), lone LF and CR, a multi-line title, an inner tab, and characters outside the BMP.
    const Row rows[] = {
        {0, "Ветка", "строка 1\r\nстрока 2\r\n", true},
        {1, "  пробелы по краям  ", "\tTAB в начале", false},
        {1, "Кавычка \" и \"\"две\"\"", "кончается кавычкой\"", true},
        {2, "", "только\nLF и только\rCR", false},
        {2, "Многострочное\r\nназвание", "\"\"", false},
        {1, "TAB\tвнутри", " ", false},
        {1, "Символы a² π ≤ 😀", "≠ ∞", false},
    };
    QString text = H + "\r\n";
    for (const Row &row : rows) {
        TDirectory d;
        d.Title = row.title;
        d.Description = row.description;
        d.IsFolder = row.folder;
        // The position is fixed at 10 so that every expected row can carry "|10|".
        d.OrderPosition = 10;
        text += d.ExportLine(row.level) + "\r\n";
    }
    const TDirectoryImportResult r = importText(text);
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    QStringList expected;
    for (const Row &row : rows)
        expected << QString(row.level, '\t') + QStringLiteral("%1|10|0|%2|%3").arg(row.title, row.folder ? "F" : "T", row.description);
    EXPECT_EQ(outline(), expected);
}

TEST(DirectoryTextImport, MainWindowCopyReadsBack)
{
    MainFixture f;
    f.t1->Description = "Строка 1\r\nстрока 2";
    f.t1->DescriptionRead = true; // as the edit dialog leaves it
    f.t2->Title = "Тема \"в кавычках\"";
    MessageBoxRecorder boxes;
    // Queues mrNo as the answer to the first message box the copy action shows.
    boxes.Answers.push_back({mrNo});
    f.window.actCopyVSTToClipbrd->trigger();
    // The copy action leaves its text on the clipboard, and that text is imported as an exchange
    // file under the top level.
    const TDirectoryImportResult r = importText(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(outline(), QStringList({"Записи интерактивной таблицы|0|0|F|", "\tАлгебра 7 класс|100|0|F|",
                                      "\t\tВыражения|100|0|F|", "\t\t\tЧисловые выражения|100|0|T|Строка 1\r\nстрока 2",
                                      "\t\t\tТема \"в кавычках\"|200|0|T|", "\t\tФункции|200|0|F|",
                                      "\t\t\tЛинейная функция|100|0|T|", "\tГеометрия|200|0|F|"}));
}

TEST_F(Directory, XMLExportText)
{
    smallTree(t);
    TDirectory folder;
    folder.Id = 1;
    ASSERT_TRUE(ReadDirectory(&folder));
    QString xml;
    ASSERT_TRUE(DirectoryXMLText(folder, xml));
    // Folders are written with isfolder -1 and texts with 0. A dirs element appears only under
    // entries that have children, so "Текст 4" has none. The description's CRLF is written as is.
    EXPECT_EQ(xml.toStdString(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                   "<dirs>\n"
                   "\t<dir>\n"
                   "\t\t<title>Папка</title>\n"
                   "\t\t<order>0</order>\n"
                   "\t\t<flags>3</flags>\n"
                   "\t\t<isfolder>-1</isfolder>\n"
                   "\t\t<description>Описание папки</description>\n"
                   "\t\t<dirs>\n"
                   "\t\t\t<dir>\n"
                   "\t\t\t\t<title>Вложенная</title>\n"
                   "\t\t\t\t<order>100</order>\n"
                   "\t\t\t\t<flags>0</flags>\n"
                   "\t\t\t\t<isfolder>-1</isfolder>\n"
                   "\t\t\t\t<description></description>\n"
                   "\t\t\t\t<dirs>\n"
                   "\t\t\t\t\t<dir>\n"
                   "\t\t\t\t\t\t<title>Текст &lt;1&gt; &amp; &quot;2&quot;</title>\n"
                   "\t\t\t\t\t\t<order>100</order>\n"
                   "\t\t\t\t\t\t<flags>0</flags>\n"
                   "\t\t\t\t\t\t<isfolder>0</isfolder>\n"
                   "\t\t\t\t\t\t<description>строка 1\r\nстрока 2</description>\n"
                   "\t\t\t\t\t</dir>\n"
                   "\t\t\t\t</dirs>\n"
                   "\t\t\t</dir>\n"
                   "\t\t\t<dir>\n"
                   "\t\t\t\t<title>Текст 4</title>\n"
                   "\t\t\t\t<order>200</order>\n"
                   "\t\t\t\t<flags>0</flags>\n"
                   "\t\t\t\t<isfolder>0</isfolder>\n"
                   "\t\t\t\t<description></description>\n"
                   "\t\t\t</dir>\n"
                   "\t\t</dirs>\n"
                   "\t</dir>\n"
                   "</dirs>\n");

    // Characters that Windows-1251 lacks travel as character references and read back as they were.
    TDirectory loose;
    loose.Id = 999;
    loose.Title = QStringLiteral("a² π ≤ 😀");
    ASSERT_TRUE(DirectoryXMLText(loose, xml));
    // Characters missing from the Windows-1251 declaration are written as decimal character
    // references.
    EXPECT_TRUE(xml.contains("<title>a&#178; &#960; &#8804; &#128512;</title>")) << xml.toStdString();
    QXmlStreamReader reader(xml);
    // Advances to the first title start tag. readElementText then resolves the references back to
    // the original string.
    while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("title")))
        reader.readNext();
    EXPECT_EQ(reader.readElementText(), loose.Title);
    // xml was overwritten by the single-entry export, so folder 1's export is produced again for
    // the import below.
    ASSERT_TRUE(DirectoryXMLText(folder, xml));

    // Exported and imported into another folder: the same branch under new keys.
    addDir(t, 50, 0, 300, true, "Другая");
    // The branch lands under folder 50. Folder 1 and its three descendants make 4 imported rows,
    // keeping positions, flags and descriptions.
    const TDirectoryImportResult r = ImportDirectoryXML(xml, 50);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Imported, 4);
    EXPECT_EQ(outline(50), QStringList({"Папка|0|3|F|Описание папки", "\tВложенная|100|0|F|",
                                        "\t\tТекст <1> & \"2\"|100|0|T|строка 1\r\nстрока 2", "\tТекст 4|200|0|T|"}));
    // After smallTree and folder 50, only imported rows can have keys above 50. The count of 4
    // shows that all four got fresh keys above it.
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory WHERE idd > 50"), 4);
}

TEST_F(Directory, XMLHandWrittenImport)
{
    // Comments, stray text and dir elements inside a non-dirs element are skipped. isfolder is
    // read loosely (" TRUE ", 1, false). Only the first title counts. Order is trimmed, and
    // non-numeric flags become 0.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<!-- комментарий -->\r\n"
        "<dirs>\r\n"
        "  <!-- пропускается -->\r\n"
        "  текст между записями\r\n"
        "  <other><dir><title>не запись</title></dir></other>\r\n"
        "  <dir>\r\n"
        "    <isfolder> TRUE </isfolder>\r\n"
        "    <title>Первая</title><title>вторая не читается</title>\r\n"
        "    <order> 300 </order><flags>abc</flags>\r\n"
        "    <dirs>\r\n"
        "      <dir><description>a\r\nb\rc\nd&#13;&#10;e</description></dir>\r\n"
        "      <dir><title>x</title><isfolder>1</isfolder></dir>\r\n"
        "    </dirs>\r\n"
        "  </dir>\r\n"
        "  <dir><title>Вторая</title><isfolder>false</isfolder><order>400</order></dir>\r\n"
        "</dirs>\r\n");
    const TDirectoryImportResult r = ImportDirectoryXML(xml, 0);
    ASSERT_TRUE(r.Ok());
    // Every line break in the description becomes CRLF, including CR alone, LF alone and
    // &#13;&#10;. A dir without title or order gets an empty title and position 0.
    EXPECT_EQ(outline(), QStringList({"Первая|300|0|F|", "\t|0|0|T|a\r\nb\r\nc\r\nd\r\ne", "\tx|0|0|F|",
                                      "Вторая|400|0|T|"}));
}

TEST_F(Directory, XMLEmptyNestedDirsEndsTheImport)
{
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<dirs>\r\n"
        "  <dir><title>Первая</title><isfolder>-1</isfolder><dirs>\r\n"
        "    <dir><title>Вложенная</title><isfolder>-1</isfolder><dirs>\r\n"
        "    </dirs></dir>\r\n"
        "    <dir><title>После</title></dir>\r\n"
        "  </dirs></dir>\r\n"
        "  <dir><title>Вторая</title></dir>\r\n"
        "</dirs>\r\n");
    // The nested "Вложенная" has an empty dirs element. The import stops there, after 2 rows, so
    // "После" and "Вторая" are never saved.
    const TDirectoryImportResult r = ImportDirectoryXML(xml, 0);
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.NoData);
    // The error names the entry whose dirs element is empty.
    EXPECT_EQ(r.Error, "пустой список вложенных записей (элемент dirs) у записи \"Вложенная\"");
    EXPECT_EQ(r.Imported, 2);
    EXPECT_EQ(outline(), QStringList({"Первая|0|0|F|", "\tВложенная|0|0|F|"}));
}

TEST_F(Directory, XMLRefusedTexts)
{
    QString deep = "<dirs>";
    for (int i = 0; i < 10000; ++i)
        deep += "<dir><dirs>";
    QString deepOther = "<dirs><dir>" + QString("<x>").repeated(10000);
    // Each entity b to j repeats the previous one ten times. Starting from a's 10 characters, &j;
    // would expand to 10^10 characters.
    QString laughs = "<?xml version=\"1.0\"?><!DOCTYPE dirs [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY %1 \"%2\">").arg(QChar('a' + i)).arg(QStringLiteral("&%1;").arg(QChar('a' + i - 1)).repeated(10));
    laughs += "]><dirs><dir><title>&j;</title></dir></dirs>";
    QString hundredOne = "<dirs>", hundredOneEnd;
    // This builds 102 nested dir levels, each with a title, and the import must refuse that depth.
    for (int i = 0; i < 102; ++i) {
        hundredOne += "<dir><title>t</title><dirs>";
        hundredOneEnd += "</dirs></dir>";
    }
    // Cases: empty text, non-XML, an unclosed root, a wrong root, an empty root, a root without
    // dir, external DOCTYPE and entity declarations, an undeclared entity, expanding entities, and
    // nesting 10000 deep.
    const QString cases[] = {
        "",
        "not xml",
        "<?xml version=\"1.0\"?><dirs>",
        "<?xml version=\"1.0\"?><other><dir><title>x</title></dir></other>",
        "<?xml version=\"1.0\"?><dirs></dirs>",
        "<?xml version=\"1.0\"?><dirs><dirx/></dirs>",
        "<?xml version=\"1.0\"?><!DOCTYPE dirs SYSTEM \"file:///etc/passwd\"><dirs><dir><title>x</title></dir></dirs>",
        "<?xml version=\"1.0\"?><!DOCTYPE dirs [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><dirs><dir><title>&e;</title></dir></dirs>",
        "<?xml version=\"1.0\"?><dirs><dir><title>&undeclared;</title></dir></dirs>",
        laughs,
        deep,
        deepOther,
        hundredOne + hundredOneEnd,
    };
    for (const QString &xml : cases) {
        const TDirectoryImportResult r = ImportDirectoryXML(xml, 0);
        // Every refused text reports NoData rather than a partial import, and the table stays
        // empty.
        EXPECT_TRUE(r.NoData) << xml.left(120).toStdString();
    }
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM directory"), 0);
}

TEST_F(Directory, QuickInsertLinesBecomeEntriesOfTheShownFolder)
{
    addDir(t, 1, 0, 100, true, "Папка");
    addDir(t, 2, 1, 100, false, "Было");
    // Inside the folder: the "..." entry first, then what the folder holds.
    TDirectoryList shown;
    // As the list looks inside folder 1: the entry from CreateFolderEntry(1) first, then the
    // folder's contents read into the same list.
    shown.Add(TDirectory::CreateFolderEntry(1));
    ASSERT_TRUE(ReadDirectoryFolder(&shown, 1));
    // Lines split on CRLF, LF or CR. Blank and whitespace-only lines are skipped and edge spaces
    // are trimmed. A leading "+" makes a folder, so a lone "+" gives a folder with an empty title.
    const TDirectoryImportResult r = QuickInsertDirectories("  +  Основное содержание \r\n\r\n   \nНаблюдают явление\r+\n", &shown);
    EXPECT_EQ(r.Imported, 3);
    // The shown list gains the three new entries: the folder entry, "Было" and 3 new ones make 5.
    EXPECT_EQ(shown.Count(), 5);
    // Positions continue in steps of 100 after the last shown entry: "Было" at 100, then 200, 300
    // and 400.
    EXPECT_EQ(outline(1), QStringList({"Было|100|0|T|", "Основное содержание|200|0|F|", "Наблюдают явление|300|0|T|",
                                       "|400|0|F|"}));

    // At an empty top level: the parent 0, the first position 0.
    clear();
    TDirectoryList top;
    // An empty top level starts at position 0, and the next line goes 100 further on.
    EXPECT_EQ(QuickInsertDirectories("Один\nДва", &top).Imported, 2);
    EXPECT_EQ(outline(), QStringList({"Один|0|0|T|", "Два|100|0|T|"}));
    // Text holding only whitespace and line breaks inserts nothing and reports NoData.
    EXPECT_TRUE(QuickInsertDirectories(" \r\n\t", &top).NoData);
}

TEST(DirectoryDialogs, EntryDialogAndQuickInsert)
{
    testutil::AppFolder folder;
    TempDatabase t;
    MessageBoxRecorder boxes;
    TDirectory e;
    e.Title = "Старое";
    e.Description = "a\r\nb";
    e.IsFolder = true;
    {
        TfDirectoryParams d;
        d.SetDirectory(&e);
        // A zero-delay timer fires once ShowModal's loop is running, so the lambda works on the
        // visible dialog and closes it.
        QTimer::singleShot(0, &d, [&] {
            EXPECT_EQ(d.windowTitle(), "Реквизиты: Старое");
            // The stored CRLF description is shown with LF line breaks.
            EXPECT_EQ(d.eDesc->toPlainText(), "a\nb");
            d.eTitle->setText("Новое");
            d.eDesc->setPlainText(QString(1500, QChar(0x0436)));
            // Pasting 1500 characters leaves only MaxDescriptionLength of them in the editor.
            EXPECT_EQ(d.eDesc->toPlainText().size(), TfDirectoryParams::MaxDescriptionLength);
            d.eDesc->setPlainText("x\ny");
            d.cbIsFolder->setChecked(false);
            d.btnCancel->click();
        });
        EXPECT_EQ(d.ShowModal(), mrCancel);
        // Cancel leaves the edited entry untouched.
        EXPECT_EQ(e.Title, "Старое");
        QTimer::singleShot(0, &d, [&] {
            d.eTitle->setText("Новое");
            d.eDesc->setPlainText("x\ny");
            d.cbIsFolder->setChecked(false);
            d.btnOk->click();
        });
        EXPECT_EQ(d.ShowModal(), mrOk);
    }
    EXPECT_EQ(e.Title, "Новое");
    // OK writes back the title and the folder flag, and the editor's LF line breaks become CRLF
    // again.
    EXPECT_EQ(e.Description, "x\r\ny");
    EXPECT_FALSE(e.IsFolder);

    TDirectoryList top;
    TfDirectoryImport q;
    q.SetList(&top);
    EXPECT_EQ(q.windowTitle(), "Импорт записей в справочник");
    QTimer::singleShot(0, &q, [&] {
        // The dialog applies the quick-insert rules to its text: "+Папка" becomes a folder at 0
        // and "Запись" a text at 100.
        q.e->setPlainText("+Папка\nЗапись");
        q.btnOk->click();
    });
    EXPECT_EQ(q.ShowModal(), mrOk);
    EXPECT_EQ(outline(), QStringList({"Папка|0|0|F|", "Запись|100|0|T|"}));
    // A fully successful insert shows no message box.
    EXPECT_TRUE(boxes.Requests.empty());
}

// An entry the file cannot hold: the box names it and its characters in Russian;
// the engine's own words go to the run log only. The entries before it stay.
TEST(DirectoryDialogs, QuickInsertAndImportNameTheRefusedEntry)
{
    testutil::AppFolder folder;
    // A database storing text as WIN1251 cannot hold π or ², which makes the second line fail.
    TempDatabase t(true, QStringLiteral("WIN1251"));
    MessageBoxRecorder boxes;
    const QString refused = QStringLiteral("Запись \"Площадь πr²\" не сохранена в справочнике.\r\n"
                                           "База данных хранит текст в кодировке Windows-1251 и не может сохранить "
                                           "эти символы: π ²\r\nУберите их из текста или замените.");
    TDirectoryList top;
    TfDirectoryImport q;
    q.SetList(&top);
    QTimer::singleShot(0, &q, [&] {
        q.e->setPlainText("Окружность\nПлощадь πr²\nДлина");
        q.btnOk->click();
    });
    q.ShowModal();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    // The box gives the saved count first (only "Окружность"), then the refusal. "Длина", after
    // the failed line, is not saved.
    EXPECT_EQ(boxes.Requests[0].Text, "Не все записи сохранены в справочнике (сохранено: 1).\r\n" + refused);
    EXPECT_EQ(outline(), QStringList({"Окружность|0|0|T|"}));

    const TDirectoryImportResult r = ImportDirectoryText(
        DirectoryTextLines(H + "\r\nКруг\t1\t0\t0\t\r\nПлощадь πr²\t2\t0\t0\t\r\n"), 0);
    EXPECT_EQ(r.Imported, 1);
    // The text import reports the same refusal. The engine's own message, containing
    // "transliterate", appears only in the run log.
    EXPECT_EQ(r.Error, refused);
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    EXPECT_TRUE(log.contains("transliterate", Qt::CaseInsensitive)) << log.toStdString();
}

// A title longer than the database takes: the boxes say so, not only the run log.
TEST(DirectoryDialogs, ImportAndQuickInsertNameATitleTooLong)
{
    testutil::AppFolder folder;
    TempDatabase t;
    MessageBoxRecorder boxes;
    const QString tooLong =
        QStringLiteral("Причина: текст длиннее, чем может сохранить база данных. Сократите его и повторите.");
    // Beyond the column's 4000 characters (the engine refuses it), and beyond what
    // one statement carries (refused before it is sent).
    for (const int length : {5000, 40000}) {
        SCOPED_TRACE(length);
        const QString title(length, QChar(0x0436));
        const TDirectoryImportResult r =
            ImportDirectoryText(DirectoryTextLines(H + "\r\n" + title + "\t1\t0\t0\t\r\n"), 0);
        EXPECT_EQ(r.Imported, 0);
        // InputExcerpt builds the quoted part of the message, so the expected text matches the
        // capped title for both lengths.
        EXPECT_EQ(r.Error, "Запись \"" + InputExcerpt(title) + "\" не сохранена в справочнике.\r\n" + tooLong);

        boxes.Requests.clear();
        TDirectoryList top;
        TfDirectoryImport q;
        q.SetList(&top);
        QTimer::singleShot(0, &q, [&] {
            q.e->setPlainText(title);
            q.btnOk->click();
        });
        q.ShowModal();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        // The dialog's box prefixes the count saved, 0 here, to the same refusal the import
        // returns.
        EXPECT_EQ(boxes.Requests[0].Text, "Не все записи сохранены в справочнике (сохранено: 0).\r\nЗапись \"" +
                                              InputExcerpt(title) + "\" не сохранена в справочнике.\r\n" + tooLong);
    }
    EXPECT_EQ(outline(), QStringList());
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    // The engine's own wording reaches the run log only.
    EXPECT_TRUE(log.contains("Слишком длинный текст параметра TITLE")) << log.toStdString();
}

TEST(DirectoryDialogs, ImportAndQuickInsertOnAFullDiskSayWhy)
{
    testutil::AppFolder folder;
    TempDatabase t;
    MessageBoxRecorder boxes;
    // The user-facing reason for a full disk, built from the cause. Both the import and the dialog
    // must use it.
    const QString noSpace = FailureCauseText(TFailureCause::NoSpace);
    {
        // The engine's ENOSPC cannot be made here: the statement hook throws it.
        testutil::FullDisk full(t.fileName());
        const TDirectoryImportResult r =
            ImportDirectoryText(DirectoryTextLines(H + "\r\nКруг\t1\t0\t0\t\r\nПлощадь\t2\t0\t0\t\r\n"), 0);
        EXPECT_EQ(r.Imported, 0);
        // The first insert fails, so nothing is saved and the second line is never tried. The
        // message names "Круг" with the no-space reason.
        EXPECT_EQ(r.Error, "Запись \"Круг\" не сохранена в справочнике.\r\n" + noSpace);
        EXPECT_FALSE(r.Error.contains("No space left on device"));

        TDirectoryList top;
        TfDirectoryImport q;
        q.SetList(&top);
        QTimer::singleShot(0, &q, [&] {
            q.e->setPlainText("Окружность\nДлина");
            q.btnOk->click();
        });
        q.ShowModal();
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, "Не все записи сохранены в справочнике (сохранено: 0).\r\n"
                                          "Запись \"Окружность\" не сохранена в справочнике.\r\n" +
                                              noSpace);
    }
    EXPECT_EQ(outline(), QStringList());
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    // The engine's "No space left on device" is kept for the run log.
    EXPECT_TRUE(log.contains("No space left on device")) << log.toStdString();
}
