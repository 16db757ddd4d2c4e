// Stored data keeps every character and refuses what it cannot hold.
#include "mainfixture.h"
#include "uXXTEA.h"
#include "uZvLogger.h"

#include <QTest>
#include <gtest/gtest.h>

using testutil::TempDatabase;

namespace {

// Mixes characters of one to four UTF-8 bytes, and one outside the Basic Multilingual Plane that
// takes a surrogate pair in a QString, so a lossy conversion anywhere shows up as a byte
// difference.
const QString kSymbols = QStringLiteral("Теорема Пифагора: a² + b² = c²; a² π ≤ √ α β ∑ ∞ — «ё» 😀");

// The stored title and description as the bytes of a UTF-8 text.
QByteArray storedUtf8(TempDatabase &t, int id, const char *column)
{
    // The column name is spliced in with arg because a bound parameter cannot name a column; only
    // the id is bound. If no row matches, value(0) of the empty list gives an empty QString, so
    // the result is empty bytes.
    return t.column(QStringLiteral("SELECT %1 FROM theme_plan WHERE idtp = :id").arg(QLatin1String(column)),
                    {{"ID", id}})
        .value(0)
        .toUtf8();
}

TEST(StoredText, EveryCharacterSurvivesAFreshConnection)
{
    AppFolder app;
    TempDatabase t;
    TPlanElement e;
    e.Id = 1;
    e.Kind = pekProgramme;
    e.Title = kSymbols;
    // The "\r\n" checks that line breaks pass through unchanged. Each √ is three UTF-8 bytes, so
    // the 3000 of them add about 9000 bytes.
    e.Description = kSymbols + QStringLiteral("\r\n") + QString(3000, QChar(0x221A)); // long: kept as a blob
    ASSERT_TRUE(SavePlanElement(&e, 0));
    TPlanElement shortDescription;
    shortDescription.Id = 2;
    shortDescription.Description = kSymbols;
    // A second row has only a short description, so both the long and the short description cases
    // are read back.
    ASSERT_TRUE(SavePlanElement(&shortDescription, 0));

    // Reconnecting means the reads below go through a new connection rather than the one that
    // wrote the rows.
    t.disconnect();
    t.connect();
    TPlanElement root;
    // Both rows must come back in save order, with every character of title and description
    // intact.
    ASSERT_TRUE(ReadPlanElements(&root.Children, 0));
    ASSERT_EQ(root.Children.Count(), 2);
    EXPECT_EQ(root.Children.GetItem(0)->Title.toUtf8(), kSymbols.toUtf8());
    EXPECT_EQ(root.Children.GetItem(0)->Description.toUtf8(), e.Description.toUtf8());
    EXPECT_EQ(root.Children.GetItem(1)->Description.toUtf8(), kSymbols.toUtf8());
    TPlanElement one;
    one.Id = 1;
    // The single-row read is checked separately from the tree read, since it is a different path.
    ASSERT_TRUE(ReadPlanElement(&one));
    EXPECT_EQ(one.Title.toUtf8(), kSymbols.toUtf8());
    // Reads the column with plain SQL, so this check does not rest on the application's own read
    // code.
    EXPECT_EQ(storedUtf8(t, 1, "title"), kSymbols.toUtf8());
}

TEST(StoredText, AWin1251FileRefusesWhatItCannotHold)
{
    AppFolder app;
    // The file holds text in WIN1251, which has no code for most of kSymbols.
    TempDatabase t(true, QStringLiteral("WIN1251"));
    TPlanElement e;
    e.Id = 1;
    e.Title = QStringLiteral("Алгебра «7» — №1");
    e.Description = QStringLiteral("Описание");
    ASSERT_TRUE(SavePlanElement(&e, 0));
    // Both the full symbol mix and a text with a single missing character (≤) must be refused,
    // first in the title and then in the description.
    for (const QString &refused : {kSymbols, QStringLiteral("x ≤ y")}) {
        TPlanElement changed = TPlanElement();
        changed.Id = 1;
        changed.Title = refused;
        EXPECT_FALSE(SavePlanElement(&changed, 0)) << refused.toStdString();
        // Puts back the accepted title, so the second save can fail only on the description.
        changed.Title = e.Title;
        changed.Description = refused;
        EXPECT_FALSE(SavePlanElement(&changed, 0)) << refused.toStdString();
    }
    // A refused save changes neither column: the row still holds the first accepted texts.
    EXPECT_EQ(t.column(QStringLiteral("SELECT title || '|' || description FROM theme_plan")),
              QStringList{QStringLiteral("Алгебра «7» — №1|Описание")});
}

TEST(StoredText, AWin1251FileShowsTheFailureAndRereadsTheRow)
{
    MainFixture f(10, QStringLiteral("WIN1251"));
    testutil::MessageBoxRecorder boxes;
    // Starts editing column 3 of the first topic by typing, then adds characters WIN1251 lacks and
    // commits with Return.
    f.focus(f.nt1, 3);
    f.type(QStringLiteral("a"));
    ASSERT_NE(f.editor(), nullptr);
    typeInto(f.editor(), QStringLiteral("² π"));
    QTest::keyClick(f.editor(), Qt::Key_Return);
    // Exactly one error box, whose text lists the refused characters in order, separated by
    // spaces.
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtError);
    EXPECT_EQ(boxes.Requests[0].Text,
              QStringLiteral("Не удалось сохранить изменения в базе данных.\r\n"
                             "База данных хранит текст в кодировке Windows-1251 и не может сохранить эти символы: ² π\r\n"
                             "Уберите их из текста или замените."));
    // After the failure the element, the tree cell and the stored row all hold the previous title,
    // so the typed text is neither kept in memory nor shown.
    EXPECT_EQ(f.t1->Title, QStringLiteral("Числовые выражения"));
    EXPECT_EQ(f.window.CellText(f.nt1, 3), QStringLiteral("Числовые выражения"));
    EXPECT_EQ(f.db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp = 3")),
              QStringList{QStringLiteral("Числовые выражения")});
}

TEST(StoredText, CharactersAWin1251FileLacks)
{
    // Each case pairs a text with the expected report. It is empty when every character can be
    // held; otherwise each missing character appears once, in first-seen order, so "a² π ² a"
    // gives "² π". Invisible and combining characters are named by their U+ code point.
    const struct {
        QString text;
        QString missing;
    } cases[] = {
        {QStringLiteral("Ёж «№» — ©"), QString()},
        {QStringLiteral("a² π ² a"), QStringLiteral("² π")},
        {QStringLiteral("x 😀 y"), QStringLiteral("😀")},                                // a surrogate pair, whole
        {QStringLiteral("a\u200Bb\u2003c\u0301\u202E"), QStringLiteral("U+200B U+2003 U+0301 U+202E")}, // invisible
        {QString::fromUcs4(U"\U000E0001"), QStringLiteral("U+E0001")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Win1251MissingCharacters({c.text}), c.missing) << c.text.toStdString();
    // Forty Greek letters from U+03B1 on, none of them in Windows-1251. The text is passed twice,
    // so the repeats must not be counted again.
    QString many;
    for (int i = 0; i < 40; ++i)
        many += QChar(0x3B1 + i);
    // Forty distinct missing characters give 30 names plus "…" as the 31st item, so the report is
    // cut after 30.
    const QStringList shown = Win1251MissingCharacters({many, many}).split(QLatin1Char(' '));
    EXPECT_EQ(shown.size(), 31);
    EXPECT_EQ(shown.back(), QStringLiteral("…"));
}

// The first Count characters (not UTF-16 units) of Pattern repeated.
QString characters(const QString &Pattern, int Count)
{
    // Working on code points keeps a 😀 whole, where indexing the QString would split its surrogate
    // pair. Pattern must not be empty, since its code point count is the modulus below; Count 0
    // gives an empty string.
    const QList<uint> points = Pattern.toUcs4();
    QString out;
    for (int i = 0; i < Count; ++i) {
        // Cycles through the pattern. "a² π ≤ 😀 " has 9 code points, so index 9 wraps back to 'a';
        // "ж" with Count 3 gives "жжж".
        const char32_t c = points[i % points.size()];
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

// The tree read gives back every character of texts of any length, counted in
// characters or in stored bytes, in either file's character set, and the bodies.
TEST(StoredText, TextsOfEveryLengthComeBackWhole)
{
    // Title and description lengths in characters.
    const QList<QPair<int, int>> lengths = {{250, 0},   {251, 125}, {249, 126}, {252, 250},  {1, 251},
                                            {600, 499}, {250, 500}, {251, 501}, {4000, 1200}};
    // Every length pair is written with every pattern. The pairs sit on either side of 125, 250
    // and 500 characters. The WIN1251 pattern uses only characters that code page holds.
    const QMap<QString, QStringList> patterns = {
        // 1 to 4 bytes a character, 😀 two UTF-16 units; 2 bytes; 1 byte
        {QStringLiteral("UTF8"), {QStringLiteral("a² π ≤ 😀 "), QStringLiteral("ж"), QStringLiteral("x")}},
        {QStringLiteral("WIN1251"), {QStringLiteral("Ёж «№» ")}}, // one byte a character in the file
    };
    for (auto set = patterns.cbegin(); set != patterns.cend(); ++set) {
        AppFolder app;
        TempDatabase t(true, set.key());
        TPlanElement saved;
        // All rows of one character set go through this one write transaction, passed to each
        // save, and are committed once.
        FbTransaction tr(&t.db());
        tr.Params = WriteTransactionParams();
        for (const QString &pattern : set.value())
            for (const auto &[titleLength, descriptionLength] : lengths) {
                auto *e = new TPlanElement;
                // Ids run 1, 2, 3… in save order: 27 rows for UTF8 (three patterns times nine
                // pairs) and 9 for WIN1251. Positions of Id*100 keep them ascending in that order,
                // which the index-by-index comparison below expects.
                e->Id = saved.Children.Count() + 1;
                e->OrderPosition = e->Id * 100;
                e->Title = characters(pattern, titleLength);
                e->Description = characters(pattern, descriptionLength);
                // Only odd ids get a body, so rows with and without one are both read back; an
                // even row must come back with Body as default-constructed.
                if (e->Id % 2)
                    e->Body = characters(pattern, titleLength).toUtf8(); // written enciphered; empty ones too
                saved.Children.Add(e);
                ASSERT_TRUE(SavePlanElement(e, 0, &tr)) << set.key().toStdString() << " " << e->Id;
            }
        ASSERT_TRUE(CommitCommand(tr, QStringLiteral("test")));
        // As above, the reads go through a fresh connection.
        t.disconnect();
        t.connect();
        TPlanElement read;
        ASSERT_TRUE(ReadPlanElements(&read.Children, 0));
        ASSERT_EQ(read.Children.Count(), saved.Children.Count());
        for (int i = 0; i < read.Children.Count(); ++i) {
            const TPlanElement *want = saved.Children.GetItem(i), *got = read.Children.GetItem(i);
            const std::string where = set.key().toStdString() + " row " + std::to_string(want->Id);
            EXPECT_EQ(got->Id, want->Id) << where;
            EXPECT_EQ(got->Title.toUtf8(), want->Title.toUtf8()) << where;
            EXPECT_EQ(got->Description.toUtf8(), want->Description.toUtf8()) << where;
            EXPECT_EQ(got->Body, want->Body) << where;
        }
    }
}

} // namespace

namespace {

// Every plan row as "id:parent:position:title", and every page row.
QStringList storedRows(TempDatabase &t)
{
    // COALESCE turns a null parent into 0, since concatenating a SQL null gives null and would
    // drop the whole line. Page rows give the body's length in bytes. Any insert, overwrite or
    // delete in either table therefore changes the list.
    return t.column(QStringLiteral("SELECT idtp || ':' || COALESCE(id_parent, 0) || ':' || order_position || ':' || "
                                   "title FROM theme_plan ORDER BY idtp")) +
           t.column(QStringLiteral("SELECT 'page ' || idb || ':' || id_parent || ':' || kind || ':' || "
                                   "OCTET_LENGTH(body) FROM body ORDER BY idb"));
}

// Reads the logger's file as ANSI text.
QString runLog() { return testutil::readAnsi(ZvLogger->FileName); }

TEST(StoredRows, ALaggingGeneratorOverwritesNothingAndIsRaisedAtStart)
{
    MainFixture f; // rows 1 to 7
    // Each of programmes 1 and 7 gets one stored page, with ids drawn from gen_body_id.
    for (const int programme : {1, 7})
        f.db.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind, body) VALUES (GEN_ID(gen_body_id, 1), :p, 1, "
                                 "'stored page')"),
                  {{"P", programme}});
    // A directory row with key 5 whose generator is left untouched, so the repair below must raise
    // it to 5.
    f.db.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, title) VALUES (5, 0, 'Справка')"));
    // Worked: the generator stands at 7 after rows 1 to 7; minus 5 leaves 2, so the next value is
    // 3, an id already in use.
    f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_theme_plan_id, -5) FROM rdb$database")); // hands out 3 next
    f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_body_id, -2) FROM rdb$database"));       // hands out 1 next
    const QStringList before = storedRows(f.db);

    // A new topic after "Числовые выражения" would take id 3, the row of that very topic.
    f.focus(f.nt1, 3);
    {
        testutil::MessageBoxRecorder boxes;
        // The new topic would take id 3. The save must fail with one error box instead of
        // overwriting row 3.
        f.window.actNewExecute(1);
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
    }
    EXPECT_EQ(storedRows(f.db), before);
    EXPECT_TRUE(runLog().contains(QStringLiteral("уже есть в базе данных")));

    // A new page with the id of another programme's page.
    TRVFMemoryStream page;
    // The lagging generator hands out 1, the id of programme 1's page. Saving it for programme 7
    // must fail without touching that page.
    page.Id = NextId(QStringLiteral("GEN_BODY_ID"));
    page.Kind = 2;
    page.Data = "new page";
    EXPECT_EQ(page.Id, 1);
    EXPECT_FALSE(SavePlanElementRVF(&page, 7));
    EXPECT_EQ(storedRows(f.db), before);

    // An update of a row that is gone writes nothing either.
    TPlanElement gone;
    gone.Id = 99;
    // Stored marks the save as an update of id 99, which has no row; it must report failure and
    // write nothing.
    gone.Stored = true;
    EXPECT_FALSE(SavePlanElement(&gone, 0));
    EXPECT_EQ(storedRows(f.db), before);

    // At start every generator is brought up to the highest key of its table.
    ASSERT_TRUE(RepairGenerators());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_theme_plan_id, 0) FROM rdb$database")), 7);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_body_id, 0) FROM rdb$database")), 2);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_directory_id, 0) FROM rdb$database")), 5);
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_info_id, 0) FROM rdb$database")), 0);
    const QString log = runLog();
    EXPECT_TRUE(log.contains(QStringLiteral("GEN_THEME_PLAN_ID")));
    EXPECT_TRUE(log.contains(QStringLiteral("GEN_BODY_ID")));
    EXPECT_TRUE(log.contains(QStringLiteral("GEN_DIRECTORY_ID")));
    EXPECT_FALSE(log.contains(QStringLiteral("GEN_INFO_ID")));
    // A generator ahead of the rows is left alone.
    ASSERT_TRUE(RepairGenerators());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT GEN_ID(gen_theme_plan_id, 0) FROM rdb$database")), 7);

    testutil::MessageBoxRecorder none;
    f.window.LoadPlanTree(); // the rows shown before are gone with the failure's re-read
    VirtualNode *topic = f.vst->GetFirst();
    // Walks the tree in display order to find the node of element 3.
    while (topic && f.window.NodeElement(topic)->Id != 3)
        topic = f.vst->GetNext(topic);
    ASSERT_NE(topic, nullptr);
    f.focus(topic, 3);
    // With the generator repaired, the same command succeeds without a box and adds an eighth row.
    f.window.actNewExecute(1);
    EXPECT_TRUE(none.Requests.empty());
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 8);
}

// The trigger raises only on an update that matches failWhen, so each command's first write
// succeeds and its second fails. An unchanged storedRows proves the first write was rolled back
// with it.
TEST(StoredRows, EachPlanCommandIsOneTransaction)
{
    // A trigger makes the command's second write fail: nothing of the first may stay.
    const struct {
        const char *name;
        // Spliced into the trigger's IF, so it must be valid PSQL.
        const char *failWhen; // condition on OLD and NEW of an updated theme_plan row
        std::function<void(MainFixture &)> act;
    } cases[] = {
        {"insert, then the siblings renumbered", "NEW.order_position <> OLD.order_position",
         [](MainFixture &f) {
             f.focus(f.nt1, 3);
             f.window.actNewExecute(1);
         }},
        {"move into the previous section: positions, then the row's parent", "NEW.id_parent <> OLD.id_parent",
         [](MainFixture &f) {
             f.focus(f.nt3, 3);
             f.window.DoMoveElementExecute(-1);
         }},
        {"delete, then the siblings renumbered", "NEW.order_position <> OLD.order_position",
         [](MainFixture &f) {
             f.focus(f.nt1, 3);
             f.window.actDeleteExecute();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MainFixture f;
        f.db.exec(QStringLiteral("CREATE EXCEPTION injected_failure 'injected'"));
        f.db.exec(QStringLiteral("CREATE TRIGGER theme_plan_fail FOR theme_plan BEFORE UPDATE AS BEGIN "
                                 "IF (%1) THEN EXCEPTION injected_failure; END")
                      .arg(QLatin1String(c.failWhen)));
        const QStringList before = storedRows(f.db);
        testutil::MessageBoxRecorder boxes;
        // Confirmations are answered yes, so the delete goes on to its writes.
        boxes.DefaultAnswer = {mrYes, false};
        c.act(f);
        ASSERT_FALSE(boxes.Requests.empty());
        EXPECT_EQ(boxes.Requests.back().Type, mtError);
        EXPECT_EQ(storedRows(f.db), before);
        // The window shows what is stored.
        EXPECT_EQ(f.vst->TotalCount(), 7);
    }
}

// A row just added whose first title the file refuses is not left stored untitled;
// one the file can hold is stored with its title.
TEST(StoredText, AWin1251FileRefusesTheTitleOfANewRowAndTheRowGoes)
{
    // The same scenario, committed once with Tab and once with Return.
    for (const bool tab : {false, true}) {
        SCOPED_TRACE(tab ? "Tab" : "Enter");
        MainFixture f(10, QStringLiteral("WIN1251"));
        const QStringList before = storedRows(f.db);
        const int shown = f.vst->TotalCount();
        f.focus(f.nt1, 3);
        testutil::MessageBoxRecorder boxes;
        f.window.actNewExecute(1);
        ASSERT_NE(f.editor(), nullptr);
        // The title includes ² and π, which the file refuses. The row just added must then go,
        // rather than stay stored without a title.
        typeInto(f.editor(), QStringLiteral("Тема x² π"));
        QTest::keyClick(f.editor(), tab ? Qt::Key_Tab : Qt::Key_Return);
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_TRUE(boxes.Requests[0].Text.contains(QStringLiteral("не может сохранить эти символы: ² π")))
            << boxes.Requests[0].Text.toStdString();
        EXPECT_EQ(storedRows(f.db), before);
        EXPECT_EQ(f.vst->TotalCount(), shown);
        EXPECT_FALSE(f.vst->IsEditing());
        EXPECT_EQ(f.window.FocusedElement(), f.t2); // as after a delete, the next row

        // The next row is stored with its title; an edit of it is an ordinary one.
        f.window.actNewExecute(1);
        ASSERT_NE(f.editor(), nullptr);
        typeInto(f.editor(), QStringLiteral("Ёж «№»"));
        QTest::keyClick(f.editor(), Qt::Key_Return);
        EXPECT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(f.db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp > 7")),
                  QStringList{QStringLiteral("Ёж «№»")});
        // Editing that row with a refused character is handled like any edit: one more box, and
        // the stored title is unchanged.
        f.vst->EditNode(f.vst->FocusedNode(), 3);
        ASSERT_NE(f.editor(), nullptr);
        typeInto(f.editor(), QStringLiteral("π"));
        QTest::keyClick(f.editor(), Qt::Key_Return);
        EXPECT_EQ(boxes.Requests.size(), 2u);
        EXPECT_EQ(f.db.column(QStringLiteral("SELECT title FROM theme_plan WHERE idtp > 7")),
                  QStringList{QStringLiteral("Ёж «№»")});
    }
}

TEST(StoredRows, UnreachableRowsAreReportedNeverDeleted)
{
    MainFixture f;
    // 20 hangs below a row that does not exist, with a topic of its own; 30 and 31 are each other's parent.
    f.db.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, kind) VALUES (20, 999, 'Сирота', 0, 2)"));
    f.db.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, kind) VALUES (21, 20, 'Тема', 5, 3)"));
    f.db.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, kind) VALUES (30, 31, 'Цикл', 2)"));
    f.db.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, kind) VALUES (31, 30, 'Цикл', 2)"));
    testutil::MessageBoxRecorder boxes;
    // Loading gives one warning. The tree shows only the 7 reachable rows, the log names all four
    // ids, and the table still holds 7 + 4 = 11 rows.
    f.window.LoadPlanTree();
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Type, mtWarning);
    EXPECT_EQ(f.vst->TotalCount(), 7);
    EXPECT_TRUE(runLog().contains(QStringLiteral("idtp 20, 21, 30, 31")));
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 11);
}

} // namespace

namespace {

TEST(StoredPages, ACipherThatGivesNothingBackIsDamaged)
{
    AppFolder app;
    TempDatabase t;
    // Enciphered words whose length word is 0: the plain data would be empty.
    TLongWordDynArray words = StrToLongs(QByteArray("a page that says it is empty"), false);
    // Appends the zero word, so decryption yields empty plain data.
    words.push_back(0);
    TLongWordDynArray key = StrToLongs(BlobKeyText(), false);
    XXTEAEncrypt(words, key);
    const QByteArray cipher = LongsToStr(words, false);
    QByteArray plain = cipher;
    // Decryption itself succeeds but gives an empty array, the case the reader must count as
    // damaged.
    ASSERT_TRUE(XXTEADecryptStream(plain, BlobKeyText()));
    ASSERT_TRUE(plain.isEmpty());

    // Stores the cipher straight into the table as page 1 of programme 7, without going through
    // the save code.
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind, body) VALUES (1, 7, 2, :b)"), {{"B", cipher}});
    TPlanElement programme;
    programme.Id = 7;
    QList<int> damaged;
    // The third argument collects the ids of pages that could not be read; page 1 must be listed.
    ReadPlanElementRVFs(&programme, nullptr, &damaged);
    EXPECT_EQ(damaged, QList<int>{1});
    TPlanElement again;
    again.Id = 7;
    // Without a list to fill, the read returns false and loads no pages.
    EXPECT_FALSE(ReadPlanElementRVFs(&again));
    EXPECT_EQ(again.RVFs.Count(), 0);
}

} // namespace

#include "Ini/IniFile.h"
#include "uGlobals.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(StoredSettings, AHugeFontSizeFallsBackToItsDefaultAndIsReadOnce)
{
    AppFolder app(false);
    testutil::writeAnsi(app.path() + "workprogram.ini",
                        QStringLiteral("[Main]\nFontSize=") + QString(16 << 20, QLatin1Char('7')) + QStringLiteral("\n"));
    app.initialize();
    EXPECT_EQ(ProgramFontSize(), 10);
    EXPECT_EQ(ProgramFontSize(), 10);
    // A change is seen at once; so is a value that is no number, or is out of range.
    const struct {
        const char *value;
        int size;
    } cases[] = {{"14", 14}, {" 12 ", 12}, {"abc", 10}, {"", 10}, {"99", 20}, {"-3", 6}, {"12.5", 10}};
    for (const auto &c : cases) {
        ProgramSettings->SetValue(QStringLiteral("FontSize"), QString::fromLatin1(c.value));
        EXPECT_EQ(ProgramFontSize(), c.size) << c.value;
    }
}

// Makes a folder take no new file while the files in it stay writable, until it goes.
class ClosedFolder {
public:
    // Without root, mode 0555 drops the folder's write bits, so no file can be created in it while
    // existing files keep their own modes. Root ignores those bits, so the immutable flag is used
    // instead.
    explicit ClosedFolder(const QString &path) : m_path(path.toLocal8Bit())
    {
        if (geteuid() != 0) {
            m_closed = chmod(m_path.constData(), 0555) == 0;
            return;
        }
        // The super-user writes anywhere: an immutable folder still lets its files change.
        const int fd = open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // Reads the current flags first, so only the immutable bit is added and the rest are kept.
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_closed = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
    }
    // Undoes only what the constructor did; with m_closed false, nothing was changed. Without root
    // the mode is set to 0755, whatever it was before.
    ~ClosedFolder()
    {
        if (!m_closed)
            return;
        if (geteuid() != 0) {
            chmod(m_path.constData(), 0755);
            return;
        }
        const int fd = open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
    }
    bool closed() const { return m_closed; }

private:
    QByteArray m_path;
    // True only when the folder was actually closed to new files.
    bool m_closed = false;
};

TEST(StoredSettings, AWritableFileInAClosedFolderIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/workprogram.ini";
    testutil::writeAnsi(file, QStringLiteral("[Main]\nFontSize=10\n"));
    {
        ClosedFolder closed(dir.path());
        // Skips the test when the folder could not be closed here.
        if (!closed.closed())
            GTEST_SKIP() << "the folder could not be closed to new files here";
        // Confirms that the folder refuses new files, so the save below can succeed only by
        // writing the existing file in place.
        ASSERT_FALSE(QFile(dir.path() + "/probe").open(QIODevice::WriteOnly));
        IniFile ini(file);
        ini.writeString(QStringLiteral("Main"), QStringLiteral("FontSize"), QStringLiteral("14"));
        ini.writeString(QStringLiteral("Main"), QStringLiteral("Шрифт"), QStringLiteral("Times New Roman"));
        EXPECT_TRUE(ini.save(file)) << ini.errorString().toStdString();
    }
    // The saved file has CRLF line endings and the changed FontSize, with the new key after it.
    // The Cyrillic key must survive the ANSI encoding.
    EXPECT_EQ(testutil::readAnsi(file), QStringLiteral("[Main]\r\nFontSize=14\r\nШрифт=Times New Roman\r\n"));

}

} // namespace
