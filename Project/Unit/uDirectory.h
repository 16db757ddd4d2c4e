#pragma once
// The in-memory record of the reference book: one folder or text entry, one
// row of table directory, and one line of the directory text exchange format.
#include "uZvGlobals.h"

class TDirectory : public TObject {
public:
    TDirectory() { Clear(); }
    void Clear();
    // The "..." entry that leads up out of the folder id: never stored.
    static TDirectory *CreateFolderEntry(int id);
    // The entry as one line of the text exchange format, without a line end.
    QString ExportLine(int level) const;

    bool IsFolder = false;
    bool IsUpEntry = false; // the "..." entry made by CreateFolderEntry
    bool Changed = false;
    int ChildCount = 0;
    QString Description;
    int Flags = 0;
    int Id = 0;
    int IdParent = 0;
    int OrderPosition = 0;
    QString Title;
};

class TDirectoryList : public TZvObjectList {
public:
    TDirectory *GetItem(int index) const { return static_cast<TDirectory *>(Items(index)); }
    QString Path(bool reverse) const;
    void Renumber();
};

// The header line of the directory text exchange format.
extern const QString DirectoryExchangeHeader;
