/*
 * Reads and writes the single card row of table info through two commands run by RunDBCmd. The
 * read command takes the first row only and copies it into the caller's TUser once every field has
 * been read, setting Found. The write command first runs that read as a probe. The probe's Found
 * chooses between UPDATE and INSERT, and its row lends its idi to a card with Id 0. Both bodies
 * run inside Guarded, and the FbError thrown inside stands for failure. The card's Id is written
 * back only after the guarded block succeeded.
 */
#include "uDBUser.h"

bool TDBUserReadCmd::Execute()
{
    // FIRST 1 limits the card to one row even if info holds several. With no ORDER BY, the
    // database decides which row comes first.
    SetSQL(QStringLiteral("SELECT FIRST 1 * FROM info"));
    return Guarded([&] {
        // Reset inside the guarded block so a reused command never reports an earlier row. A
        // failed Exec leaves it false and the card untouched.
        Found = false;
        if (!Exec())
            return;
        TUser read;
        read.Id = FieldByName(QStringLiteral("IDI")).AsInteger();
        read.LastName = FieldByName(QStringLiteral("LAST_NAME")).AsString();
        read.FirstName = FieldByName(QStringLiteral("FIRST_NAME")).AsString();
        read.SecondName = FieldByName(QStringLiteral("SECOND_NAME")).AsString();
        read.Department = FieldByName(QStringLiteral("DEPARTMENT")).AsString();
        read.Degree = FieldByName(QStringLiteral("DEGREE")).AsString();
        read.Category = FieldByName(QStringLiteral("CATEGORY")).AsString();
        read.Experience = FieldByName(QStringLiteral("EXPERIENCE")).AsInteger();
        read.BookAuthor = FieldByName(QStringLiteral("BOOK_AUTHOR")).AsString();
        read.BookTitle = FieldByName(QStringLiteral("BOOK_TITLE")).AsString();
        read.BookStatus = FieldByName(QStringLiteral("BOOK_STATUS")).AsString();
        read.BookYear = FieldByName(QStringLiteral("BOOK_YEAR")).AsInteger();
        read.BookPrintingHouse = FieldByName(QStringLiteral("BOOK_PRINTING_HOUSE")).AsString();
        read.UmkTitle = FieldByName(QStringLiteral("UMK_TITLE")).AsString();
        Query->Close();
        // The card changes only once the whole row has been read.
        *User = read;
        Found = true;
    });
}

bool TDBUserReadCmd::ReadUser(TUser *User, FbTransaction *Transaction)
{
    // The setup lambda gives the command only the card. The transaction is handed to RunDBCmd as
    // the caller passed it.
    return RunDBCmd<TDBUserReadCmd>(Transaction, [&](TDBUserReadCmd &c) { c.User = User; });
}

bool TDBUserWriteCmd::Execute()
{
    // Works on a copy of the id, so User->Id is left alone until the write has succeeded. A failed
    // insert therefore never leaves a generated id on the card.
    int id = User->Id;
    const bool ok = Guarded([&] {
        // The first row, read in a transaction of its own: it decides between
        // UPDATE and INSERT and gives its id to a card that has none.
        TUser first;
        TDBUserReadCmd probe(nullptr);
        probe.User = &first;
        // A failed probe aborts before this command's own SQL is even set, so nothing is written.
        if (!probe.Execute())
            throw FbError(QStringLiteral("Не удалось прочитать карточку"));
        const bool update = probe.Found;
        if (update) {
            // Example: a card with Id 0 while info holds the row idi 7 updates WHERE idi = 7 and
            // comes back with Id 7. A card with its own nonzero Id keeps it and updates only the
            // row with that idi.
            if (id == 0)
                id = first.Id;
            SetSQL(QStringLiteral("UPDATE info SET last_name = :last_name, first_name = :first_name, "
                                  "second_name = :second_name, department = :department, degree = :degree, "
                                  "category = :category, experience = :experience, book_author = :book_author, "
                                  "book_title = :book_title, book_status = :book_status, "
                                  "book_printing_house = :book_printing_house, book_year = :book_year, "
                                  "umk_title = :umk_title WHERE (idi = :idi)"));
        } else {
            if (id == 0)
                id = NextId(QStringLiteral("GEN_INFO_ID"));
            // Reached with a negative card Id or a generator value below 1. The insert is refused
            // before any parameter is set.
            if (id < 1)
                throw FbError(QStringLiteral("Неверный ключ карточки: ") + QString::number(id));
            SetSQL(QStringLiteral("INSERT INTO info (idi, last_name, first_name, second_name, department, degree, "
                                  "category, experience, book_author, book_title, book_status, book_printing_house, "
                                  "book_year, umk_title) VALUES (:idi, :last_name, :first_name, :second_name, "
                                  ":department, :degree, :category, :experience, :book_author, :book_title, "
                                  ":book_status, :book_printing_house, :book_year, :umk_title)"));
        }
        // The same parameter names serve both statements, so the UPDATE and INSERT texts must keep
        // exactly these names.
        ParamByName(QStringLiteral("IDI")).SetInteger(id);
        ParamByName(QStringLiteral("LAST_NAME")).SetString(User->LastName);
        ParamByName(QStringLiteral("FIRST_NAME")).SetString(User->FirstName);
        ParamByName(QStringLiteral("SECOND_NAME")).SetString(User->SecondName);
        ParamByName(QStringLiteral("DEPARTMENT")).SetString(User->Department);
        ParamByName(QStringLiteral("DEGREE")).SetString(User->Degree);
        ParamByName(QStringLiteral("CATEGORY")).SetString(User->Category);
        ParamByName(QStringLiteral("EXPERIENCE")).SetInteger(User->Experience);
        ParamByName(QStringLiteral("BOOK_AUTHOR")).SetString(User->BookAuthor);
        ParamByName(QStringLiteral("BOOK_TITLE")).SetString(User->BookTitle);
        ParamByName(QStringLiteral("BOOK_STATUS")).SetString(User->BookStatus);
        ParamByName(QStringLiteral("BOOK_PRINTING_HOUSE")).SetString(User->BookPrintingHouse);
        ParamByName(QStringLiteral("BOOK_YEAR")).SetInteger(User->BookYear);
        ParamByName(QStringLiteral("UMK_TITLE")).SetString(User->UmkTitle);
        Exec();
        // An UPDATE naming an idi that info lacks changes no row without raising an error of its
        // own, and this check turns it into a failure. Example: card Id 5 while the only row has
        // idi 7.
        if (update && Query->RowsAffected() == 0)
            throw FbError(QStringLiteral("Строка карточки не найдена: idi ") + QString::number(id));
    });
    if (ok)
        User->Id = id;
    return ok;
}

bool TDBUserWriteCmd::WriteUser(TUser *User, FbTransaction *Transaction)
{
    return RunDBCmd<TDBUserWriteCmd>(Transaction, [&](TDBUserWriteCmd &c) { c.User = User; });
}
