/*
 * Implements table helpers on RichDocument, which wraps a QTextDocument. GetTableAtCaret finds the
 * table and cell under the caret, and ContainerOfTable finds the list that holds a table and its
 * item index. SplitTableAtRow inserts a new table after the old one in that list and copies the
 * lower rows into it with CopyTableRows. That copy makes the merges first, then sets cell
 * properties, then copies content through CopyRichDataContent. The rows then leave the original,
 * all in one edit block. CopyRichDataContent works by selecting the source's character range as a
 * fragment and inserting it over the target's range.
 */
#include "uZvRVUtils.h"

#include <QTextDocumentFragment>
#include <QTextTable>

void SetupRVReadModes(RichDocument &)
{
    // The document model's loaders already do what the views need: styles of a
    // loaded document are merged into the view's own (added only when no style
    // of the same look exists), pictures and document properties are kept, and
    // item tags are texts. Nothing is left to switch.
}

bool GetTableAtCaret(RichDocument &Editor, RichTable &Table, int &Row, int &Col)
{
    const QTextCursor &c = Editor.cursor();
    QTextTable *t = c.currentTable();
    if (!t) {
        // Table is reset so the caller keeps no stale table; Row and Col keep their old values.
        Table = RichTable();
        return false;
    }
    Table = RichTable(&Editor, t);
    const QTextTableCell cell = t->cellAt(c.position());
    // A position with no valid cell gives -1 for both, and the result is then false even though
    // Table is set.
    Row = cell.isValid() ? cell.row() : -1;
    Col = cell.isValid() ? cell.column() : -1;
    return Row >= 0 || Col >= 0;
}

RichData ContainerOfTable(RichDocument &Doc, const RichTable &Table, int *Index)
{
    *Index = -1;
    if (!Table.isValid())
        return RichData();
    // dataAt is asked about the position just before the table's first cell. The list found there
    // is searched for this table item; with no match, Index stays -1 but the list is still
    // returned.
    RichData d = Doc.dataAt(Table.qtTable()->firstPosition() - 1);
    for (int i = 0; i < d.count(); ++i)
        if (d.kind(i) == RichItemKind::Table && d.table(i) == Table) {
            *Index = i;
            break;
        }
    return d;
}

void CopyRichDataContent(const RichData &Source, const RichData &Target)
{
    RichDocument *doc = Source.document();
    if (!doc || !Target.isValid() || Source == Target)
        return;
    QTextDocument *qd = doc->qt();
    // For a cell, range gives its first and last positions. Otherwise it spans 0 to
    // characterCount() - 1, the document's last cursor position.
    auto range = [&](const RichData &d, int *from, int *to) {
        if (d.isCell()) {
            const QTextTableCell cell = d.qtTable()->cellAt(d.cellRow(), d.cellCol());
            *from = cell.firstPosition();
            *to = cell.lastPosition();
        } else {
            *from = 0;
            *to = qd->characterCount() - 1;
        }
    };
    int sf, st, tf, tt;
    range(Source, &sf, &st);
    QTextCursor s(qd);
    s.setPosition(sf);
    s.setPosition(st, QTextCursor::KeepAnchor);
    const QTextDocumentFragment frag = s.selection();
    const QTextBlock firstSrc = qd->findBlock(sf);
    const QTextBlockFormat firstFormat = firstSrc.blockFormat();
    const QTextCharFormat firstItem = doc->blockItemFormat(firstSrc);
    // A block of length 1 holds only its separator, so the first source paragraph is empty. Only
    // then is its item format set on the target below.
    const bool firstEmpty = firstSrc.length() == 1;

    range(Target, &tf, &tt);
    // The target cell keeps its own look (Qt may hand an empty cell's format
    // over to what is put into it).
    const QTextCharFormat cellLook =
        Target.isCell() ? Target.qtTable()->cellAt(Target.cellRow(), Target.cellCol()).format() : QTextCharFormat();
    QTextCursor t(qd);
    t.setPosition(tf);
    t.setPosition(tt, QTextCursor::KeepAnchor);
    // The target's old content is removed first, so the fragment replaces it instead of being
    // added to it.
    t.removeSelectedText();
    t.insertFragment(frag);
    // The first paragraph keeps the source's look (a fragment merges into the
    // block it is inserted in).
    range(Target, &tf, &tt);
    QTextCursor k(qd);
    k.setPosition(tf);
    k.setBlockFormat(firstFormat);
    if (firstEmpty)
        setBlockItemFormat(k, firstItem);
    if (Target.isCell()) {
        QTextTableCell cell = Target.qtTable()->cellAt(Target.cellRow(), Target.cellCol());
        if (cell.format() != cellLook)
            cell.setFormat(cellLook);
    }
}

void CopyTableRows(const RichTable &Source, int FromRow, int Count, RichTable &Target, int ToRow)
{
    // Only the columns both tables have are handled.
    const int cols = qMin(Source.cols(), Target.cols());
    const int last = FromRow + Count; // exclusive
    for (int r = FromRow; r < last; ++r)
        for (int c = 0; c < cols; ++c) {
            // Covered cells belong to a span that starts earlier and are skipped. The owner's span
            // is clipped to the copied rows: with FromRow 2 and Count 2, last is 4, so a 3-row
            // span starting at row 3 becomes 1 row.
            if (Source.isCovered(r, c))
                continue;
            int rs = 1, cs = 1;
            Source.spanOf(r, c, &rs, &cs);
            rs = qMin(rs, last - r);
            cs = qMin(cs, cols - c);
            if (rs > 1 || cs > 1)
                Target.merge(ToRow + r - FromRow, c, rs, cs);
        }
    // All merges are made before any content is copied. Cells where either side gives invalid data
    // are skipped.
    for (int r = FromRow; r < last; ++r)
        for (int c = 0; c < cols; ++c) {
            const RichData src = Source.cell(r, c);
            const RichData dst = Target.cell(ToRow + r - FromRow, c);
            if (!src.isValid() || !dst.isValid())
                continue;
            Target.setCellProps(ToRow + r - FromRow, c, Source.cellProps(r, c));
            CopyRichDataContent(src, dst);
        }
}

bool SplitTableAtRow(RichDocument &Editor, RichTable Table, int Row, bool AddEmptyLine)
{
    if (!Table.isValid())
        return false;
    const int rows = Table.rows(), cols = Table.cols();
    // A split at row 0 or at rows would leave one table empty. For 5 rows, splits before rows 1 to
    // 4 are allowed.
    if (Row < 1 || Row > rows - 1)
        return false;
    // A covered cell in Row whose owner lies above Row is a merge across the split, and the split
    // is refused. Merges that start in Row itself are allowed.
    for (int c = 0; c < cols; ++c)
        if (Table.isCovered(Row, c)) {
            int orow = 0, ocol = 0;
            Table.ownerOf(Row, c, &orow, &ocol);
            if (orow < Row)
                return false;
        }
    int index = -1;
    RichData container = ContainerOfTable(Editor, Table, &index);
    if (index < 0)
        return false;

    // Every insert and removal between beginEditBlock and endEditBlock undoes as one step.
    QTextCursor group(Editor.qt());
    group.beginEditBlock();
    if (AddEmptyLine)
        container.insertText(index + 1, QStringLiteral(" "), 0, 0, true);
    RichTable part = container.insertTable(index + (AddEmptyLine ? 2 : 1), rows - Row, cols);
    // The new table takes the old table's format and props before any rows are copied into it.
    part.qtTable()->setFormat(Table.qtTable()->format());
    part.setProps(Table.props());
    CopyTableRows(Table, Row, rows - Row, part, 0);
    // Rows leave the original only after copying, because CopyTableRows reads them.
    Table.removeRows(Row, rows - Row);
    group.endEditBlock();

    // The caret goes to the blank paragraph or, without one, to the original table item.
    if (AddEmptyLine) {
        RichPos p{container, index + 1, 1};
        Editor.setCaret(p);
    } else {
        RichPos p{container, index, 1};
        Editor.setCaret(p);
    }
    return true;
}
