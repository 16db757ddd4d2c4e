/*
 * Reads and writes the directory table, a tree of entries linked by id_parent with 0 as the root,
 * through TDBCmd commands. It also converts the table to and from a tab-indented text format and
 * an XML format. Single-row commands read, save and delete entries and rewrite positions. List
 * commands read a folder's children, the chain of parents, or the whole table into a
 * TDirectoryTree indexed by id and by parent. Batch inserts go through TDBDirectoryInsertCmd,
 * which reserves a block of ids at once and resolves parents given as negative list indexes. The
 * text import, XML import and quick insert each build such a list and hand it to that command.
 */
#include "uDBDirectory.h"

#include "Text/Cp1251.h"
#include "uZvCSV.h"
#include "uZvGlobals.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>

namespace {

// Short descriptions come inline, long ones as blobs (a blob costs a round of its own per row).
const QString kRowColumns = QStringLiteral(
    "d.idd, COALESCE(d.id_parent, 0) AS id_parent, d.order_position, d.title, d.kind, d.flags, "
    "CASE WHEN OCTET_LENGTH(d.description) <= 4000 THEN CAST(d.description AS VARCHAR(4000)) END "
    "AS short_description, "
    "CASE WHEN OCTET_LENGTH(d.description) > 4000 THEN d.description END AS description");

// Shared by the save command for new rows and by the batch insert; its parameter names are the
// ones bindEntry fills.
const QString kInsertSQL = QStringLiteral(
    " INSERT INTO directory (idd, id_parent, order_position, title, description, kind, flags) VALUES (:idd, "
    ":id_parent, :order_position, :title, :description, :kind, :flags)         ");

// Reads the columns of the current row into an entry (ChildCount untouched).
void readRow(TDBCmd &Cmd, TDirectory &E)
{
    // COALESCE in kRowColumns makes a root entry's parent read as 0. SHORT_DESCRIPTION exists only
    // when the query used kRowColumns; after a SELECT * FindField returns null and DESCRIPTION is
    // read directly. With kRowColumns a non-null description sits in exactly one of the two
    // columns, chosen by its length.
    E.Id = Cmd.FieldByName(QStringLiteral("IDD")).AsInteger();
    E.IdParent = Cmd.FieldByName(QStringLiteral("ID_PARENT")).AsInteger();
    E.OrderPosition = Cmd.FieldByName(QStringLiteral("ORDER_POSITION")).AsInteger();
    E.Title = Cmd.FieldByName(QStringLiteral("TITLE")).AsString();
    E.IsFolder = Cmd.FieldByName(QStringLiteral("KIND")).AsInteger() == 1;
    E.Flags = Cmd.FieldByName(QStringLiteral("FLAGS")).AsInteger();
    FbField *shortDescription = Cmd.Query->FindField(QStringLiteral("SHORT_DESCRIPTION"));
    E.Description = shortDescription && !shortDescription->IsNull()
                        ? shortDescription->AsString()
                        : Cmd.FieldByName(QStringLiteral("DESCRIPTION")).AsString();
}

// The command's SQL must already hold all seven parameters; IsFolder is stored as kind 1 or 0, the
// reverse of readRow.
void bindEntry(TDBCmd &Cmd, const TDirectory &E)
{
    Cmd.ParamByName(QStringLiteral("IDD")).SetInteger(E.Id);
    Cmd.ParamByName(QStringLiteral("ID_PARENT")).SetInteger(E.IdParent);
    Cmd.ParamByName(QStringLiteral("ORDER_POSITION")).SetInteger(E.OrderPosition);
    Cmd.ParamByName(QStringLiteral("TITLE")).SetString(E.Title);
    Cmd.ParamByName(QStringLiteral("DESCRIPTION")).SetString(E.Description);
    Cmd.ParamByName(QStringLiteral("KIND")).SetInteger(E.IsFolder ? 1 : 0);
    Cmd.ParamByName(QStringLiteral("FLAGS")).SetInteger(E.Flags);
}

// Replaces the command's SQL, so the caller must have read the current row and closed its cursor
// first.
int countChildren(TDBCmd &Cmd, int Id)
{
    Cmd.SetSQL(QStringLiteral("SELECT COUNT(idd) as childs FROM directory WHERE id_parent = :id_parent"));
    Cmd.ParamByName(QStringLiteral("ID_PARENT")).SetInteger(Id);
    return Cmd.Exec() ? Cmd.FieldByName(QStringLiteral("CHILDS")).AsInteger() : 0;
}

// Surrounding spaces are ignored: " 12 " gives 12, while "x" or an empty field gives 0.
int textToInt(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// "0" no, any other integer yes, True and False in any letter case; else no.
bool textToBool(const QString &s)
{
    // "-1", the value the XML export writes for a folder, reads as true.
    const QString t = s.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (ok)
        return v != 0;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Every line break as CR LF, once.
QString crlf(QString s)
{
    // Example: "a\rb\nc\r\nd" first becomes "a\nb\nc\nd" and then "a\r\nb\r\nc\r\nd", so no break
    // is ever doubled.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

const std::vector<int> &TDirectoryTree::Children(int parentId) const
{
    // A static empty vector, so the returned reference stays valid for a parent with no children.
    static const std::vector<int> none;
    const auto it = ChildrenOf.constFind(parentId);
    return it == ChildrenOf.constEnd() ? none : *it;
}

// ---------------------------------------------------------------- single rows

bool TDBDirectoryDelCmd::Execute()
{
    // Deletes only this row; rows whose id_parent points to it are not touched here.
    SetSQL(QStringLiteral("DELETE FROM directory WHERE idd = :idd"));
    return Guarded([&] {
        ParamByName(QStringLiteral("IDD")).SetInteger(Entry->Id);
        Exec();
    });
}

bool TDBDirectoryDelCmd::DeleteDirectory(TDirectory *Entry, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryDelCmd>(Transaction, [&](TDBDirectoryDelCmd &c) { c.Entry = Entry; });
}

bool TDBDirectoryReadCmd::Execute()
{
    SetSQL(QStringLiteral("SELECT * FROM directory d WHERE d.idd = :idd"));
    return Guarded([&] {
        ParamByName(QStringLiteral("IDD")).SetInteger(Entry->Id);
        // No row leaves Entry unchanged, and the command still reports success.
        if (!Exec())
            return;
        // Read into a temporary and assigned only after the child count succeeds, so a failure
        // never leaves Entry half-filled.
        TDirectory read;
        readRow(*this, read);
        Query->Close();
        read.ChildCount = countChildren(*this, Entry->Id);
        *Entry = read;
    });
}

bool TDBDirectoryReadCmd::ReadDirectory(TDirectory *Entry, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryReadCmd>(Transaction, [&](TDBDirectoryReadCmd &c) { c.Entry = Entry; });
}

bool TDBDirectorySaveCmd::Execute()
{
    return Guarded([&] {
        // The id must already be allocated and positive. IsNew always inserts; otherwise a row
        // that is found is updated and a missing one is inserted.
        if (Entry->Id < 1)
            throw FbError(QStringLiteral("Неверный ключ записи справочника: ") + QString::number(Entry->Id));
        if (!IsNew && RecordExists(QStringLiteral("SELECT idd FROM directory WHERE idd = :idd"), {{"IDD", Entry->Id}}))
            SetSQL(QStringLiteral(" UPDATE directory                       SET id_parent = :id_parent,          "
                                  "      order_position = :order_position,      title = :title,                 "
                                  "       description = :description,            kind = :kind,                  "
                                  "        flags = :flags                     WHERE (idd = :idd)                    "));
        else
            SetSQL(kInsertSQL);
        bindEntry(*this, *Entry);
        Exec();
    });
}

bool TDBDirectorySaveCmd::SaveDirectory(TDirectory *Entry, FbTransaction *Transaction, bool IsNew)
{
    return RunDBCmd<TDBDirectorySaveCmd>(Transaction, [&](TDBDirectorySaveCmd &c) {
        c.Entry = Entry;
        c.IsNew = IsNew;
    });
}

bool TDBDirectoryReadChainCmd::Execute()
{
    return Guarded([&] {
        QList<int> seen;
        // Walks upward until the root (0), a missing row, an id seen before (a cycle) or
        // MaxDirectoryDepth entries. The list starts with FolderId's own entry: folder 7 with
        // parent 3, whose parent is 0, gives [7, 3]. The SQL is set again on each pass because
        // countChildren replaced it.
        for (int id = FolderId; id != 0 && !seen.contains(id) && seen.size() < MaxDirectoryDepth;) {
            seen << id;
            SetSQL(QStringLiteral("SELECT FIRST 1 * FROM directory d WHERE COALESCE(d.idd, 0) = :idd"));
            ParamByName(QStringLiteral("IDD")).SetInteger(id);
            if (!Exec())
                break;
            auto e = std::make_unique<TDirectory>();
            readRow(*this, *e);
            Query->Close();
            e->ChildCount = countChildren(*this, e->Id);
            id = e->IdParent;
            List->Add(e.release());
        }
    });
}

bool TDBDirectoryReadChainCmd::ReadDirectoryChain(TDirectoryList *List, int FolderId, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryReadChainCmd>(Transaction, [&](TDBDirectoryReadChainCmd &c) {
        c.List = List;
        c.FolderId = FolderId;
    });
}

bool TDBDirectoriesOrderUpdateCmd::Execute()
{
    SetSQL(QStringLiteral("UPDATE directory SET order_position = :order_position WHERE idd = :idd"));
    return Guarded([&] {
        // Only entries marked Changed are written, with the same statement and new parameters;
        // each mark is cleared right after its update, so on a throw the entries not yet written
        // stay marked.
        for (int i = 0; i < List->Count(); ++i) {
            TDirectory *e = List->GetItem(i);
            if (!e->Changed)
                continue;
            ParamByName(QStringLiteral("IDD")).SetInteger(e->Id);
            ParamByName(QStringLiteral("ORDER_POSITION")).SetInteger(e->OrderPosition);
            Exec();
            e->Changed = false;
        }
    });
}

bool TDBDirectoriesOrderUpdateCmd::UpdateDirectoriesOrder(TDirectoryList *List, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoriesOrderUpdateCmd>(Transaction,
                                                 [&](TDBDirectoriesOrderUpdateCmd &c) { c.List = List; });
}

// ---------------------------------------------------------------- lists

bool TDBDirectoryChildsReadCmd::Execute()
{
    // No ORDER BY, so entries arrive in engine order; child counts take one extra query per entry
    // after the cursor is closed.
    SetSQL(QStringLiteral("SELECT * FROM directory d WHERE d.id_parent = :id_parent"));
    return Guarded([&] {
        ParamByName(QStringLiteral("ID_PARENT")).SetInteger(Folder->Id);
        for (Exec(); !Query->Eof(); Query->Next()) {
            auto e = std::make_unique<TDirectory>();
            readRow(*this, *e);
            List->Add(e.release());
        }
        Query->Close();
        for (int i = 0; i < List->Count(); ++i)
            List->GetItem(i)->ChildCount = countChildren(*this, List->GetItem(i)->Id);
    });
}

bool TDBDirectoryChildsReadCmd::ReadDirectoryChilds(TDirectory *Folder, TDirectoryList *List,
                                                    FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryChildsReadCmd>(Transaction, [&](TDBDirectoryChildsReadCmd &c) {
        c.Folder = Folder;
        c.List = List;
    });
}

bool TDBDirectoryFolderReadCmd::Execute()
{
    // No ORDER BY: the engine would sort whole wide rows; the rows are ordered here.
    SetSQL(QStringLiteral("SELECT ") + kRowColumns +
           QStringLiteral(", (SELECT COUNT(c.idd) FROM directory c WHERE c.id_parent = d.idd) AS childs "
                          "FROM directory d WHERE d.id_parent = :id_parent"));
    // Child counts come from the subselect in the same query, so no extra round per entry is
    // needed.
    return Guarded([&] {
        ParamByName(QStringLiteral("ID_PARENT")).SetInteger(FolderId);
        // Held in unique_ptrs so a throw mid-read frees them; List receives entries only after the
        // sort.
        std::vector<std::unique_ptr<TDirectory>> rows;
        for (Exec(); !Query->Eof(); Query->Next()) {
            auto e = std::make_unique<TDirectory>();
            readRow(*this, *e);
            e->ChildCount = FieldByName(QStringLiteral("CHILDS")).AsInteger();
            rows.push_back(std::move(e));
        }
        // Folders first, then by position; equal positions in the order they were written.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            // Example: a file at position 1, a folder id 9 at 5 and a folder id 4 at 5 come out as
            // folder 4, folder 9, file.
            if (a->IsFolder != b->IsFolder)
                return a->IsFolder;
            return a->OrderPosition != b->OrderPosition ? a->OrderPosition < b->OrderPosition : a->Id < b->Id;
        });
        for (auto &e : rows)
            List->Add(e.release());
    });
}

bool TDBDirectoryFolderReadCmd::ReadDirectoryFolder(TDirectoryList *List, int FolderId, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryFolderReadCmd>(Transaction, [&](TDBDirectoryFolderReadCmd &c) {
        c.List = List;
        c.FolderId = FolderId;
    });
}

bool TDBDirectoryTreeReadCmd::Execute()
{
    // No ORDER BY: siblings are ordered here.
    SetSQL(QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM directory d"));
    return Guarded([&] {
        // Cleared first; on a failure the tree holds only the rows read so far.
        Tree->Rows.clear();
        Tree->ChildrenOf.clear();
        Tree->IndexOfId.clear();
        for (Exec(); !Query->Eof(); Query->Next()) {
            TDirectory e;
            readRow(*this, e);
            // Rows index each entry; ChildrenOf groups row indexes by parent, with roots under 0;
            // ChildCount is derived from that map, so no count query is needed.
            Tree->IndexOfId.insert(e.Id, int(Tree->Rows.size()));
            Tree->ChildrenOf[e.IdParent].push_back(int(Tree->Rows.size()));
            Tree->Rows.push_back(std::move(e));
        }
        for (auto &siblings : Tree->ChildrenOf)
            std::sort(siblings.begin(), siblings.end(), [&](int a, int b) {
                const TDirectory &x = Tree->Rows[size_t(a)], &y = Tree->Rows[size_t(b)];
                return x.OrderPosition != y.OrderPosition ? x.OrderPosition < y.OrderPosition : x.Id < y.Id;
            });
        for (TDirectory &e : Tree->Rows)
            e.ChildCount = int(Tree->Children(e.Id).size());
    });
}

bool TDBDirectoryTreeReadCmd::ReadDirectoryTree(TDirectoryTree *Tree, FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryTreeReadCmd>(Transaction, [&](TDBDirectoryTreeReadCmd &c) { c.Tree = Tree; });
}

// ---------------------------------------------------------------- inserting many

bool TDBDirectoryInsertCmd::Execute()
{
    const int n = List->Count();
    // An empty list succeeds at once without touching Result or the database.
    if (n == 0)
        return true;
    try {
        // GEN_ID with step n reserves n consecutive ids in one call and returns the last: a
        // generator at 100 with n 3 returns 103, so first is 101 and the entries get 101, 102 and
        // 103.
        SetSQL(QStringLiteral("SELECT GEN_ID(GEN_DIRECTORY_ID, CAST(:n AS BIGINT)) AS id FROM rdb$database"));
        ParamByName(QStringLiteral("N")).SetInteger(n);
        if (!Exec())
            throw FbError(QStringLiteral("Генератор не ответил"));
        const qint64 last = FieldByName(QStringLiteral("ID")).AsInt64();
        const qint64 first = last - n + 1;
        if (first < 1 || last > INT_MAX)
            throw FbError(QStringLiteral("Неверный ключ записи справочника: ") + QString::number(first));
        Query->Close();
        for (int i = 0; i < n; ++i)
            List->GetItem(i)->Id = int(first + i);
        SetSQL(kInsertSQL);
    } catch (const FbError &e) {
        // Fail notes the words, so DBFailureText adds them to the message.
        Fail(e);
        Result->Error = DBFailureText(QStringLiteral("Не удалось получить номера для новых записей справочника."));
        return false;
    }
    for (int i = 0; i < n; ++i) {
        TDirectory *e = List->GetItem(i);
        // A negative parent -k names list entry k counting from 1, which is index k-1; every entry
        // already has its id from the loop above, so -1 becomes the first entry's id.
        if (e->IdParent < 0)
            e->IdParent = List->GetItem(-e->IdParent - 1)->Id;
        try {
            bindEntry(*this, *e);
            Exec();
        } catch (const FbError &err) {
            // The first failing row stops the loop; the message names its title and the words from
            // its bound texts. Rows inserted before it remain in the transaction, which Finish
            // below commits when it is owned.
            const QString words = DBFailureWords(err, BoundTexts());
            Result->Error = QStringLiteral("Запись \"%1\" не сохранена в справочнике.")
                                .arg(InputExcerpt(e->Title)) +
                            (words.isEmpty() ? QString() : QStringLiteral("\r\n") + words);
            DBLog(QStringLiteral("Запись справочника не сохранена: ") + err.Message(), 7);
            break;
        }
        ++Result->Imported;
    }
    if (!Finish()) {
        // A failed commit stores nothing, so the count is zeroed; an error from a row keeps
        // priority over the commit's.
        Result->Imported = 0;
        if (Result->Error.isEmpty())
            Result->Error = DBFailureText(QStringLiteral("Не удалось сохранить записи справочника"));
    }
    return Result->Error.isEmpty();
}

bool TDBDirectoryInsertCmd::InsertDirectories(TDirectoryList *List, TDirectoryImportResult *Result,
                                              FbTransaction *Transaction)
{
    return RunDBCmd<TDBDirectoryInsertCmd>(Transaction, [&](TDBDirectoryInsertCmd &c) {
        c.List = List;
        c.Result = Result;
    });
}

// ---------------------------------------------------------------- text exchange format

std::unique_ptr<TDirectory> ParseDirectoryTextLine(const QString &Line, int &Level)
{
    // Level is the number of leading tab characters. Fields by position are title, position,
    // flags, folder flag and description; missing trailing fields read as empty, which gives 0,
    // false or an empty text. No fields at all return null, which ends the import.
    Level = 0;
    while (Level < Line.size() && Line[Level] == QLatin1Char('\t'))
        ++Level;
    QStringList fields;
    ZvCSVUtils->ParseText(Line, &fields, QLatin1Char('\t'));
    if (fields.isEmpty())
        return nullptr;
    auto e = std::make_unique<TDirectory>();
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QString(); };
    e->Title = field(0);
    e->OrderPosition = textToInt(field(1));
    e->Flags = textToInt(field(2));
    e->IsFolder = textToBool(field(3));
    e->Description = field(4);
    return e;
}

QStringList DirectoryTextLines(const QString &Text)
{
    return CSVSplitRecords(Text, QLatin1Char('\t'), QLatin1Char('"'));
}

TDirectoryImportResult ImportDirectoryText(const QStringList &Lines, int TargetFolderId, FbTransaction *Transaction)
{
    TDirectoryImportResult result;
    // The header line is compared case-insensitively and needs at least one line after it;
    // otherwise the result is NoData and nothing is written.
    if (Lines.size() < 2 || Lines[0].toUpper() != DirectoryExchangeHeader.toUpper()) {
        result.NoData = true;
        return result;
    }
    // The parent of each level: the target folder, a list entry (-index from 1), or unset.
    constexpr int unset = INT_MIN;
    std::vector<int> parents(MaxDirectoryLevel + 1, unset);
    TDirectoryList list;
    int previousLevel = 0;
    for (int k = 1; k < Lines.size(); ++k) {
        int level = 0;
        std::unique_ptr<TDirectory> e;
        try {
            e = ParseDirectoryTextLine(Lines[k], level);
        } catch (const ECSVError &err) {
            result.Error = err.Message;
            break;
        }
        if (!e)
            break;
        // Trace: "A" at level 0 on the first line takes the target folder. "\tB" at level 1,
        // deeper than before, gets -1 (entry A). "\t\tC" at level 2 gets -2 (B). "\tD" at level 1,
        // not deeper, keeps -1, so D also goes under A, and the deeper levels are reset to unset.
        if (level <= MaxDirectoryLevel) {
            if (k == 1)
                parents[size_t(level)] = TargetFolderId;
            else if (level > previousLevel)
                parents[size_t(level)] = -list.Count();
            std::fill(parents.begin() + level + 1, parents.end(), unset);
        }
        // Entries deeper than MaxDirectoryLevel, or at a level whose parent is unset, go to the
        // target folder.
        const int parent = level <= MaxDirectoryLevel ? parents[size_t(level)] : unset;
        e->IdParent = parent == unset ? TargetFolderId : parent;
        list.Add(e.release());
        previousLevel = level;
    }
    if (list.Count() == 0 && result.Error.isEmpty())
        result.NoData = true;
    TDirectoryImportResult saved;
    // Called even for an empty list, which then succeeds without effect. A parse error stops
    // reading, but the entries before it are still inserted, and an insert error replaces the
    // parse error.
    TDBDirectoryInsertCmd::InsertDirectories(&list, &saved, Transaction);
    result.Imported = saved.Imported;
    if (!saved.Error.isEmpty())
        result.Error = saved.Error;
    return result;
}

// ---------------------------------------------------------------- XML exchange format

namespace {

// The text with every character XML cannot hold (controls other than TAB, LF
// and CR, lone surrogates, U+FFFE, U+FFFF) replaced by U+FFFD; Replaced counts them.
QString xmlCharacters(const QString &Text, int &Replaced)
{
    QString out = Text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        // A valid surrogate pair is skipped as a whole; only lone halves are replaced. Replaced is
        // added to and never reset here.
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && !QChar::isSurrogate(c) && c < 0xFFFE);
        if (!allowed) {
            out[i] = QChar::ReplacementCharacter;
            ++Replaced;
        }
    }
    return out;
}

void writeDir(QXmlStreamWriter &W, const TDirectory &E, const TDirectoryTree &Tree, std::vector<bool> &Seen,
              int &Replaced)
{
    W.writeStartElement(QStringLiteral("dir"));
    W.writeTextElement(QStringLiteral("title"), xmlCharacters(E.Title, Replaced));
    W.writeTextElement(QStringLiteral("order"), QString::number(E.OrderPosition));
    W.writeTextElement(QStringLiteral("flags"), QString::number(E.Flags));
    W.writeTextElement(QStringLiteral("isfolder"), E.IsFolder ? QStringLiteral("-1") : QStringLiteral("0"));
    W.writeTextElement(QStringLiteral("description"), xmlCharacters(E.Description, Replaced));
    std::vector<int> children;
    for (int i : Tree.Children(E.Id))
        if (!Seen[size_t(i)]) {
            Seen[size_t(i)] = true;
            children.push_back(i);
        }
    if (!children.empty()) {
        W.writeStartElement(QStringLiteral("dirs"));
        for (int i : children)
            writeDir(W, Tree.Rows[size_t(i)], Tree, Seen, Replaced);
        W.writeEndElement();
    }
    W.writeEndElement();
}

// Characters that Windows-1251 lacks as character references, true to the declaration.
QString escapeOutside1251(const QString &Xml)
{
    // Whole text encodable: returned unchanged. Otherwise each missing character becomes a decimal
    // reference, and a surrogate pair becomes one reference to its code point: 0x1F600 gives
    // "&#128512;".
    if (Cp1251::canEncode(Xml))
        return Xml;
    QString out;
    out.reserve(Xml.size());
    for (qsizetype i = 0; i < Xml.size(); ++i) {
        const QChar c = Xml[i];
        if (c.isHighSurrogate() && i + 1 < Xml.size() && Xml[i + 1].isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, Xml[i + 1]));
            ++i;
        } else if (!Cp1251::canEncode(QString(c))) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool ExportDirectoryXML(const TDirectory &Entry, QXmlStreamWriter &Writer, FbTransaction *Transaction, int *Replaced)
{
    // Reads the whole table on every export. Entry itself is marked seen, so a row that leads back
    // to it is not written inside its own subtree. Replaced is set only on success.
    TDirectoryTree tree;
    if (!ReadDirectoryTree(&tree, Transaction))
        return false;
    std::vector<bool> seen(tree.Rows.size(), false);
    if (const auto self = tree.IndexOfId.constFind(Entry.Id); self != tree.IndexOfId.constEnd())
        seen[size_t(*self)] = true;
    int replaced = 0;
    writeDir(Writer, Entry, tree, seen, replaced);
    if (Replaced)
        *Replaced = replaced;
    return true;
}

bool DirectoryXMLText(const TDirectory &Entry, QString &Xml, FbTransaction *Transaction, int *Replaced)
{
    QString body;
    QXmlStreamWriter w(&body);
    w.setAutoFormatting(true);
    // A negative indent makes the writer indent with tabs. The declaration is added by hand
    // because the writer wrote no document start to the string. It holds once the text is encoded
    // as Windows-1251, which the escaping makes possible for every character.
    w.setAutoFormattingIndent(-1);
    w.writeStartElement(QStringLiteral("dirs"));
    const bool ok = ExportDirectoryXML(Entry, w, Transaction, Replaced);
    w.writeEndElement();
    if (!ok)
        return false;
    Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + escapeOutside1251(body) +
          QLatin1Char('\n');
    return true;
}

TDirectoryImportResult ImportDirectoryXML(const QString &Xml, int TargetFolderId, FbTransaction *Transaction)
{
    TDirectoryImportResult result;
    TDirectoryList list;
    // Elements open on the way down: a dirs (its entry, 0 at the top), a dir, or one being skipped.
    enum Kind { Dirs, Dir, Skip };
    struct Frame {
        Kind kind;
        int entry;      // list index from 1 of the dir, or of the dir around a dirs
        int seen = 0;   // the fields and the dirs already read by a dir; the dirs read by a dirs
    };
    // Legitimate nesting reaches 2*MaxDirectoryLevel+2 frames (the root, up to MaxDirectoryLevel+1
    // dir and MaxDirectoryLevel nested dirs), so the depth check below leaves two more levels for
    // skipped elements.
    std::vector<Frame> stack;
    int dirLevels = 0;
    const QStringList fieldNames{QStringLiteral("title"), QStringLiteral("order"), QStringLiteral("flags"),
                                 QStringLiteral("isfolder"), QStringLiteral("description")};
    // Bits 0 to 4 mark the five fields, in fieldNames order, that a dir has already read; this bit
    // marks its one nested dirs.
    constexpr int dirsBit = 1 << 5;
    const auto refuse = [&] {
        result.NoData = true;
        return result;
    };
    bool emptyDirs = false; // a nested dirs without a dir was met
    QString emptyDirsOf;    // the title of its entry
    QXmlStreamReader r(Xml);
    while (!r.atEnd()) {
        switch (r.readNext()) {
        // DTDs and entity references refuse the whole document, so no entity is ever expanded.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return refuse();
        case QXmlStreamReader::StartElement: {
            const QStringView name = r.name();
            if (stack.empty()) {
                if (name != QLatin1String("dirs"))
                    return refuse();
                stack.push_back({Dirs, 0});
            } else if (Frame &top = stack.back(); top.kind == Dirs && name == QLatin1String("dir")) {
                if (++dirLevels > MaxDirectoryLevel + 1)
                    return refuse();
                ++top.seen;
                auto *e = new TDirectory;
                // A top-level dir takes the target folder; a nested one takes the negative list
                // index of its enclosing dir, which the insert command resolves to that dir's id.
                e->IdParent = top.entry ? -top.entry : TargetFolderId;
                list.Add(e);
                stack.push_back({Dir, list.Count()});
            } else if (top.kind == Dir) {
                TDirectory *e = list.GetItem(top.entry - 1);
                const int field = fieldNames.indexOf(name.toString());
                // Only the first occurrence of each field counts; a repeated field or a second
                // dirs is pushed as Skip, so its content is ignored until it ends. readElementText
                // consumes the field's end tag, so fields never reach the stack.
                if (field >= 0 && !(top.seen & (1 << field))) {
                    top.seen |= 1 << field;
                    const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
                    switch (field) {
                    case 0: e->Title = crlf(text); break;
                    case 1: e->OrderPosition = textToInt(text); break;
                    case 2: e->Flags = textToInt(text); break;
                    case 3: e->IsFolder = textToBool(text); break;
                    default: e->Description = crlf(text); break;
                    }
                } else if (name == QLatin1String("dirs") && !(top.seen & dirsBit)) {
                    top.seen |= dirsBit;
                    stack.push_back({Dirs, top.entry});
                } else {
                    stack.push_back({Skip, 0});
                }
            } else {
                stack.push_back({Skip, 0});
            }
            if (stack.size() > size_t(2 * MaxDirectoryLevel + 4))
                return refuse();
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty()) {
                const Frame ended = stack.back();
                if (ended.kind == Dir)
                    --dirLevels;
                stack.pop_back();
                // An empty nested dirs ends the import: what came before it is stored.
                if (ended.kind == Dirs && ended.entry != 0 && ended.seen == 0) {
                    emptyDirs = true;
                    emptyDirsOf = list.GetItem(ended.entry - 1)->Title;
                }
            }
            break;
        default:
            break;
        }
        if (emptyDirs)
            break;
    }
    // A reading error, unless an empty dirs ended the reading first, refuses the whole document,
    // even if entries were already parsed; so does a document with no dir.
    if ((!emptyDirs && r.hasError()) || list.Count() == 0)
        return refuse();
    TDBDirectoryInsertCmd::InsertDirectories(&list, &result, Transaction);
    if (emptyDirs && result.Error.isEmpty())
        result.Error = QStringLiteral("пустой список вложенных записей (элемент dirs) у записи \"%1\"")
                           .arg(InputExcerpt(emptyDirsOf));
    return result;
}

// ---------------------------------------------------------------- quick insert

TDirectoryImportResult QuickInsertDirectories(const QString &Text, TDirectoryList *List)
{
    TDirectoryImportResult result;
    // The parent is the folder the list shows, taken from its first item when that item is an up
    // entry; otherwise entries go to the root.
    const int folderId = List->Count() > 0 && List->GetItem(0)->IsUpEntry ? List->GetItem(0)->Id : 0;
    TDirectoryList added;
    for (const QString &line : QString(Text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        // Both lone CR and LF split lines; empty lines are skipped, and a leading '+' marks a
        // folder and is removed.
        QString text = TrimControl(line);
        if (text.isEmpty())
            continue;
        auto *e = new TDirectory;
        if (text.startsWith(QLatin1Char('+'))) {
            e->IsFolder = true;
            text = TrimControl(text.mid(1));
        }
        e->IdParent = folderId;
        e->Title = text;
        added.Add(e);
    }
    if (added.Count() == 0) {
        result.NoData = true;
        return result;
    }
    // Positions after the entries the folder holds, in the order of the lines.
    const int first = List->Count();
    for (int i = 0; i < added.Count(); ++i)
        added.GetItem(i)->OrderPosition = (first + i) * 100;
    TDBDirectoryInsertCmd::InsertDirectories(&added, &result);
    // Only entries actually stored move into List, taken from the front of added in order.
    for (int i = 0; i < result.Imported; ++i)
        List->Add(added.Extract(0));
    List->Renumber();
    // The new entries were just written, so their marks are cleared; UpdateDirectoriesOrder then
    // stores only the entries still marked.
    for (int i = first; i < List->Count(); ++i)
        List->GetItem(i)->Changed = false;
    UpdateDirectoriesOrder(List);
    return result;
}
