/*
 * Holds the logic of the reference-book window apart from its widgets. Free functions build paste
 * text, word statistics and clipboard imports, and TDirectoryView keeps the folder shown.
 * ReadFolder fills Entries (with the "..." entry at index 0 inside a folder), CurrentFolder and
 * Chain; the display, filter, caption and path methods then only read them. Moving and inserting
 * change Entries in place, renumber it and write the positions through UpdateDirectoriesOrder.
 * Deleting is split in two: DeleteRows writes to the table while the entries still live, and
 * AfterDelete frees them afterwards.
 */
#include "uDirectoryView.h"

#include "uZvCSV.h"
#include "uZvGlobals.h"

#include <QRegularExpression>

#include <algorithm>

QString DirectoryPasteText(const TDirectory &Entry, TDirectoryTextParts Parts)
{
    QString text;
    // With both bits the result is "title (description). ". Parts with neither bit still yields ".
    // " alone.
    if ((Parts & dtpTitle) && (Parts & dtpDescription))
        text = Entry.Title + QStringLiteral(" (") + Entry.Description + QLatin1Char(')');
    else if (Parts & dtpTitle)
        text = Entry.Title;
    else if (Parts & dtpDescription)
        text = Entry.Description;
    return text + QStringLiteral(". ");
}

// ---------------------------------------------------------------- statistics

TDirectoryStat CountWords(const QString &Text)
{
    // Line ends and tabs are not in this set, so "a\nb" counts as one word.
    static const QString separators = QStringLiteral(".;,:(){}\"/\\<>!?[]\u2018\u2019\u201C\u201D-+*=\u00A0\u201E ");
    TDirectoryStat s;
    bool inWord = false;
    for (const QChar c : Text) {
        const bool separator = separators.contains(c);
        // A word is counted where a non-separator follows a separator or the start. Example: "ab,
        // c" gives 2 words and 5 characters, since Chars includes the separators.
        if (!separator && !inWord)
            ++s.Words;
        inWord = !separator;
    }
    s.Chars = int(Text.size());
    return s;
}

namespace {
void addStat(const TDirectory &E, TDirectoryStat &Total)
{
    // The blank keeps the last word of the title apart from the first word of the description, and
    // it is taken off Chars again. Example: "Ab" and "cd" give "Ab cd", 2 words and 4 characters.
    // Two empty texts give 0 and 0.
    const TDirectoryStat s = CountWords(E.Title + QLatin1Char(' ') + E.Description);
    Total.Words += s.Words;
    Total.Chars += s.Chars - 1; // the joining blank
}
} // namespace

TDirectoryStat DirectoryStat(const QList<const TDirectory *> &Entries)
{
    TDirectoryStat total;
    TDirectoryTree tree;
    bool treeRead = false;
    for (const TDirectory *e : Entries) {
        if (!e || e->IsUpEntry)
            continue;
        addStat(*e, total);
        if (e->ChildCount <= 0)
            continue;
        // The tree is read at most once per call, and only when some entry has children. A failed
        // read leaves treeRead false, so the next such entry tries again.
        if (!treeRead)
            treeRead = ReadDirectoryTree(&tree);
        tree.ForEachBelow(e->Id, [&](const TDirectory &child) { addStat(child, total); });
    }
    return total;
}

QString DirectoryStatText(const TDirectoryStat &Stat)
{
    return QStringLiteral("Слов: %1\r\nЗнаков: %2").arg(Stat.Words).arg(Stat.Chars);
}

TDirectoryImportResult ImportDirectoryClipboard(const QString &Text, int FolderId)
{
    // With no CR or LF, indexOf returns -1 and left(-1) gives the whole text, so a one-line text
    // is its own first line. The header is compared without regard to case; the XML prefix is
    // compared with case and allows no leading blanks.
    const QString firstLine = Text.left(Text.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))));
    if (firstLine.toUpper() == DirectoryExchangeHeader.toUpper())
        return ImportDirectoryText(DirectoryTextLines(Text), FolderId);
    if (Text.startsWith(QLatin1String("<?xml")))
        return ImportDirectoryXML(Text, FolderId);
    TDirectoryImportResult none;
    none.NoData = true;
    return none;
}

// ---------------------------------------------------------------- the folder shown

int TDirectoryView::ReadFolder(int FolderId)
{
    Entries.Clear();
    // Only inside a folder does index 0 hold the "..." entry leading back up. CountText looks for
    // it at index 0 only.
    if (FolderId > 0)
        Entries.Add(TDirectory::CreateFolderEntry(FolderId));
    ReadDirectoryFolder(&Entries, FolderId);
    CurrentFolder.Clear();
    Chain.Clear();
    // At the top level CurrentFolder and Chain stay cleared, so Caption shows "Справочник" and
    // PathText is empty.
    if (FolderId != 0) {
        CurrentFolder.Id = FolderId;
        ReadDirectory(&CurrentFolder);
        ReadDirectoryChain(&Chain, FolderId);
    }
    CurrentFolderId = FolderId;
    return FolderId;
}

int TDirectoryView::ReadParentId(int Id)
{
    TDirectory e;
    e.Id = Id;
    // Preset so that 0 comes back when ReadDirectory leaves the entry unfilled.
    e.IdParent = 0;
    ReadDirectory(&e);
    return e.IdParent;
}

TDirectory *TDirectoryView::FindById(int Id) const
{
    // The "..." entry carries the folder's own id, so FindById(CurrentFolderId) returns it.
    for (int i = 0; i < Entries.Count(); ++i)
        if (Entries.GetItem(i)->Id == Id)
            return Entries.GetItem(i);
    return nullptr;
}

QString TDirectoryView::DisplayText(const TDirectory &Entry)
{
    if (Entry.IsFolder && !Entry.IsUpEntry)
        return Entry.Title + QStringLiteral(" (%1)").arg(Entry.ChildCount);
    return Entry.Title;
}

QString TDirectoryView::HintText(const TDirectory &Entry)
{
    return TrimControl(Entry.Title + QStringLiteral("\r\n") + Entry.Description);
}

bool TDirectoryView::Matches(const TDirectory &Entry) const
{
    // The child count is part of the text matched: the filter "3" keeps the folder "Docs (3)". The
    // "..." entry never hides.
    return Entry.IsUpEntry || Filter.isEmpty() || DisplayText(Entry).toUpper().contains(Filter.toUpper());
}

bool TDirectoryView::FilterKey(QChar Key)
{
    const ushort c = Key.unicode();
    // 8 is Backspace. With an empty filter there is nothing to take off, and no change is
    // reported.
    if (c == 8) {
        if (Filter.isEmpty())
            return false;
        Filter.chop(1);
        return true;
    }
    // The printable ASCII characters and the Russian letters А to я.
    if ((c >= 32 && c <= 126) || (c >= 0x0410 && c <= 0x044F)) {
        Filter += Key;
        return true;
    }
    return false;
}

QString TDirectoryView::Caption() const
{
    return CurrentFolder.Id != 0 ? CurrentFolder.Title : QStringLiteral("Справочник");
}

QString TDirectoryView::CountText() const
{
    // Example: a folder with four entries lists five rows including "...", and the text is
    // "Кол-во: 4".
    const bool hasUp = Entries.Count() > 0 && Entries.GetItem(0)->IsUpEntry;
    return QStringLiteral("Кол-во: %1").arg(Entries.Count() - (hasUp ? 1 : 0));
}

QString TDirectoryView::FilterText() const
{
    return Filter.isEmpty() ? QString() : QStringLiteral("Фильтр: ") + Filter;
}

// Chain runs nearest first and Path(true) prepends each title. For [B, A] it builds "\B", then
// "\A\B".
QString TDirectoryView::PathText() const { return Chain.Path(true); }

int TDirectoryView::MoveTarget(int Index, int Step) const
{
    const int other = Index + Step;
    if (Index < 0 || Index >= Entries.Count() || other < 0 || other >= Entries.Count())
        return -1;
    const TDirectory *a = Entries.GetItem(Index), *b = Entries.GetItem(other);
    if (a->IsUpEntry || b->IsUpEntry || a->IsFolder != b->IsFolder)
        return -1;
    return other;
}

bool TDirectoryView::Move(int Index, int Step, bool *Stored)
{
    const int other = MoveTarget(Index, Step);
    if (other < 0)
        return false;
    // Extracting and then inserting at the neighbour's index swaps the two. Example: [a, b, c]
    // with Index 1 and Step 1 becomes [a, c, b].
    Entries.Insert(other, Entries.Extract(Index));
    Entries.Renumber();
    // The move stays in the list even when the write fails; the result reports only that the entry
    // moved.
    const bool stored = UpdateDirectoriesOrder(&Entries);
    if (Stored)
        *Stored = stored;
    return true;
}

bool TDirectoryView::InsertNew(TDirectory *Entry, int Index)
{
    // Index -1 inserts at 0. Renumber sets each position to index times 100 and marks Changed only
    // where the position differs. Example: a new entry at index 2 gets 200, and each entry after
    // it moves up by 100.
    Entries.Insert(Index + 1, Entry);
    Entries.Renumber();
    return UpdateDirectoriesOrder(&Entries);
}

QString TDirectoryView::DeletePrompt(const QList<const TDirectory *> &Selected)
{
    QString prompt = QStringLiteral("Удалить выделенные записи?");
    int n = 0;
    for (int i = 0; i < Selected.size(); ++i) {
        const TDirectory *e = Selected[i];
        if (e->IsUpEntry)
            continue;
        ++n;
        const QString line = QStringLiteral("\r\n%1. %2").arg(n).arg(TruncateWithSuffix(e->Title, 100, QStringLiteral("..."))) +
                             (e->IsFolder ? QStringLiteral(" [Папка]") : QString());
        // The rows at the first five selection indexes are listed, then only the last one after
        // "...". Numbers skip the "..." entry. With eight selected, the prompt shows 1 to 5,
        // "...", then 8.
        if (i < 5)
            prompt += line;
        else if (i == Selected.size() - 1)
            prompt += QStringLiteral("\r\n...") + line;
    }
    return prompt;
}

TDirectoryView::TDeleteResult TDirectoryView::DeleteRows(const QList<TDirectory *> &Selected)
{
    TDeleteResult r;
    for (TDirectory *e : Selected)
        if (e && !e->IsUpEntry)
            (DeleteDirectory(e) ? r.Deleted : r.Failed) << e;
    return r;
}

void TDirectoryView::AfterDelete(const QList<TDirectory *> &Deleted)
{
    for (TDirectory *e : Deleted)
        if (const int i = Entries.IndexOf(e); i >= 0)
            Entries.Delete(i);
}

QString TDirectoryView::DeleteFailureText(const TDeleteResult &Result)
{
    // Example: 3 deleted and 7 failed give "удалено 3 из 10", followed by five titles and "...".
    const int all = int(Result.Deleted.size() + Result.Failed.size());
    QString text = QStringLiteral("Не все записи удалены из справочника: удалено %1 из %2.\r\nНе удалены:")
                       .arg(Result.Deleted.size())
                       .arg(all);
    constexpr int shown = 5;
    for (int i = 0; i < Result.Failed.size() && i < shown; ++i)
        text += QStringLiteral("\r\n") + TruncateWithSuffix(Result.Failed[i]->Title, 100, QStringLiteral("..."));
    if (Result.Failed.size() > shown)
        text += QStringLiteral("\r\n...");
    return text + QStringLiteral("\r\nВозможно, записи изменяются в другой копии программы. Список прочитан заново.");
}
