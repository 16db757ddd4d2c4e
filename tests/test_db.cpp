/*
 * Tests the Firebird data layer against a fresh temporary database for each test: the schema and
 * its triggers and procedure, commands run through RunDBCmd in their own or a lent transaction,
 * blob enciphering, the NextId and RecordExists routines, failure causes shown to the user, and
 * opening the database file. Each test command sets its SQL and then does its work inside Guarded.
 * Guarded's bool result is what the tests check, and an exception thrown inside it becomes false.
 * Commands built with a null transaction use the database that TempDatabase makes current.
 */
#include "testutil.h"
#include "uDB.h"
#include "uDebug.h"
#include "uGlobals.h"
#include "uXXTEA.h"
#include "uZvKestrin.h"
#include "uZvLogger.h"
#include "udmDB.h"

#include <QFile>
#include <QFileInfo>

#include <ibase.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using testutil::TempDatabase;

namespace {

// Inserts one card row; Fails on purpose when Boom is set (after its insert).
class TTestInsertCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    // Id and Name go to the IDI and LAST_NAME parameters; Boom makes Execute fail after the row is
    // inserted.
    int Id = 0;
    QString Name;
    bool Boom = false;
    // The SQL names its parameters :idi and :last_name, and they are looked up as IDI and
    // LAST_NAME, in upper case.
    bool Execute() override
    {
        SetSQL(QStringLiteral("INSERT INTO info (idi, last_name) VALUES (:idi, :last_name)"));
        return Guarded([&] {
            ParamByName(QStringLiteral("IDI")).SetInteger(Id);
            ParamByName(QStringLiteral("LAST_NAME")).SetString(Name);
            Exec();
            // The throw comes after Exec, so the row is already in the transaction; the tests read
            // from this whether a failure undoes work already done.
            if (Boom)
                throw FbError(QStringLiteral("boom"));
        });
    }
};

class TTestReadNameCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    int Id = 0;
    // The default value lets a test see that a read which found no row left its target as it was.
    QString Name = QStringLiteral("unchanged");
    bool Execute() override
    {
        SetSQL(QStringLiteral("SELECT last_name FROM info WHERE idi = :idi"));
        return Guarded([&] {
            ParamByName(QStringLiteral("IDI")).SetInteger(Id);
            // Exec is true only when a row came back, so a missing id leaves Name alone and still
            // succeeds.
            if (Exec())
                Name = FieldByName(QStringLiteral("LAST_NAME")).AsString();
        });
    }
};

// Writes a page blob and reads it back through the cipher.
class TTestBlobWriteCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    int Id = 0;
    QByteArray Data;
    // WriteBlob stores Data enciphered and does not change Data itself (BlobsAreStoredEnciphered
    // checks both).
    bool Execute() override
    {
        SetSQL(QStringLiteral("INSERT INTO body (idb, id_parent, title, body, kind, flags) "
                              "VALUES (:idb, 1, '', :body, 1, 0)"));
        return Guarded([&] {
            ParamByName(QStringLiteral("IDB")).SetInteger(Id);
            WriteBlob(QStringLiteral("BODY"), Data);
            Exec();
        });
    }
};

class TTestBlobReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    int Id = 0;
    // The default stays in place when no row is found or when the read fails before ReadBlob
    // finishes.
    QByteArray Data = "unchanged";
    bool Execute() override
    {
        SetSQL(QStringLiteral("SELECT body FROM body WHERE idb = :idb"));
        return Guarded([&] {
            ParamByName(QStringLiteral("IDB")).SetInteger(Id);
            if (Exec())
                ReadBlob(QStringLiteral("BODY"), Data);
        });
    }
};

// Runs two nested inserts in its own transaction; the second may fail.
class TTestOuterCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    bool SecondFails = false;
    // Row 1 goes in first, then two nested commands get this command's Transaction, so all three
    // share one transaction.
    bool Execute() override
    {
        SetSQL(QStringLiteral("INSERT INTO info (idi, last_name) VALUES (1, 'outer')"));
        return Guarded([&] {
            Exec();
            // NestedResult turns a nested false into a false result for the outer command without
            // aborting it; the rows already written still commit.
            NestedResult(RunDBCmd<TTestInsertCmd>(Transaction, [](TTestInsertCmd &c) {
                c.Id = 2;
                c.Name = QStringLiteral("nested");
            }));
            NestedResult(RunDBCmd<TTestInsertCmd>(Transaction, [&](TTestInsertCmd &c) {
                c.Id = SecondFails ? 1 : 3; // 1 clashes with the outer row
                c.Name = QStringLiteral("nested 2");
            }));
        });
    }
};

// A null tr makes the command run in its own transaction and commit; a lent tr is left open for
// its owner.
bool insertName(int id, const QString &name, FbTransaction *tr = nullptr, bool boom = false)
{
    return RunDBCmd<TTestInsertCmd>(tr, [&](TTestInsertCmd &c) {
        c.Id = id;
        c.Name = name;
        c.Boom = boom;
    });
}

// Calls Execute directly rather than going through RunDBCmd; ok receives Execute's own result.
QString readName(int id, bool *ok = nullptr)
{
    TTestReadNameCmd c(nullptr);
    c.Id = id;
    const bool r = c.Execute();
    if (ok)
        *ok = r;
    return c.Name;
}

TEST(DBSchema, TablesColumnsGeneratorsAndProcedure)
{
    TempDatabase t;
    const QStringList tables = t.column(QStringLiteral(
        "SELECT TRIM(rdb$relation_name) FROM rdb$relations WHERE rdb$system_flag = 0 ORDER BY 1"));
    // Only user relations count (system_flag 0), so these four tables are the whole schema.
    EXPECT_EQ(tables, (QStringList{"BODY", "DIRECTORY", "INFO", "THEME_PLAN"}));
    const auto columns = [&](const char *table) {
        return t.column(QStringLiteral("SELECT TRIM(rdb$field_name) FROM rdb$relation_fields "
                                       "WHERE rdb$relation_name = :t ORDER BY rdb$field_position"),
                        {{"T", QString::fromLatin1(table)}});
    };
    EXPECT_EQ(columns("THEME_PLAN"), (QStringList{"IDTP", "ID_PARENT", "TITLE", "HOURS", "CHECK_HOURS",
                                                  "ORDER_POSITION", "DESCRIPTION", "BODY", "KIND", "FLAGS"}));
    EXPECT_EQ(columns("BODY"), (QStringList{"IDB", "ID_PARENT", "TITLE", "BODY", "KIND", "FLAGS"}));
    EXPECT_EQ(columns("INFO"),
              (QStringList{"IDI", "LAST_NAME", "FIRST_NAME", "SECOND_NAME", "DEPARTMENT", "DEGREE", "CATEGORY",
                           "EXPERIENCE", "BOOK_AUTHOR", "BOOK_TITLE", "BOOK_STATUS", "BOOK_PRINTING_HOUSE",
                           "BOOK_YEAR", "UMK_TITLE"}));
    EXPECT_EQ(columns("DIRECTORY"),
              (QStringList{"IDD", "ID_PARENT", "ORDER_POSITION", "TITLE", "DESCRIPTION", "KIND", "FLAGS"}));
    EXPECT_EQ(t.column(QStringLiteral("SELECT TRIM(rdb$generator_name) FROM rdb$generators "
                                      "WHERE rdb$system_flag = 0 ORDER BY 1")),
              (QStringList{"GEN_BODY_ID", "GEN_DIRECTORY_ID", "GEN_INFO_ID", "GEN_THEME_PLAN_ID"}));
    // Parameter type 1 selects output parameters, so NEW_ID is the procedure's only output.
    EXPECT_EQ(t.column(QStringLiteral("SELECT TRIM(rdb$parameter_name) FROM rdb$procedure_parameters "
                                      "WHERE rdb$procedure_name = 'SP_CLONE_PLAN' AND rdb$parameter_type = 1")),
              QStringList{"NEW_ID"});
    EXPECT_EQ(t.column(QStringLiteral("SELECT TRIM(rdb$character_set_name) FROM rdb$database")),
              QStringList{"UTF8"});
}

TEST(DBSchema, DeleteTakesSubtreeAndPages)
{
    TempDatabase t;
    // programme 1 > section 2 > topics 3, 4; programme 10 stays; 5 hangs at NULL.
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (1, 0, 1)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (2, 1, 2)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (3, 2, 3)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (4, 2, 3)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (10, 0, 1)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (11, 10, 2)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (5, NULL, 1)"));
    // Pages 1 to 5 hang under programme 1 and page 6 under programme 10, so the delete below must
    // remove exactly pages 1 to 5.
    for (int k = 1; k <= 5; ++k)
        t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind) VALUES (:idb, 1, :k)"), {{"IDB", k}, {"K", k}});
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind) VALUES (6, 10, 1)"));

    t.exec(QStringLiteral("DELETE FROM theme_plan WHERE idtp = 1"));
    // Sections and topics under 1 go too, while 5 with a NULL parent and programme 10's subtree
    // stay.
    EXPECT_EQ(t.column(QStringLiteral("SELECT idtp FROM theme_plan ORDER BY idtp")), (QStringList{"5", "10", "11"}));
    EXPECT_EQ(t.column(QStringLiteral("SELECT idb FROM body")), QStringList{"6"});

    // A section alone: its topics go, its programme stays.
    t.exec(QStringLiteral("DELETE FROM theme_plan WHERE idtp = 11"));
    EXPECT_EQ(t.column(QStringLiteral("SELECT idtp FROM theme_plan ORDER BY idtp")), (QStringList{"5", "10"}));

    t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, kind) VALUES (1, 0, 1)"));
    t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, kind) VALUES (2, 1, 1)"));
    t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, kind) VALUES (3, 2, 0)"));
    t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, kind) VALUES (4, 0, 0)"));
    // Directory 1 takes 2 and, through 2, its entry 3; entry 4 under the root stays.
    t.exec(QStringLiteral("DELETE FROM directory WHERE idd = 1"));
    EXPECT_EQ(t.column(QStringLiteral("SELECT idd FROM directory")), QStringList{"4"});
}

TEST(DBSchema, NoRowIsItsOwnParent)
{
    TempDatabase t;
    EXPECT_THROW(t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (7, 7, 1)")), FbError);
    EXPECT_THROW(t.exec(QStringLiteral("INSERT INTO directory (idd, id_parent, kind) VALUES (7, 7, 1)")), FbError);
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (7, 0, 1)"));
    EXPECT_THROW(t.exec(QStringLiteral("UPDATE theme_plan SET id_parent = 7 WHERE idtp = 7")), FbError);
}

TEST(DBSchema, CloneProgrammeWithSubtreeAndPages)
{
    TempDatabase t;
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, order_position, kind, body) "
                          "VALUES (1, 0, 'Программа', 0, 100, 1, :b)"),
           {{"B", QByteArray("\x01\x02\x00\x03", 4)}});
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, order_position, kind) VALUES (2, 1, 'Раздел', 100, 2)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, order_position, kind) VALUES (3, 2, 'Тема 1', 4, 100, 3)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, order_position, kind) VALUES (4, 2, 'Тема 2', 6, 200, 3)"));
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, order_position, kind) VALUES (5, 0, 'Другая', 200, 1)"));
    for (int k = 1; k <= 5; ++k)
        t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, title, kind, body) VALUES (:idb, 1, '', :k, :b)"),
               {{"IDB", k}, {"K", k}, {"B", QByteArray(1000 * k, char('a' + k))}});
    // Both generators are moved on by 100, so every id made by the clone lies above the seeded
    // ids; the ASSERT_GT relies on this.
    t.scalar(QStringLiteral("SELECT GEN_ID(gen_theme_plan_id, 100) FROM rdb$database"));
    t.scalar(QStringLiteral("SELECT GEN_ID(gen_body_id, 100) FROM rdb$database"));

    // A copied programme keeps parent 0 and takes order_position 101, one past its original's 100
    // and still before the next programme at 200.
    const qint64 copy = t.scalar(QStringLiteral("SELECT new_id FROM sp_clone_plan(1, NULL)"));
    ASSERT_GT(copy, 100);
    EXPECT_EQ(t.column(QStringLiteral("SELECT COALESCE(id_parent, 0) || ':' || title || ':' || order_position "
                                      "FROM theme_plan WHERE idtp = :id"),
                       {{"ID", copy}}),
              QStringList{"0:Программа:101"});
    // Five seeded rows plus four copies (programme, section, two topics) make 9.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan")), 9);
    EXPECT_EQ(t.column(QStringLiteral("SELECT s.title || '/' || tp.title || '/' || tp.hours FROM theme_plan s "
                                      "JOIN theme_plan tp ON tp.id_parent = s.idtp WHERE s.id_parent = :id "
                                      "ORDER BY tp.order_position"),
                       {{"ID", copy}}),
              (QStringList{"Раздел/Тема 1/4", "Раздел/Тема 2/6"}));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM body WHERE id_parent = :id"), {{"ID", copy}}), 5);
    // Each copied page matches one original page in both kind and bytes, so all five were copied
    // unchanged.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM body a JOIN body b ON a.kind = b.kind AND a.body = b.body "
                                      "WHERE a.id_parent = 1 AND b.id_parent = :id"),
                       {{"ID", copy}}),
              5);
    // The programme's own body, which holds a zero byte, is copied byte for byte.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan WHERE idtp = :id AND body = :b"),
                       {{"ID", copy}, {"B", QByteArray("\x01\x02\x00\x03", 4)}}),
              1);

    // A topic lands beside its original, right after it.
    const qint64 topic = t.scalar(QStringLiteral("SELECT new_id FROM sp_clone_plan(3, NULL)"));
    EXPECT_EQ(t.column(QStringLiteral("SELECT id_parent || ':' || order_position FROM theme_plan WHERE idtp = :id"),
                       {{"ID", topic}}),
              QStringList{"2:101"});
    // No such row: no row back.
    EXPECT_TRUE(t.column(QStringLiteral("SELECT new_id FROM sp_clone_plan(999, NULL)")).isEmpty());
}

TEST(DBSchema, LongTextsFit)
{
    TempDatabase t;
    // Both letters take two bytes in UTF-8, so the title is 3000 bytes and the description 400000
    // bytes.
    const QString title(1500, QChar(0x0416));          // Ж
    const QString description(200000, QChar(0x044F)); // я
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, description, kind) VALUES (1, 0, :t, :d, 1)"),
           {{"T", title}, {"D", description}});
    EXPECT_EQ(t.column(QStringLiteral("SELECT title FROM theme_plan")), QStringList{title});
    EXPECT_EQ(t.column(QStringLiteral("SELECT description FROM theme_plan")), QStringList{description});
}

TEST(DBLayer, ParametersAreBoundNeverPasted)
{
    TempDatabase t;
    const QString evil = QStringLiteral("x'); DELETE FROM info; --");
    t.exec(QStringLiteral("INSERT INTO info (idi, last_name) VALUES (1, 'keep')"));
    // The same :name appears twice and both places take one bound value; the text is stored as it
    // is, and no statement inside it runs.
    t.exec(QStringLiteral("INSERT INTO info (idi, last_name, first_name) VALUES (:idi, :name, :name)"),
           {{"IDI", 2}, {"NAME", evil}});
    // Row 1 has no first_name and reads back as an empty string.
    EXPECT_EQ(t.column(QStringLiteral("SELECT first_name FROM info ORDER BY idi")), (QStringList{"", evil}));
    // Names inside literals and comments are no parameters.
    EXPECT_EQ(t.column(QStringLiteral("SELECT ':notaparam' FROM rdb$database /* :nor */ WHERE 1 = :one"),
                       {{"ONE", 1}}),
              QStringList{":notaparam"});
    // NULL binds as NULL.
    t.exec(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, kind) VALUES (1, :p, 1)"), {{"P", QVariant()}});
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM theme_plan WHERE id_parent IS NULL")), 1);
}

TEST(DBLayer, TextIsUnicode)
{
    TempDatabase t;
    const QString cyr = QStringLiteral("Ёжик в тумане: «№ 1» — Щ");
    const QString foreign = QStringLiteral("Greek Ω and 中文");
    ASSERT_TRUE(insertName(1, cyr));
    ASSERT_TRUE(insertName(2, foreign));
    EXPECT_EQ(readName(1), cyr);
    EXPECT_EQ(readName(2), foreign);
    // Stored as UTF-8.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT OCTET_LENGTH(last_name) FROM info WHERE idi = 1")), cyr.toUtf8().size());
    // A fixed-width text keeps its own characters, without the padding of the wider byte buffer.
    EXPECT_EQ(t.column(QStringLiteral("SELECT CAST(:s AS CHAR(4)) FROM rdb$database"), {{"S", QStringLiteral("Ω√")}}),
              QStringList{QStringLiteral("Ω√  ")});
}

TEST(DBCommands, OwnTransactionCommitsAndFailureRollsBack)
{
    TempDatabase t;
    EXPECT_TRUE(insertName(1, QStringLiteral("Иванов")));
    bool ok = false;
    EXPECT_EQ(readName(1, &ok), QStringLiteral("Иванов"));
    EXPECT_TRUE(ok);

    // The row went in, then the command failed: nothing of it is committed.
    EXPECT_FALSE(insertName(2, QStringLiteral("Петров"), nullptr, true));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 1);
    // A constraint violation fails the same way.
    EXPECT_FALSE(insertName(1, QStringLiteral("again")));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 1);

    // A read without a row is no failure and leaves its target alone.
    EXPECT_EQ(readName(99, &ok), QStringLiteral("unchanged"));
    EXPECT_TRUE(ok);
}

// A command given a lent transaction starts it when needed but never commits or rolls it back,
// even when it fails.
TEST(DBCommands, BorrowedTransactionIsLeftToTheLender)
{
    TempDatabase t;
    FbTransaction tr(&t.db());
    tr.Params = WriteTransactionParams();
    EXPECT_TRUE(insertName(1, QStringLiteral("a"), &tr));
    EXPECT_TRUE(tr.InTransaction()); // started by the command, not committed
    EXPECT_FALSE(insertName(2, QStringLiteral("b"), &tr, true));
    EXPECT_TRUE(tr.InTransaction()); // a failure does not touch it either
    // The test's own query sees only committed rows, so nothing shows until the lender commits.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 0);
    tr.Commit();
    // Row 2 is counted too: its command failed after inserting, and because the transaction was
    // lent, the insert stayed in it.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 2);

    tr.StartTransaction();
    EXPECT_TRUE(insertName(3, QStringLiteral("c"), &tr));
    // Rolling back the lent transaction removes row 3 even though its command succeeded.
    tr.Rollback();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 2);
}

TEST(DBCommands, NestedCommandsShareTheOuterTransaction)
{
    {
        TempDatabase t;
        EXPECT_TRUE(RunDBCmd<TTestOuterCmd>(nullptr, [](TTestOuterCmd &) {}));
        EXPECT_EQ(t.column(QStringLiteral("SELECT last_name FROM info ORDER BY idi")),
                  (QStringList{"outer", "nested", "nested 2"}));
    }
    {
        // The failing nested run makes the outer result false; what succeeded is committed.
        TempDatabase t;
        // The second nested insert reuses id 1 and fails; the outer row and the first nested row
        // still commit.
        EXPECT_FALSE(RunDBCmd<TTestOuterCmd>(nullptr, [](TTestOuterCmd &c) { c.SecondFails = true; }));
        EXPECT_EQ(t.column(QStringLiteral("SELECT last_name FROM info ORDER BY idi")),
                  (QStringList{"outer", "nested"}));
    }
}

// IsSelect recognises only "SELECT" written in upper case; other SQL is run by Exec as a
// statement.
TEST(DBCommands, LowerCaseSelectIsExecutedNotOpened)
{
    TempDatabase t;
    class Cmd : public TDBReadCmd {
    public:
        using TDBReadCmd::TDBReadCmd;
        QString Sql;
        bool Opened = false, ExecResult = false;
        bool Execute() override
        {
            SetSQL(Sql);
            return Guarded([&] {
                ExecResult = Exec();
                Opened = Query->Active() && Query->FieldCount() > 0 && IsSelect();
            });
        }
    };
    Cmd upper(nullptr);
    upper.Sql = QStringLiteral("SELECT idi FROM info");
    EXPECT_TRUE(upper.Execute());
    // On an empty table Exec finds no row and returns false, yet the command succeeds.
    EXPECT_FALSE(upper.ExecResult); // empty table
    EXPECT_TRUE(upper.IsSelect());

    Cmd lower(nullptr);
    lower.Sql = QStringLiteral("select idi from info");
    EXPECT_FALSE(lower.IsSelect());
    EXPECT_TRUE(lower.Execute());
    // Run as a statement, the lower-case query makes Exec return true although the table has no
    // rows.
    EXPECT_TRUE(lower.ExecResult);
}

TEST(DBCommands, BlobsAreStoredEnciphered)
{
    TempDatabase t;
    QByteArray plain("rich text\0with zeros", 20);
    // 20 bytes repeated 300 times give 6000 bytes, zero bytes included.
    plain = plain.repeated(300);
    TTestBlobWriteCmd w(nullptr);
    w.Id = 1;
    w.Data = plain;
    ASSERT_TRUE(w.Execute());
    EXPECT_EQ(w.Data, plain); // the caller's bytes stay plain

    FbTransaction tr(&t.db());
    tr.Params = ReadTransactionParams();
    tr.StartTransaction();
    FbQuery q(&t.db(), &tr);
    q.SetSQL(QStringLiteral("SELECT body FROM body WHERE idb = 1"));
    q.Open();
    QByteArray stored = q.FieldByName(QStringLiteral("BODY")).AsBytes();
    q.Close();
    tr.Commit();
    // The stored size is the plain size rounded up to a multiple of 4 plus 4 more bytes: 6000
    // gives 6004.
    EXPECT_EQ(stored.size(), (plain.size() + 3) / 4 * 4 + 4);
    EXPECT_FALSE(stored.contains("rich text"));
    // XXTEADecryptStream deciphers in place with the same key and returns whether the stream was
    // valid.
    ASSERT_TRUE(XXTEADecryptStream(stored, DefaultBlobKey));
    EXPECT_EQ(stored, plain);

    TTestBlobReadCmd r(nullptr);
    r.Id = 1;
    ASSERT_TRUE(r.Execute());
    EXPECT_EQ(r.Data, plain);

    // Empty stream and NULL: empty both ways.
    TTestBlobWriteCmd w2(nullptr);
    w2.Id = 2;
    ASSERT_TRUE(w2.Execute());
    TTestBlobReadCmd r2(nullptr);
    r2.Id = 2;
    ASSERT_TRUE(r2.Execute());
    EXPECT_TRUE(r2.Data.isEmpty());
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind) VALUES (3, 1, 1)"));
    TTestBlobReadCmd r3(nullptr);
    r3.Id = 3;
    ASSERT_TRUE(r3.Execute());
    EXPECT_TRUE(r3.Data.isEmpty());
}

TEST(DBCommands, DamagedBlobFailsTheRead)
{
    TempDatabase t;
    t.exec(QStringLiteral("INSERT INTO body (idb, id_parent, kind, body) VALUES (1, 1, 1, :b)"),
           {{"B", QByteArray("plain bytes that were never enciphered")}});
    TTestBlobReadCmd r(nullptr);
    r.Id = 1;
    EXPECT_FALSE(r.Execute());
}

TEST(DBCommands, BlobKeyComesFromGlobalSettings)
{
    testutil::AppFolder app;
    // With fresh settings the key is DefaultBlobKey; once BlobKey is set in GlobalSettings, that
    // value is used instead.
    EXPECT_EQ(BlobKeyText(), QByteArray(DefaultBlobKey));
    GlobalSettings->SetValue(QStringLiteral("BlobKey"), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(BlobKeyText(), QByteArray("{00000000-0000-0000-0000-000000000001}"));
    // The shipped Global.ini holds the built-in value.
    const QString shipped = testutil::readAnsi(QStringLiteral(WP_SOURCE_DIR "/Resources/Global.ini"));
    EXPECT_TRUE(shipped.contains(QStringLiteral("BlobKey=") + QString::fromLatin1(DefaultBlobKey)));
    EXPECT_EQ(QByteArray(DefaultBlobKey).size(), 38);
}

TEST(DBRoutines, NextIdAndRecordExists)
{
    TempDatabase t;
    // Each generator counts on its own from 1.
    EXPECT_EQ(NextId(QStringLiteral("GEN_INFO_ID")), 1);
    EXPECT_EQ(NextId(QStringLiteral("GEN_INFO_ID")), 2);
    EXPECT_EQ(NextId(QStringLiteral("GEN_BODY_ID")), 1);
    EXPECT_EQ(NextId(QStringLiteral("GEN_NOSUCH")), -1);
    // A name carrying further statement text fails like an unknown generator and yields -1.
    EXPECT_EQ(NextId(QStringLiteral("GEN_INFO_ID, 1) FROM rdb$database; --")), -1);

    ASSERT_TRUE(insertName(5, QStringLiteral("x")));
    EXPECT_TRUE(RecordExists(QStringLiteral("SELECT idi FROM info WHERE idi = :idi"), {{"IDI", 5}}));
    EXPECT_FALSE(RecordExists(QStringLiteral("SELECT idi FROM info WHERE idi = :idi"), {{"IDI", 6}}));
    // A query that cannot run gives false and throws nothing.
    EXPECT_FALSE(RecordExists(QStringLiteral("SELECT nosuch FROM info")));

    // Only committed rows are seen without a lent transaction.
    FbTransaction tr(&t.db());
    tr.Params = WriteTransactionParams();
    ASSERT_TRUE(insertName(6, QStringLiteral("y"), &tr));
    // Row 6 is still uncommitted in tr, so only a query run inside tr sees it; RecordExists leaves
    // tr active.
    EXPECT_FALSE(RecordExists(QStringLiteral("SELECT idi FROM info WHERE idi = 6")));
    EXPECT_TRUE(RecordExists(QStringLiteral("SELECT idi FROM info WHERE idi = 6"), {}, &tr));
    EXPECT_TRUE(tr.InTransaction());
    tr.Rollback();
}

TEST(DBRoutines, WithoutCurrentDatabaseEverythingFails)
{
    // false keeps this database from becoming current, so the only trace the hook receives comes
    // from the SetDatabase call below.
    TempDatabase t(false);
    QStringList hooks;
    const TDebugHook before = SetDebugHook([&](bool isError, const QString &text) {
        hooks << (isError ? QStringLiteral("error: ") : QStringLiteral("trace: ")) + text;
    });
    SetDatabase(&t.db());
    EXPECT_EQ(hooks, QStringList({"trace: БД назначена. " + t.db().DatabaseName}));
    hooks.clear();
    // Once the current database is cleared, every routine and command fails.
    SetDatabase(nullptr);
    EXPECT_EQ(NextId(QStringLiteral("GEN_INFO_ID")), -1);
    EXPECT_FALSE(RecordExists(QStringLiteral("SELECT idi FROM info")));
    EXPECT_FALSE(insertName(1, QStringLiteral("x")));
    bool ok = true;
    readName(1, &ok);
    EXPECT_FALSE(ok);
    // A command built without a database tells the debug hook, never the user.
    EXPECT_FALSE(hooks.isEmpty());
    for (const QString &h : hooks)
        EXPECT_EQ(h, "error: БД не назначена или назначена неверно!");
    // Restores the earlier hook so later tests report as before.
    SetDebugHook(before);
}

TEST(DBFailures, CausesAUserCanActOnAreNamedInRussian)
{
    const QString noSpace = FailureCauseText(TFailureCause::NoSpace);
    const QString readOnly = FailureCauseText(TFailureCause::ReadOnly);
    const QString locked = FailureCauseText(TFailureCause::Locked);
    EXPECT_TRUE(noSpace.contains("на диске закончилось свободное место"));
    EXPECT_TRUE(readOnly.contains("только для чтения"));
    EXPECT_TRUE(locked.contains("занят другой программой"));
    struct Case {
        const char *what;
        FbError error;
        QString words;
    };
    // Engine status codes and system error numbers map to three causes; other errors, including
    // this layer's own, map to no words.
    const Case cases[] = {
        {"a full disk, as the engine reports it", testutil::NoSpaceError("/x/DB.fdb"), noSpace},
        {"a quota used up", FbError("io", {isc_io_error, isc_io_write_err}, {EDQUOT}), noSpace},
        {"a read-only file system", FbError("io", {isc_io_error, isc_io_open_err}, {EROFS}), readOnly},
        {"no rights on the file", FbError("io", {isc_io_error, isc_io_open_err}, {EACCES}), readOnly},
        {"the file's rights refuse writing", FbError("no permission", {isc_no_priv}), readOnly},
        {"a read-only database", FbError("read-only", {isc_read_only_database}), readOnly},
        {"opened by another program's engine", FbError("lock", {isc_io_error, isc_already_opened}), locked},
        {"another error number", FbError("io", {isc_io_error, isc_io_read_err}, {EIO}), ""},
        {"a record held by another transaction", FbError("lock", {isc_lock_conflict, isc_update_conflict}), ""},
        {"this layer's own error", FbError("Транзакция не активна"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DBFailureWords(c.error), c.words);
        // NoteDBFailure remembers the cause; the next DBFailureText adds its words after CR LF and
        // forgets them, so a second call gives the bare text.
        NoteDBFailure(c.error);
        EXPECT_EQ(DBFailureText("Не сохранено."), c.words.isEmpty() ? "Не сохранено." : "Не сохранено.\r\n" + c.words);
        EXPECT_EQ(DBFailureText("Не сохранено."), "Не сохранено."); // told once
    }
    // Refused characters say more than the cause.
    const FbError refused("transliteration", {isc_transliteration_failed});
    // U+0100 lies outside Windows-1251, so the words name that code page rather than the general
    // cause.
    EXPECT_TRUE(DBFailureWords(refused, {QStringLiteral("x\u0100")}).contains("Windows-1251"));
}

TEST(DBFailures, AFailedCommandNamesTheCauseAndLogsTheEngineText)
{
    testutil::AppFolder app;
    TempDatabase t;
    ASSERT_TRUE(insertName(1, QStringLiteral("kept")));
    // The engine fails for real: the database file may not grow, and a page of
    // some megabytes needs new pages.
    TTestBlobWriteCmd w(nullptr);
    w.Id = 1;
    // Numbers are appended until Data reaches 4 << 20 bytes (4194304), enough that the write needs
    // new database pages.
    for (int i = 0; w.Data.size() < 4 << 20; ++i)
        w.Data += QByteArray::number(i * 7919 % 100003) + ' ';
    {
        // The limit is the file's present size, so any growth fails with EFBIG while reads still
        // work.
        testutil::FileSizeLimit limit(QFileInfo(t.fileName()).size());
        ASSERT_TRUE(limit.Works());
        EXPECT_FALSE(w.Execute());
        EXPECT_EQ(readName(1), "kept"); // reads still work
    }
    // The engine's own words are in the run log.
    ASSERT_NE(ZvLogger, nullptr);
    const QString log = testutil::readAnsi(ZvLogger->FileName);
    // The log holds the system's text for EFBIG, while the user only gets the cause.
    EXPECT_TRUE(log.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << log.toStdString();
    // Nothing half-written: the file may grow again, and the same write is whole.
    TTestBlobReadCmd r(nullptr);
    r.Id = 1;
    ASSERT_TRUE(r.Execute());
    // The failed write left no row, so the read finds nothing and Data keeps its default.
    EXPECT_EQ(r.Data, "unchanged");
    // With the limit lifted, the same write succeeds and reads back whole.
    ASSERT_TRUE(w.Execute());
    ASSERT_TRUE(r.Execute());
    EXPECT_EQ(r.Data, w.Data);

    // The engine's ENOSPC (a full disk) cannot be made without filling a file
    // system, so here the statement hook throws the engine's error as it reports it.
    {
        testutil::FullDisk full(t.fileName());
        EXPECT_FALSE(insertName(2, QStringLiteral("x")));
        // The hook fails exactly one statement; the cause text is given in place of the engine's
        // English message.
        EXPECT_EQ(full.Failures, 1);
        const QString text = DBFailureText(QStringLiteral("Не удалось сохранить."));
        EXPECT_EQ(text, "Не удалось сохранить.\r\n" + FailureCauseText(TFailureCause::NoSpace));
        EXPECT_FALSE(text.contains("No space left on device"));
    }
    // With the hook gone the insert succeeds, and the cause was already taken by the earlier
    // DBFailureText call.
    EXPECT_TRUE(insertName(2, QStringLiteral("x")));
    EXPECT_EQ(DBFailureText(QStringLiteral("Не удалось сохранить.")), "Не удалось сохранить.");
}

TEST(DBModule, OpenDatabaseReportsMissingAndBrokenFiles)
{
    testutil::AppFolder app;
    testutil::MessageBoxRecorder boxes;
    {
        TdmDB dm;
        EXPECT_FALSE(dm.OpenDatabase());
        // A missing file gives one error box naming the file and leaves the database unconnected.
        ASSERT_EQ(boxes.Requests.size(), 1u);
        EXPECT_EQ(boxes.Requests[0].Text, QStringLiteral("Отсутствет файл базы данных!\r\n") + DBFileName);
        EXPECT_EQ(boxes.Requests[0].Type, mtError);
        EXPECT_FALSE(dm.DB.Connected());
    }
    testutil::writeFile(DBFileName, QByteArray("not a database").repeated(100));
    {
        TdmDB dm;
        // A file with the right name but no database in it gives a second box with a different
        // text.
        EXPECT_FALSE(dm.OpenDatabase());
        ASSERT_EQ(boxes.Requests.size(), 2u);
        EXPECT_EQ(boxes.Requests[1].Text, QStringLiteral("Не удается открыть файл базы данных!\r\n") + DBFileName +
                                              QStringLiteral("\r\nПроверьте, возможно уже запущена другая копия этой программы."));
    }
    QFile::remove(DBFileName);
    TempDatabase made(false);
    // Disconnecting first frees the file so it can be copied into place as the application's
    // database.
    made.disconnect();
    ASSERT_TRUE(QFile::copy(made.fileName(), DBFileName));
    {
        TdmDB dm;
        EXPECT_TRUE(dm.OpenDatabase());
        // A valid file opens without another box.
        EXPECT_EQ(boxes.Requests.size(), 2u);
        EXPECT_TRUE(dm.DB.Connected());
    }
    // A database file that may not be written: the box says why.
    ASSERT_TRUE(QFile::setPermissions(DBFileName, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        TdmDB dm;
        EXPECT_FALSE(dm.OpenDatabase());
        ASSERT_EQ(boxes.Requests.size(), 3u);
        EXPECT_EQ(boxes.Requests[2].Text, QStringLiteral("Не удается открыть файл базы данных!\r\n") + DBFileName +
                                              QStringLiteral("\r\n") + FailureCauseText(TFailureCause::ReadOnly));
    }
    // Gives write permission back to the owner so the file can be removed afterwards.
    QFile::setPermissions(DBFileName, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
