// Reading and writing the work-programme card on a real database.
#include "testutil.h"
#include "uDBUser.h"

#include <gtest/gtest.h>

using testutil::TempDatabase;

namespace {

TUser sampleCard()
{
    TUser u;
    u.LastName = QStringLiteral("Иванова");
    u.FirstName = QStringLiteral("Мария");
    u.SecondName = QStringLiteral("Петровна");
    u.Department = QStringLiteral("МБОУ «Средняя школа № 5»");
    u.Degree = QStringLiteral("к. п. н.");
    u.Category = QStringLiteral("Первая квалификационная категория");
    u.Experience = 17;
    u.BookAuthor = QStringLiteral("Мордкович А. Г.");
    u.BookTitle = QStringLiteral("Алгебра. 7 класс");
    u.BookStatus = QStringLiteral("Рекомендовано");
    u.BookYear = 2019;
    u.BookPrintingHouse = QStringLiteral("Мнемозина");
    u.UmkTitle = QStringLiteral("Рабочая программа\nпо алгебре");
    return u;
}

void addRow(TempDatabase &t, int id, const QString &lastName)
{
    t.exec(QStringLiteral("INSERT INTO info (idi, last_name) VALUES (:idi, :n)"), {{"IDI", id}, {"N", lastName}});
}

QString lastNameOf(TempDatabase &t, int id)
{
    const QStringList names = t.column(QStringLiteral("SELECT last_name FROM info WHERE idi = :idi"), {{"IDI", id}});
    return names.value(0, QStringLiteral("<нет строки>"));
}

qint64 generatorValue(TempDatabase &t) { return t.scalar(QStringLiteral("SELECT GEN_ID(gen_info_id, 0) FROM rdb$database")); }

// The card as stored in a table of one row, read through the read command.
TUser storedCard()
{
    TUser u;
    EXPECT_TRUE(ReadUser(&u));
    return u;
}

} // namespace

TEST(DBUser, EmptyTableFirstSaveInsertsWithANewIdLaterSavesUpdate)
{
    TempDatabase t;
    t.exec(QStringLiteral("SET GENERATOR gen_info_id TO 40"));

    TUser card = sampleCard();
    const TUser before = card;
    EXPECT_TRUE(ReadUser(&card)); // no row: no failure, the card stays as it was
    EXPECT_EQ(card, before);

    ASSERT_TRUE(WriteUser(&card));
    EXPECT_EQ(card.Id, 41);
    EXPECT_EQ(generatorValue(t), 41);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 1);
    EXPECT_EQ(storedCard(), card); // every column round trip

    card.LastName = QStringLiteral("Петрова");
    card.Experience = 18;
    card.BookYear = 2020;
    ASSERT_TRUE(WriteUser(&card));
    EXPECT_EQ(card.Id, 41);
    EXPECT_EQ(generatorValue(t), 41); // no new key for an update
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 1);
    EXPECT_EQ(storedCard(), card);
}

TEST(DBUser, PresetIdIsInsertedWithoutTakingAGeneratorValue)
{
    TempDatabase t;
    TUser card = sampleCard();
    card.Id = 77;
    ASSERT_TRUE(WriteUser(&card));
    EXPECT_EQ(card.Id, 77);
    EXPECT_EQ(generatorValue(t), 0);
    EXPECT_EQ(lastNameOf(t, 77), card.LastName);
}

TEST(DBUser, RowsPresentChooseTheRowToUpdate)
{
    // (rows in the table, card id -> result, card id after, last names by row)
    struct Case {
        const char *name;
        int cardId;
        bool ok;
        int idAfter;
        QString name5, name9;
    } cases[] = {
        // The card's own row among several; the first row is left alone.
        {"own row", 9, true, 9, QStringLiteral("Первая"), QStringLiteral("Иванова")},
        // A card that was never stored takes the first row.
        {"no id yet", 0, true, 5, QStringLiteral("Иванова"), QStringLiteral("Вторая")},
        // An update that changes no row is a failure and changes nothing.
        {"no such row", 7, false, 7, QStringLiteral("Первая"), QStringLiteral("Вторая")},
    };
    for (const Case &c : cases) {
        TempDatabase t;
        addRow(t, 5, QStringLiteral("Первая"));
        addRow(t, 9, QStringLiteral("Вторая"));
        TUser card = sampleCard();
        card.Id = c.cardId;
        EXPECT_EQ(WriteUser(&card), c.ok) << c.name;
        EXPECT_EQ(card.Id, c.idAfter) << c.name;
        EXPECT_EQ(lastNameOf(t, 5), c.name5) << c.name;
        EXPECT_EQ(lastNameOf(t, 9), c.name9) << c.name;
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 2) << c.name;
        EXPECT_EQ(generatorValue(t), 0) << c.name;
    }
}

TEST(DBUser, ReadTakesTheFirstRow)
{
    TempDatabase t;
    addRow(t, 5, QStringLiteral("Первая"));
    addRow(t, 9, QStringLiteral("Вторая"));
    TUser card = sampleCard();
    ASSERT_TRUE(ReadUser(&card));
    const qint64 first = t.scalar(QStringLiteral("SELECT FIRST 1 idi FROM info"));
    EXPECT_EQ(card.Id, first);
    EXPECT_EQ(card.LastName, lastNameOf(t, int(first)));
    // Columns the row left at their defaults come back empty, not as the old values.
    EXPECT_EQ(card.BookTitle, QString());
    EXPECT_EQ(card.Experience, 0);
}

TEST(DBUser, FailedWritesLeaveTableAndCardAsTheyWere)
{
    // No generator value: nothing is written, the card keeps id 0.
    {
        TempDatabase t;
        t.exec(QStringLiteral("DROP GENERATOR gen_info_id"));
        TUser card = sampleCard();
        EXPECT_FALSE(WriteUser(&card));
        EXPECT_EQ(card.Id, 0);
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 0);
    }
    // A text longer than its column.
    {
        TempDatabase t;
        TUser card = sampleCard();
        card.LastName = QString(1001, QLatin1Char('a'));
        EXPECT_FALSE(WriteUser(&card));
        EXPECT_EQ(card.Id, 0);
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT COUNT(*) FROM info")), 0);
    }
    // The row is locked by a transaction still running; once it ends the write goes through.
    {
        TempDatabase t;
        addRow(t, 5, QStringLiteral("Первая"));
        FbTransaction other(&t.db());
        other.Params = WriteTransactionParams();
        other.StartTransaction();
        FbQuery lock(&t.db(), &other);
        lock.SetSQL(QStringLiteral("UPDATE info SET last_name = 'Занято' WHERE idi = 5"));
        lock.ExecSQL();
        TUser card = sampleCard();
        card.Id = 5;
        EXPECT_FALSE(WriteUser(&card));
        other.Rollback();
        EXPECT_EQ(lastNameOf(t, 5), QStringLiteral("Первая"));
        EXPECT_TRUE(WriteUser(&card));
        EXPECT_EQ(lastNameOf(t, 5), card.LastName);
    }
    // No database at all.
    {
        SetDatabase(nullptr);
        TUser card = sampleCard();
        const TUser before = card;
        EXPECT_FALSE(ReadUser(&card));
        EXPECT_FALSE(WriteUser(&card));
        EXPECT_EQ(card, before);
    }
}
