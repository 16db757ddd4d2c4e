#include "uDBPlanElement.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <optional>
#include <thread>
#include <tuple>

#include <vector>

namespace {

// The description columns of a statement, none when it has no DESCRIPTION.
// A statement may also give DESCRIPTION_LONG: the description's blob, read only
// where DESCRIPTION is NULL (see kDescriptionColumnsSQL).
struct DescriptionColumns {
    FbField *description, *descriptionLong;
    explicit DescriptionColumns(FbQuery &Query)
        : description(Query.FindField(QStringLiteral("DESCRIPTION"))),
          descriptionLong(Query.FindField(QStringLiteral("DESCRIPTION_LONG")))
    {
    }
};

// The theme_plan columns of a statement, looked up once for all its rows.
struct ElementColumns {
    FbField &id, &title, &hours, &checkHours, &orderPosition, &kind, &flags, &body;
    DescriptionColumns description;
    explicit ElementColumns(FbQuery &Query)
        : id(Query.FieldByName(QStringLiteral("IDTP"))), title(Query.FieldByName(QStringLiteral("TITLE"))),
          hours(Query.FieldByName(QStringLiteral("HOURS"))),
          checkHours(Query.FieldByName(QStringLiteral("CHECK_HOURS"))),
          orderPosition(Query.FieldByName(QStringLiteral("ORDER_POSITION"))),
          kind(Query.FieldByName(QStringLiteral("KIND"))), flags(Query.FieldByName(QStringLiteral("FLAGS"))),
          body(Query.FieldByName(QStringLiteral("BODY"))), description(Query)
    {
    }
};

// Blobs are costly a row. A description of up to kDescriptionInRow stored bytes
// comes as text (cast to a short VARCHAR: the engine fills as many bytes as the
// type could hold), a longer one as its blob. Even so the descriptions cost half
// of the whole tree, so the main window reads them only where needed.
constexpr int kDescriptionInRow = 500;
const QString kDescriptionColumnsSQL =
    QStringLiteral("CASE WHEN OCTET_LENGTH(description) <= %1 THEN CAST(description AS VARCHAR(%1)) END "
                   "AS description, description AS description_long")
        .arg(kDescriptionInRow);
// The whole tree in one statement. An empty body (as every element is written)
// comes as NULL, so that only bodies with bytes are opened. A NULL parent reads
// as 0, as programmes are stored either way. No ORDER BY: the engine would sort
// whole rows; siblings are ordered in memory.
QString treeSQL(bool WithDescriptions)
{
    return QStringLiteral("SELECT idtp, id_parent AS parent_id, title, hours, check_hours, "
                          "order_position, %1CASE WHEN OCTET_LENGTH(body) > 0 THEN body END AS body, kind, flags "
                          "FROM theme_plan")
        .arg(WithDescriptions ? kDescriptionColumnsSQL + QStringLiteral(", ") : QString());
}
// Up to this many descriptions are read one by one by key, more in one pass over the table.
constexpr int kDescriptionsByKey = 2000;

void readElementDescription(const DescriptionColumns &C, TPlanElement &E)
{
    E.Description = C.description->IsNull() && C.descriptionLong ? C.descriptionLong->AsString()
                                                                 : C.description->AsString();
    E.DescriptionRead = true;
}

// Reads the columns of the current theme_plan row into an element; the body
// stays enciphered (DecipherBlob).
void readElementRow(const ElementColumns &C, TPlanElement &E)
{
    E.Id = C.id.AsInteger();
    E.Title = C.title.AsString();
    E.Hours = C.hours.AsInteger();
    E.CheckHours = C.checkHours.AsInteger();
    E.OrderPosition = C.orderPosition.AsInteger();
    E.Kind = uint8_t(C.kind.AsInteger());
    E.Flags = C.flags.AsInteger();
    E.Body = C.body.AsBytes();
    if (C.description.description)
        readElementDescription(C.description, E);
    else
        E.DescriptionRead = false;
    E.Stored = true;
}

// A new row goes in with INSERT only: a key already in use (a generator behind
// the rows) is a failure, never a write over another row. A row read before is
// updated and must still be there.
void insertOrUpdate(TDBCmd &Cmd, bool Stored, const QString &Table, const QString &Key, int Id,
                    const QString &InsertSQL, const QString &UpdateSQL)
{
    if (Id < 1)
        throw FbError(QStringLiteral("Неверный ключ строки %1: %2").arg(Table).arg(Id));
    if (!Stored) {
        Cmd.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :id").arg(Key, Table));
        Cmd.ParamByName(QStringLiteral("ID")).SetInteger(Id);
        const bool exists = Cmd.Exec();
        Cmd.Query->Close();
        if (exists)
            throw FbError(QStringLiteral("Строка %1 с ключом %2 уже есть в базе данных; новая строка не записана")
                              .arg(Table).arg(Id));
    }
    Cmd.SetSQL(Stored ? UpdateSQL : InsertSQL);
}

void requireWritten(TDBCmd &Cmd, const QString &Table, int Id)
{
    if (Cmd.Query->RowsAffected() != 1)
        throw FbError(QStringLiteral("Строки %1 с ключом %2 нет в базе данных; ничего не записано").arg(Table).arg(Id));
}

} // namespace

// ---------------------------------------------------------------- reading the tree

namespace {

// Rows of theme_plan as read, not yet in a tree. A row that could not be read
// is missing or null, with a run-log line in failures.
struct PlanRows {
    std::vector<std::unique_ptr<TPlanElement>> elements;
    std::vector<int> ids, parents; // of each element
    QStringList failures;

    void append(PlanRows &&other)
    {
        elements.insert(elements.end(), std::make_move_iterator(other.elements.begin()),
                        std::make_move_iterator(other.elements.end()));
        ids.insert(ids.end(), other.ids.begin(), other.ids.end());
        parents.insert(parents.end(), other.parents.begin(), other.parents.end());
        failures += other.failures;
    }
};

QString rowFailure(const QString &Id, const QString &Reason)
{
    return QStringLiteral("Строка плана не прочитана (idtp %1): %2").arg(Id, Reason);
}

// Reads the rows of an open tree statement; bodies stay enciphered.
void fetchRows(FbQuery &Query, PlanRows &Rows)
{
    // Looked up at the first row (a missing column fails every row, as before).
    std::optional<ElementColumns> columns;
    FbField *parentId = nullptr;
    for (; !Query.Eof(); Query.Next()) {
        auto e = std::make_unique<TPlanElement>();
        int parent = 0;
        try {
            if (!columns) {
                parentId = &Query.FieldByName(QStringLiteral("PARENT_ID"));
                columns.emplace(Query);
            }
            parent = parentId->AsInteger();
            readElementRow(*columns, *e);
        } catch (const FbError &err) {
            Rows.failures << rowFailure(Query.FieldByName(QStringLiteral("IDTP")).AsString(), err.Message());
            continue;
        }
        Rows.ids.push_back(e->Id);
        Rows.parents.push_back(parent);
        Rows.elements.push_back(std::move(e));
    }
}

// Below this span of keys the table is read in one statement.
constexpr qint64 kKeysForParts = 20000;
constexpr int kMaxParts = 4;

// Reads the rows of keys in [Low, High) (a missing bound is open) in a connection
// and a read transaction of its own. Runs in a thread of its own: it touches no
// state of the program, only the engine.
void fetchPart(const FbDatabase &Main, const QString &SQL, std::optional<qint64> Low, std::optional<qint64> High,
               PlanRows &Rows, QString &Error)
{
    try {
        FbDatabase db;
        db.DatabaseName = Main.DatabaseName;
        db.UserName = Main.UserName;
        db.CharSet = Main.CharSet;
        db.SQLDialect = Main.SQLDialect;
        db.Connect();
        FbTransaction tr(&db);
        tr.Params = ReadTransactionParams();
        tr.StartTransaction();
        QStringList bounds;
        if (Low)
            bounds << QStringLiteral("idtp >= :low");
        if (High)
            bounds << QStringLiteral("idtp < :high");
        FbQuery q(&db, &tr);
        q.SetSQL(SQL + QStringLiteral(" WHERE ") + bounds.join(QStringLiteral(" AND ")));
        if (Low)
            q.ParamByName(QStringLiteral("LOW")).SetInteger(*Low);
        if (High)
            q.ParamByName(QStringLiteral("HIGH")).SetInteger(*High);
        q.ExecSQL();
        q.Next();
        fetchRows(q, Rows);
        q.Close();
        tr.Commit();
    } catch (const FbError &e) {
        Error = e.Message();
    } catch (const std::exception &e) {
        Error = QString::fromLocal8Bit(e.what());
    }
}

// The lowest and the highest key of theme_plan (0 and 0 without rows).
std::pair<qint64, qint64> keyRange(TDBCmd &Cmd)
{
    Cmd.SetSQL(QStringLiteral("SELECT (SELECT FIRST 1 idtp FROM theme_plan ORDER BY idtp) AS low, "
                              "GEN_ID(gen_theme_plan_id, 0) AS high FROM rdb$database"));
    Cmd.Exec();
    const qint64 low = Cmd.FieldByName(QStringLiteral("LOW")).AsInt64();
    qint64 high = std::max(low, Cmd.FieldByName(QStringLiteral("HIGH")).AsInt64());
    Cmd.Query->Close();
    // The generator may lag behind the keys or stand far above them (rows deleted):
    // the highest key is found by doubling, then halving, each step one look into
    // the primary key.
    Cmd.SetSQL(QStringLiteral("SELECT 1 FROM rdb$database WHERE EXISTS (SELECT 1 FROM theme_plan WHERE idtp >= :key)"));
    const auto keyFrom = [&Cmd](qint64 key) {
        Cmd.ParamByName(QStringLiteral("KEY")).SetInteger(key);
        const bool found = Cmd.Exec();
        Cmd.Query->Close();
        return found;
    };
    while (high < (qint64(1) << 40) && keyFrom(high + 1))
        high = 2 * high + 1;
    for (qint64 from = low; from < high;) {
        const qint64 middle = from + (high - from + 1) / 2;
        if (keyFrom(middle))
            from = middle;
        else
            high = middle - 1;
    }
    return {low, high};
}

// A large table is read in parts at once, by key range, each in a connection of
// its own: the engine spends most of such a read unpacking rows, and several
// cores share that. The engine holds the file for this process alone, and this
// thread waits for the parts, so every part sees the same committed rows.
// False when the table is small, the machine has one core or a part could not
// be read: the caller then reads the table in one statement.
bool fetchInParts(TDBCmd &Cmd, const QString &SQL, PlanRows &Rows)
{
    const int parts = std::min(kMaxParts, QThread::idealThreadCount());
    if (parts < 2 || !Cmd.OwnsTransaction)
        return false; // a lent transaction may hold rows that other connections cannot see yet
    const auto [low, high] = keyRange(Cmd);
    if (high - low < kKeysForParts)
        return false;
    std::vector<PlanRows> read(static_cast<size_t>(parts));
    std::vector<QString> errors(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    const qint64 step = (high - low) / parts + 1;
    for (int i = 0; i < parts; ++i) {
        // The first and last parts are open: keys above the generator are read too.
        const std::optional<qint64> from = i == 0 ? std::nullopt : std::optional<qint64>(low + i * step);
        const std::optional<qint64> to = i == parts - 1 ? std::nullopt : std::optional<qint64>(low + (i + 1) * step);
        threads.emplace_back(fetchPart, std::cref(*CurrentDatabase), SQL, from, to, std::ref(read[size_t(i)]),
                             std::ref(errors[size_t(i)]));
    }
    for (std::thread &t : threads)
        t.join();
    for (const QString &error : errors)
        if (!error.isEmpty()) {
            DBLog(QStringLiteral("План читается одним запросом: часть строк не прочитана отдельно (%1)").arg(error), 6);
            return false;
        }
    for (PlanRows &part : read)
        Rows.append(std::move(part));
    return true;
}

// Deciphers the bodies read (here, in this thread, for the parts too) and logs
// the rows left out; false when any was.
bool finishRows(PlanRows &rows)
{
    for (std::unique_ptr<TPlanElement> &e : rows.elements)
        try {
            DecipherBlob(e->Body, QStringLiteral("BODY"));
        } catch (const FbError &err) {
            rows.failures << rowFailure(QString::number(e->Id), err.Message());
            e.reset();
        }
    for (const QString &failure : rows.failures)
        DBLog(failure, 7);
    return rows.failures.isEmpty();
}

// Puts the rows below ParentId into List, each with its subtree, siblings in
// their order. A row met again (a cycle of parents) is skipped with a warning;
// for the whole tree (ParentId 0) rows that no programme reaches are named in one
// warning. False when either happened.
bool putInTree(PlanRows &rows, TPlanElementList *List, int ParentId)
{
    bool rowFailed = false;
    // Siblings in their order; rows of one position in the order of their keys.
    QHash<int, std::vector<int>> childrenOf;
    childrenOf.reserve(qsizetype(rows.elements.size() / 8 + 1));
    for (size_t i = 0; i < rows.elements.size(); ++i)
        if (rows.elements[i])
            childrenOf[rows.parents[i]].push_back(int(i));
    for (auto &siblings : childrenOf)
        std::sort(siblings.begin(), siblings.end(), [&](int a, int b) {
            const TPlanElement &x = *rows.elements[size_t(a)], &y = *rows.elements[size_t(b)];
            return std::tie(x.OrderPosition, x.Id) < std::tie(y.OrderPosition, y.Id);
        });

    // A row put in the tree leaves rows (its element null); one met again is in a cycle.
    struct Pending {
        TPlanElementList *list;
        int parentId;
    };
    std::vector<Pending> stack{{List, ParentId}};
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        const auto it = childrenOf.constFind(p.parentId);
        if (it == childrenOf.constEnd())
            continue;
        for (int index : *it) {
            std::unique_ptr<TPlanElement> &row = rows.elements[size_t(index)];
            if (!row) {
                rowFailed = true;
                DBLog(QStringLiteral("Строка плана встречена повторно (цикл в id_parent), пропущена: idtp %1")
                          .arg(rows.ids[size_t(index)]),
                      6);
                continue;
            }
            TPlanElement *e = row.release();
            p.list->Add(e);
            stack.push_back({&e->Children, e->Id});
        }
    }
    if (ParentId == 0) {
        // The whole tree: rows that hang below no row, or in a cycle apart, are hidden data.
        std::vector<int> ids;
        for (const auto &row : rows.elements)
            if (row)
                ids.push_back(row->Id);
        std::sort(ids.begin(), ids.end());
        QStringList unreachable;
        for (int id : ids)
            unreachable << QString::number(id);
        if (!unreachable.isEmpty()) {
            rowFailed = true;
            DBLog(QStringLiteral("Строки плана не связаны с рабочими программами (нет родителя или цикл), "
                                 "не показаны и не удалены: idtp %1")
                      .arg(unreachable.join(QStringLiteral(", "))),
                  6);
        }
    }
    return !rowFailed;
}

} // namespace

bool TDBPlanElementReadCmd::Execute()
{
    return Guarded([&] {
        const QString sql = treeSQL(WithDescriptions);
        PlanRows rows;
        if (!fetchInParts(*this, sql, rows)) {
            SetSQL(sql);
            Exec();
            fetchRows(*Query, rows);
            Query->Close();
        }
        const bool allRead = finishRows(rows);
        const bool inTree = putInTree(rows, List, ParentId);
        NestedResult(allRead && inTree);
    });
}

bool TDBPlanElementFirstScreenReadCmd::Execute()
{
    Partial = false;
    return Guarded([&] {
        const auto [low, high] = keyRange(*this);
        if (high - low < kKeysForParts)
            return;
        PlanRows rows;
        const QString sql = treeSQL(false);
        SetSQL(sql + QStringLiteral(" WHERE id_parent = 0 OR id_parent IS NULL"));
        Exec();
        fetchRows(*Query, rows);
        Query->Close();
        std::vector<const TPlanElement *> programmes;
        for (const auto &e : rows.elements)
            programmes.push_back(e.get());
        std::sort(programmes.begin(), programmes.end(), [](const TPlanElement *x, const TPlanElement *y) {
            return std::tie(x->OrderPosition, x->Id) < std::tie(y->OrderPosition, y->Id);
        });
        // Rows below a programme hang below it only: no cycle is met on the way down.
        SetSQL(QStringLiteral("WITH RECURSIVE sub (id) AS (SELECT idtp FROM theme_plan WHERE id_parent = :programme "
                              "UNION ALL SELECT t.idtp FROM theme_plan t JOIN sub ON t.id_parent = sub.id) ") +
               sql + QStringLiteral(" JOIN sub ON idtp = sub.id"));
        size_t shown = 0; // rows from the top down to the last programme read whole
        size_t next = 0;
        for (; next < programmes.size() && shown < size_t(MinRows); ++next) {
            const size_t before = rows.elements.size();
            ParamByName(QStringLiteral("PROGRAMME")).SetInteger(programmes[next]->Id);
            Exec();
            fetchRows(*Query, rows);
            Query->Close();
            shown += 1 + rows.elements.size() - before;
        }
        if (next == programmes.size() || !finishRows(rows))
            return; // all of it, or rows left out: the whole tree is read instead
        Partial = putInTree(rows, List, 0);
    });
}

bool TDBPlanElementFirstScreenReadCmd::ReadFirstScreen(TPlanElementList *List, int MinRows)
{
    TDBPlanElementFirstScreenReadCmd cmd(nullptr);
    cmd.List = List;
    cmd.MinRows = MinRows;
    return cmd.Execute() && cmd.Partial;
}

bool TDBPlanElementReadCmd::ReadPlanElements(TPlanElementList *List, int ParentId, FbTransaction *Transaction,
                                             bool WithDescriptions)
{
    return RunDBCmd<TDBPlanElementReadCmd>(Transaction, [&](TDBPlanElementReadCmd &c) {
        c.List = List;
        c.ParentId = ParentId;
        c.WithDescriptions = WithDescriptions;
    });
}

bool TDBPlanElementReadCmd1::Execute()
{
    SetSQL(QStringLiteral("SELECT * FROM theme_plan WHERE idtp = :idtp"));
    return Guarded([&] {
        ParamByName(QStringLiteral("IDTP")).SetInteger(Element->Id);
        if (Exec()) {
            TPlanElement read;
            readElementRow(ElementColumns(*Query), read);
            DecipherBlob(read.Body, QStringLiteral("BODY"));
            Query->Close();
            Element->Id = read.Id;
            Element->Title = read.Title;
            Element->Hours = read.Hours;
            Element->CheckHours = read.CheckHours;
            Element->OrderPosition = read.OrderPosition;
            Element->Description = read.Description;
            Element->Kind = read.Kind;
            Element->Flags = read.Flags;
            Element->Body = read.Body;
            Element->DescriptionRead = true;
            Element->Stored = true;
            Found = true;
            if (WithChildren)
                NestedResult(TDBPlanElementReadCmd::ReadPlanElements(&Element->Children, Element->Id, Transaction));
        }
    });
}

bool TDBPlanElementReadCmd1::ReadPlanElement(TPlanElement *Element, FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementReadCmd1>(Transaction, [&](TDBPlanElementReadCmd1 &c) { c.Element = Element; });
}

bool TDBPlanElementDescriptionsReadCmd::Execute()
{
    return Guarded([&] {
        std::vector<TPlanElement *> elements;
        QHash<int, TPlanElement *> unread; // by id, until read or failed
        std::vector<TPlanElement *> stack{Element};
        while (!stack.empty()) {
            TPlanElement *e = stack.back();
            stack.pop_back();
            if (!e->DescriptionRead) {
                elements.push_back(e);
                unread.insert(e->Id, e);
            }
            if (Subtree)
                for (int i = 0; i < e->Children.Count(); ++i)
                    stack.push_back(e->Children.GetItem(i));
        }
        if (elements.empty())
            return;
        const bool byKey = elements.size() <= size_t(kDescriptionsByKey);
        SetSQL(QStringLiteral("SELECT idtp, %1 FROM theme_plan%2")
                   .arg(kDescriptionColumnsSQL, byKey ? QStringLiteral(" WHERE idtp = :idtp") : QString()));
        std::optional<DescriptionColumns> columns;
        FbField *id = nullptr;
        const auto readRow = [&] {
            if (!columns) {
                id = &FieldByName(QStringLiteral("IDTP"));
                columns.emplace(*Query);
            }
            TPlanElement *e = unread.take(id->AsInteger());
            if (!e)
                return;
            try {
                readElementDescription(*columns, *e);
            } catch (const FbError &err) {
                NestedResult(false);
                DBLog(QStringLiteral("Описание строки плана не прочитано (idtp %1): %2").arg(e->Id).arg(err.Message()),
                      7);
            }
        };
        if (byKey) {
            for (TPlanElement *e : elements) {
                ParamByName(QStringLiteral("IDTP")).SetInteger(e->Id);
                if (Exec())
                    readRow();
                Query->Close();
            }
        } else {
            for (Exec(); !Query->Eof(); Query->Next())
                readRow();
            Query->Close();
        }
        for (const TPlanElement *e : std::as_const(unread)) {
            NestedResult(false);
            DBLog(QStringLiteral("Описание строки плана не прочитано: строки %1 нет в базе данных").arg(e->Id), 7);
        }
    });
}

bool TDBPlanElementDescriptionsReadCmd::ReadPlanElementDescriptions(TPlanElement *Element, bool Subtree,
                                                          FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementDescriptionsReadCmd>(Transaction, [&](TDBPlanElementDescriptionsReadCmd &c) {
        c.Element = Element;
        c.Subtree = Subtree;
    });
}

const QString &PlanElementDescription(TPlanElement *Element)
{
    if (!Element->DescriptionRead)
        ReadPlanElementDescriptions(Element, false);
    return Element->Description;
}

// ---------------------------------------------------------------- writing elements

bool TDBPlanElementSaveCmd::Execute()
{
    return Guarded([&] {
        // A description never read is not written: the row keeps it as stored.
        const bool description = Element->DescriptionRead || !Element->Stored;
        insertOrUpdate(*this, Element->Stored, QStringLiteral("theme_plan"), QStringLiteral("idtp"), Element->Id,
                       QStringLiteral("INSERT INTO theme_plan (idtp, id_parent, title, hours, check_hours, "
                                      "order_position, description, body, kind, flags) VALUES (:idtp, :id_parent, "
                                      ":title, :hours, :check_hours, :order_position, :description, :body, :kind, :flags)"),
                       QStringLiteral("UPDATE theme_plan SET id_parent = :id_parent, title = :title, hours = :hours, "
                                      "check_hours = :check_hours, order_position = :order_position, %1"
                                      "body = :body, kind = :kind, flags = :flags WHERE (idtp = :idtp)")
                           .arg(description ? QStringLiteral("description = :description, ") : QString()));
        ParamByName(QStringLiteral("IDTP")).SetInteger(Element->Id);
        ParamByName(QStringLiteral("ID_PARENT")).SetInteger(ParentId);
        ParamByName(QStringLiteral("TITLE")).SetString(Element->Title);
        ParamByName(QStringLiteral("HOURS")).SetInteger(Element->Hours);
        ParamByName(QStringLiteral("CHECK_HOURS")).SetInteger(Element->CheckHours);
        ParamByName(QStringLiteral("ORDER_POSITION")).SetInteger(Element->OrderPosition);
        if (description)
            ParamByName(QStringLiteral("DESCRIPTION")).SetString(Element->Description);
        ParamByName(QStringLiteral("KIND")).SetInteger(Element->Kind);
        ParamByName(QStringLiteral("FLAGS")).SetInteger(Element->Flags);
        WriteBlob(QStringLiteral("BODY"), Element->Body);
        Exec();
        requireWritten(*this, QStringLiteral("theme_plan"), Element->Id);
        Element->Stored = true;
    });
}

bool TDBPlanElementSaveCmd::SavePlanElement(TPlanElement *Element, int ParentId, FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementSaveCmd>(Transaction, [&](TDBPlanElementSaveCmd &c) {
        c.Element = Element;
        c.ParentId = ParentId;
    });
}

bool TDBPlanElementUpdateChildOrdersCmd::Execute()
{
    SetSQL(QStringLiteral("UPDATE theme_plan SET order_position = :order_position WHERE (idtp = :idtp)"));
    return Guarded([&] {
        // The whole subtree in one statement, run for each element whose position changed.
        std::vector<TPlanElement *> stack{Element};
        while (!stack.empty()) {
            TPlanElement *e = stack.back();
            stack.pop_back();
            if (e->Changed) {
                try {
                    ParamByName(QStringLiteral("IDTP")).SetInteger(e->Id);
                    ParamByName(QStringLiteral("ORDER_POSITION")).SetInteger(e->OrderPosition);
                    Exec();
                } catch (const FbError &err) {
                    DBLog(QStringLiteral("Позиция строки плана не записана (idtp %1): %2").arg(e->Id).arg(err.Message()),
                          7);
                    NestedResult(false);
                }
            }
            for (int i = e->Children.Count() - 1; i >= 0; --i)
                stack.push_back(e->Children.GetItem(i));
        }
    });
}

bool TDBPlanElementUpdateChildOrdersCmd::UpdatePlanElementOrders(TPlanElement *Element, FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementUpdateChildOrdersCmd>(Transaction,
                                                       [&](TDBPlanElementUpdateChildOrdersCmd &c) { c.Element = Element; });
}

bool TDBPlanElementDelCmd::Execute()
{
    SetSQL(QStringLiteral("DELETE FROM theme_plan WHERE idtp = :idtp"));
    return Guarded([&] {
        ParamByName(QStringLiteral("IDTP")).SetInteger(Element->Id);
        Exec();
    });
}

bool TDBPlanElementDelCmd::DeletePlanElement(TPlanElement *Element, FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementDelCmd>(Transaction, [&](TDBPlanElementDelCmd &c) { c.Element = Element; });
}

// ---------------------------------------------------------------- pages

bool TDBPlanElementRVFsReadCmd::Execute()
{
    SetSQL(QStringLiteral("SELECT * FROM body WHERE id_parent = :id_parent ORDER BY idb"));
    return Guarded([&] {
        ParamByName(QStringLiteral("ID_PARENT")).SetInteger(Element->Id);
        bool pageFailed = false;
        for (Exec(); !Query->Eof(); Query->Next()) {
            auto page = std::make_unique<TRVFMemoryStream>();
            page->Id = FieldByName(QStringLiteral("IDB")).AsInteger();
            page->Stored = true;
            page->Title = FieldByName(QStringLiteral("TITLE")).AsString();
            const int kind = FieldByName(QStringLiteral("KIND")).AsInteger();
            if (kind < 0 || kind > 255) {
                DBLog(QStringLiteral("Пропущена страница документа неизвестного типа %1 (idb = %2)").arg(kind).arg(page->Id), 6);
                continue;
            }
            page->Kind = uint8_t(kind);
            page->Flags = FieldByName(QStringLiteral("FLAGS")).AsInteger();
            try {
                ReadBlob(QStringLiteral("BODY"), page->Data);
            } catch (const FbError &err) {
                DBLog(QStringLiteral("Страница документа не прочитана (idb %1): %2").arg(page->Id).arg(err.Message()), 7);
                if (DamagedIds) {
                    // Kept empty and named, so that its caller never writes over it.
                    page->Data.clear();
                    DamagedIds->append(page->Id);
                    Element->RVFs.Add(page.release());
                    continue;
                }
                // A damaged page is not handed out as an empty one that a save would write back.
                pageFailed = true;
                continue;
            }
            Element->RVFs.Add(page.release());
        }
        NestedResult(!pageFailed);
    });
}

bool TDBPlanElementRVFsReadCmd::ReadPlanElementRVFs(TPlanElement *Element, FbTransaction *Transaction,
                                                    QList<int> *DamagedIds)
{
    return RunDBCmd<TDBPlanElementRVFsReadCmd>(Transaction, [&](TDBPlanElementRVFsReadCmd &c) {
        c.Element = Element;
        c.DamagedIds = DamagedIds;
    });
}

bool TDBPlanElementRVFSaveCmd::Execute()
{
    return Guarded([&] {
        insertOrUpdate(*this, Stream->Stored, QStringLiteral("body"), QStringLiteral("idb"), Stream->Id,
                       QStringLiteral("INSERT INTO body (idb, id_parent, title, body, kind, flags) "
                                      "VALUES (:idb, :id_parent, :title, :body, :kind, :flags)"),
                       QStringLiteral("UPDATE body SET id_parent = :id_parent, title = :title, body = :body, "
                                      "kind = :kind, flags = :flags WHERE (idb = :idb)"));
        ParamByName(QStringLiteral("IDB")).SetInteger(Stream->Id);
        ParamByName(QStringLiteral("ID_PARENT")).SetInteger(ParentId);
        ParamByName(QStringLiteral("TITLE")).SetString(Stream->Title);
        ParamByName(QStringLiteral("KIND")).SetInteger(Stream->Kind);
        ParamByName(QStringLiteral("FLAGS")).SetInteger(Stream->Flags);
        WriteBlob(QStringLiteral("BODY"), Stream->Data);
        Exec();
        requireWritten(*this, QStringLiteral("body"), Stream->Id);
        Stream->Stored = true;
    });
}

bool TDBPlanElementRVFSaveCmd::SavePlanElementRVF(TRVFMemoryStream *Stream, int ParentId, FbTransaction *Transaction)
{
    return RunDBCmd<TDBPlanElementRVFSaveCmd>(Transaction, [&](TDBPlanElementRVFSaveCmd &c) {
        c.Stream = Stream;
        c.ParentId = ParentId;
    });
}

// ---------------------------------------------------------------- cloning

bool TDBPlanElementCloneCmd::Execute()
{
    SetSQL(QStringLiteral("SELECT new_id FROM sp_clone_plan(:source_id, NULL)"));
    return Guarded([&] {
        ParamByName(QStringLiteral("SOURCE_ID")).SetInteger(Source->Id);
        if (!Exec())
            throw FbError(QStringLiteral("Копия не создана: строка ") + QString::number(Source->Id));
        FbField &id = FieldByName(QStringLiteral("NEW_ID"));
        if (id.IsNull() || id.AsInteger() < 1)
            throw FbError(QStringLiteral("Копия не создана: нет NEW_ID"));
        Target->Id = id.AsInteger();
    });
}

bool TDBPlanElementCloneCmd::ClonePlanElement(TPlanElement *Source, TPlanElement *Target)
{
    return RunDBCmd<TDBPlanElementCloneCmd>(nullptr, [&](TDBPlanElementCloneCmd &c) {
        c.Source = Source;
        c.Target = Target;
    });
}
