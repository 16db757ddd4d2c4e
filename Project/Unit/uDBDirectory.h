#pragma once
// Statements on table directory, the reference book, and its two exchange
// formats: the text lines headed "#TAVREL-DIRECTORY-EXCHANGE#" and the XML
// branch. Callers use the runners only.
#include "uDB.h"
#include "uDirectory.h"

#include <QHash>

#include <vector>

class QXmlStreamWriter;

// What an import did. NoData: nothing importable was found and nothing was
// written. Error: why the import stopped; the Imported entries before it stay.
struct TDirectoryImportResult {
    int Imported = 0;
    bool NoData = false;
    QString Error;
    bool Ok() const { return !NoData && Error.isEmpty(); }
};

// The whole table in memory, rows grouped by parent, siblings in ascending
// order position. Rows reachable from a parent twice (a cycle) are met once.
class TDirectoryTree {
public:
    std::vector<TDirectory> Rows;
    QHash<int, std::vector<int>> ChildrenOf; // parent id -> indexes into Rows
    QHash<int, int> IndexOfId;               // id -> index into Rows

    const std::vector<int> &Children(int parentId) const;
    // Calls Visit for every row below parentId, depth first, each row once.
    template <class F>
    void ForEachBelow(int parentId, F &&Visit) const;
};

// Deletes the entry's row; the database removes the rows below it in the same
// transaction.
class TDBDirectoryDelCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TDirectory *Entry = nullptr;
    bool Execute() override;
    static bool DeleteDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr);
};

// Fills the entry whose Id is set from its row and counts its children; without
// a row the entry stays as it was.
class TDBDirectoryReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TDirectory *Entry = nullptr;
    bool Execute() override;
    static bool ReadDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr);
};

// Updates the entry's row when it exists, inserts it otherwise; IsNew inserts
// without looking (a key that is taken then fails). An Id below 1 is refused.
class TDBDirectorySaveCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TDirectory *Entry = nullptr;
    bool IsNew = false;
    bool Execute() override;
    static bool SaveDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr, bool IsNew = false);
};

// Appends the folder and its ancestors, nearest first. Stops at a missing row,
// at a row met before (a cycle) and after MaxDirectoryDepth rows.
class TDBDirectoryReadChainCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TDirectoryList *List = nullptr;
    int FolderId = 0;
    bool Execute() override;
    static bool ReadDirectoryChain(TDirectoryList *List, int FolderId, FbTransaction *Transaction = nullptr);
};

// Writes the order position of every item whose Changed is set, in one transaction.
class TDBDirectoriesOrderUpdateCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TDirectoryList *List = nullptr;
    bool Execute() override;
    static bool UpdateDirectoriesOrder(TDirectoryList *List, FbTransaction *Transaction = nullptr);
};

// Appends the folder's child rows (in the database's order) and counts the
// children of every item of the list.
class TDBDirectoryChildsReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TDirectory *Folder = nullptr;
    TDirectoryList *List = nullptr;
    bool Execute() override;
    static bool ReadDirectoryChilds(TDirectory *Folder, TDirectoryList *List, FbTransaction *Transaction = nullptr);
};

// The rows of one folder with their child counts, folders first, then by
// position, in one statement.
class TDBDirectoryFolderReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TDirectoryList *List = nullptr;
    int FolderId = 0;
    bool Execute() override;
    static bool ReadDirectoryFolder(TDirectoryList *List, int FolderId, FbTransaction *Transaction = nullptr);
};

// The whole table in one statement.
class TDBDirectoryTreeReadCmd : public TDBReadCmd {
public:
    using TDBReadCmd::TDBReadCmd;
    TDirectoryTree *Tree = nullptr;
    bool Execute() override;
    static bool ReadDirectoryTree(TDirectoryTree *Tree, FbTransaction *Transaction = nullptr);
};

// Inserts new entries in list order in one transaction, each under its
// IdParent; keys come from the generator in one step, and an entry whose
// IdParent is negative (-k) goes below the k-th entry of the list (from 1).
// A failed insert stops: the entries before it are committed and counted.
class TDBDirectoryInsertCmd : public TDBWriteCmd {
public:
    using TDBWriteCmd::TDBWriteCmd;
    TDirectoryList *List = nullptr;
    TDirectoryImportResult *Result = nullptr;
    bool Execute() override;
    static bool InsertDirectories(TDirectoryList *List, TDirectoryImportResult *Result,
                                  FbTransaction *Transaction = nullptr);
};

// The deepest level of the exchange formats (levels 0 to 100).
constexpr int MaxDirectoryLevel = 100;
// A chain of parents longer than this is taken as broken.
constexpr int MaxDirectoryDepth = 1000;

// One line of the text exchange format: the entry (Id 0) with its level (the
// TABs that start the line), or nullptr for a line without fields. Throws
// ECSVError for a quoted field that is not closed.
std::unique_ptr<TDirectory> ParseDirectoryTextLine(const QString &Line, int &Level);
// The text cut into the lines of the text exchange format (a quoted value keeps its line breaks).
QStringList DirectoryTextLines(const QString &Text);
// Imports the lines of the text exchange format under the target folder.
// A missing header, or a header without entry lines, is NoData.
TDirectoryImportResult ImportDirectoryText(const QStringList &Lines, int TargetFolderId,
                                           FbTransaction *Transaction = nullptr);

// Writes the entry and its whole subtree (read from the table) as one dir
// element. A character XML cannot hold is written as U+FFFD; Replaced, when
// given, gets how many were.
bool ExportDirectoryXML(const TDirectory &Entry, QXmlStreamWriter &Writer, FbTransaction *Transaction = nullptr,
                        int *Replaced = nullptr);
// The XML text of an export of the entry's branch: declaration, dirs, the dir.
// False when the table could not be read.
bool DirectoryXMLText(const TDirectory &Entry, QString &Xml, FbTransaction *Transaction = nullptr,
                      int *Replaced = nullptr);
// Imports an XML branch under the target folder. A DOCTYPE, nesting deeper
// than MaxDirectoryLevel, a text that does not parse, a document element other
// than dirs or no dir in it is NoData, and nothing is written. A nested dirs
// without a dir ends the import with an Error: the entries before it are stored.
TDirectoryImportResult ImportDirectoryXML(const QString &Xml, int TargetFolderId, FbTransaction *Transaction = nullptr);

inline bool DeleteDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryDelCmd::DeleteDirectory(Entry, Transaction);
}
inline bool ReadDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryReadCmd::ReadDirectory(Entry, Transaction);
}
inline bool SaveDirectory(TDirectory *Entry, FbTransaction *Transaction = nullptr, bool IsNew = false)
{
    return TDBDirectorySaveCmd::SaveDirectory(Entry, Transaction, IsNew);
}
inline bool ReadDirectoryChain(TDirectoryList *List, int FolderId, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryReadChainCmd::ReadDirectoryChain(List, FolderId, Transaction);
}
inline bool UpdateDirectoriesOrder(TDirectoryList *List, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoriesOrderUpdateCmd::UpdateDirectoriesOrder(List, Transaction);
}
inline bool ReadDirectoryChilds(TDirectory *Folder, TDirectoryList *List, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryChildsReadCmd::ReadDirectoryChilds(Folder, List, Transaction);
}
inline bool ReadDirectoryFolder(TDirectoryList *List, int FolderId, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryFolderReadCmd::ReadDirectoryFolder(List, FolderId, Transaction);
}
inline bool ReadDirectoryTree(TDirectoryTree *Tree, FbTransaction *Transaction = nullptr)
{
    return TDBDirectoryTreeReadCmd::ReadDirectoryTree(Tree, Transaction);
}

template <class F>
void TDirectoryTree::ForEachBelow(int parentId, F &&Visit) const
{
    std::vector<bool> seen(Rows.size(), false);
    if (const auto self = IndexOfId.constFind(parentId); self != IndexOfId.constEnd())
        seen[size_t(*self)] = true;
    std::vector<int> stack;
    const auto push = [&](int id) {
        const std::vector<int> &c = Children(id);
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            stack.push_back(*it);
    };
    push(parentId);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (seen[size_t(i)])
            continue;
        seen[size_t(i)] = true;
        Visit(Rows[size_t(i)]);
        push(Rows[size_t(i)].Id);
    }
}

// The quick insert: one entry per non-empty line of Text ("+" first makes a
// folder), appended to List (the shown folder: its "..." entry first, or the
// top level) and stored; then the list's positions are renumbered and written.
TDirectoryImportResult QuickInsertDirectories(const QString &Text, TDirectoryList *List);
