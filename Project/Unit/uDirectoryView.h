#pragma once
// What the reference-book window shows and does, without the window: one
// folder at a time with its "..." entry, the filter, the path, moving and
// deleting entries, the clipboard exchange, the statistics, and handing
// chosen entries to a caller.
#include "uDBDirectory.h"

#include <functional>

// The texts of a chosen entry the receiver is to use (a set of bits).
enum TDirectoryTextPart : unsigned char { dtpTitle = 1, dtpDescription = 2 };
using TDirectoryTextParts = unsigned char;

// Called once per chosen entry in list order; Entry lives only during the
// call; IsLast is true on the call for the last one.
using TDirectorySelectEvent = std::function<void(const TDirectory &Entry, TDirectoryTextParts Parts, bool IsLast)>;

// The text a receiver pastes for one chosen entry: the title, the description
// or "title (description)", each followed by ". ".
QString DirectoryPasteText(const TDirectory &Entry, TDirectoryTextParts Parts);

// Word and character counts of texts: runs of characters other than the
// separators . ; , : ( ) { } " / \ < > ! ? [ ] ‘ ’ “ ” - + * = no-break space „ and blank.
struct TDirectoryStat {
    int Words = 0;
    int Chars = 0;
};
TDirectoryStat CountWords(const QString &Text);
// The entries with their whole subtrees (the "..." entry is never counted);
// each entry counts its title and description.
TDirectoryStat DirectoryStat(const QList<const TDirectory *> &Entries);
// "Слов: 2\r\nЗнаков: 14"
QString DirectoryStatText(const TDirectoryStat &Stat);

// Imports the clipboard text into the folder: the text format when its first
// line is the header, XML when it starts with "<?xml", else NoData.
TDirectoryImportResult ImportDirectoryClipboard(const QString &Text, int FolderId);

class TDirectoryView {
public:
    int CurrentFolderId = 0;
    TDirectoryList Entries;   // shown: the "..." entry first inside a folder
    TDirectoryList Chain;     // the folder shown and its ancestors, nearest first
    TDirectory CurrentFolder; // the shown folder's row; cleared at the top level
    QString Filter;

    // Reads the folder's entries (and its row and path); returns the id.
    int ReadFolder(int FolderId);
    // The parent of a row; 0 when it has none or is missing.
    static int ReadParentId(int Id);
    bool IsTopLevel() const { return CurrentFolderId == 0; }
    int IndexOf(const TDirectory *Entry) const { return Entries.IndexOf(Entry); }
    // The first entry with that id, or nullptr.
    TDirectory *FindById(int Id) const;

    // The row's text: the title, a folder's followed by " (child count)".
    static QString DisplayText(const TDirectory &Entry);
    // The row's tooltip: the title, CR LF, the description.
    static QString HintText(const TDirectory &Entry);
    // Whether the entry stays visible under the filter.
    bool Matches(const TDirectory &Entry) const;

    // A typed character: Backspace takes the last one off the filter, characters
    // from the blank on add to it; true when the filter changed.
    bool FilterKey(QChar Key);
    QString Caption() const;   // the folder's title, or "Справочник"
    QString CountText() const; // "Кол-во: N", the "..." entry not counted
    QString FilterText() const; // "Фильтр: ..." or empty
    QString PathText() const;   // "\A\B" from the top down

    // The index the entry at Index changes places with going up (-1) or down
    // (1), or -1: never the "..." entry, never a folder with a text entry.
    int MoveTarget(int Index, int Step) const;
    // Moves it there, renumbers and stores the positions; false when it cannot
    // move. Stored, when given, tells whether the positions were written.
    bool Move(int Index, int Step, bool *Stored = nullptr);
    // Puts a new, stored entry after the entry at Index (-1: first), renumbers
    // and stores the positions; false when they could not be written.
    bool InsertNew(TDirectory *Entry, int Index);
    // The question before deleting the entries.
    static QString DeletePrompt(const QList<const TDirectory *> &Selected);

    struct TDeleteResult {
        QList<TDirectory *> Deleted; // rows gone from the table
        QList<TDirectory *> Failed;  // rows the table still holds
    };
    // Deletes each entry's row with its subtree ("..." never); the entries stay
    // in the list, so whatever shows them stays valid while the rows are written.
    TDeleteResult DeleteRows(const QList<TDirectory *> &Selected);
    // Takes the entries out of the list and frees them, once nothing shows them.
    void AfterDelete(const QList<TDirectory *> &Deleted);
    // What the user is told when some rows could not be deleted (while the entries live).
    static QString DeleteFailureText(const TDeleteResult &Result);
};
