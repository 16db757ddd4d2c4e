#pragma once
// A plan database of realistic size for the benchmarks, made once per run.
#include "Firebird/FbClient.h"
#include "Firebird/FbScript.h"
#include "uDB.h"
#include "uXXTEA.h"

#include <QTemporaryDir>

#include <map>

namespace {

// An empty database made from the schema, current while it lives: in a temporary
// folder, or in the file named (which is left behind).
struct EmptyDatabase {
    QTemporaryDir dir;
    FbDatabase db;
    explicit EmptyDatabase(const QString &named = {})
    {
        const QString file = named.isEmpty() ? dir.path() + QStringLiteral("/DB.fdb") : named;
        FbCreateDatabaseFromScript(file, QStringLiteral(WP_SCHEMA));
        db.DatabaseName = file;
        db.Connect();
        SetDatabase(&db);
    }
    ~EmptyDatabase() { SetDatabase(nullptr); }
};

// A database (in a temporary folder, or the file named): programmes x sections
// x topics, each programme with the given number of pages of 20 KB.
struct BigDatabase : EmptyDatabase {
    explicit BigDatabase(int programmes = 200, int sections = 5, int topics = 10, int pages = 5,
                         const QString &named = {})
        : EmptyDatabase(named)
    {
        FbTransaction tr(&db);
        tr.Params = WriteTransactionParams();
        tr.StartTransaction();
        FbQuery row(&db, &tr), page(&db, &tr);
        row.SetSQL(QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, check_hours, order_position, "
                                  "description, kind, flags) VALUES (:idtp, :p, :t, :h, 0, :pos, :d, :k, 0)"));
        page.SetSQL(QStringLiteral("INSERT INTO body (idb, id_parent, title, body, kind, flags) "
                                   "VALUES (:idb, :p, '', :b, :k, 0)"));
        QByteArray pageData(20000, 'p');
        XXTEAEncryptStream(pageData, DefaultBlobKey);
        int id = 0, pageId = 0;
        const auto add = [&](int parent, int pos, int kind) {
            row.ParamByName(QStringLiteral("IDTP")).SetInteger(++id);
            row.ParamByName(QStringLiteral("P")).SetInteger(parent);
            row.ParamByName(QStringLiteral("T")).SetString(QStringLiteral("Тема занятия номер %1").arg(id));
            row.ParamByName(QStringLiteral("H")).SetInteger(kind == 3 ? 2 : 0);
            row.ParamByName(QStringLiteral("POS")).SetInteger(pos);
            row.ParamByName(QStringLiteral("D")).SetString(QStringLiteral("Описание"));
            row.ParamByName(QStringLiteral("K")).SetInteger(kind);
            row.ExecSQL();
            return id;
        };
        for (int p = 1; p <= programmes; ++p) {
            const int prog = add(0, p * 100, 1);
            for (int k = 1; k <= pages; ++k) {
                page.ParamByName(QStringLiteral("IDB")).SetInteger(++pageId);
                page.ParamByName(QStringLiteral("P")).SetInteger(prog);
                page.ParamByName(QStringLiteral("B")).SetBytes(pageData);
                page.ParamByName(QStringLiteral("K")).SetInteger(k);
                page.ExecSQL();
            }
            for (int s = 1; s <= sections; ++s) {
                const int sec = add(prog, s * 100, 2);
                for (int t = 1; t <= topics; ++t)
                    add(sec, t * 100, 3);
            }
        }
        tr.Commit();
        FbTransaction gen(&db);
        gen.Params = WriteTransactionParams();
        gen.StartTransaction();
        db.ExecuteImmediate(gen, QStringLiteral("SET GENERATOR gen_theme_plan_id TO %1").arg(qMax(100000, id + 1)));
        gen.Commit();
    }
};

[[maybe_unused]] BigDatabase &bigDatabase()
{
    static BigDatabase *d = new BigDatabase; // kept to the end of the run
    SetDatabase(&d->db);
    return *d;
}

// A plan of the given number of rows (a multiple of 100: programmes of 9 sections
// of 10 topics) without pages, made once per size and kept to the end of the run.
[[maybe_unused]] BigDatabase &planDatabase(int rows)
{
    static std::map<int, BigDatabase *> made;
    BigDatabase *&d = made[rows];
    if (!d)
        d = new BigDatabase(rows / 100, 9, 10, 0);
    SetDatabase(&d->db);
    return *d;
}


} // namespace
