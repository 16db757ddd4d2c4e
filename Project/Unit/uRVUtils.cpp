/*
 * Wraps document loading and implements the paragraph join, run normalisation and bounded search
 * used by the generators. JoinParagraphAt clears a paragraph start and then normalises, so equal
 * neighbouring runs merge; FindText repeats QTextDocument::find until a match lies inside one text
 * item.
 */
#include "uRVUtils.h"

#include "RichText/RichIO.h"
#include "RichText/RtfReader.h"

#include <QTextTable>

bool LoadRtf(RichDocument &View, const QByteArray &Bytes)
{
    return RtfReader::read(Bytes, View);
}

bool LoadStreamToView(RichDocument &View, const QByteArray &Stream, bool Format)
{
    Q_UNUSED(Format); // the model needs no formatting pass
    View.clear();
    return RichIO::load(Stream, View);
}

bool JoinParagraphAt(const RichData &Data, int Index, bool IndexIsFirst)
{
    // b is the item that starts the paragraph being joined; it cannot be the first item or past
    // the end.
    const int b = IndexIsFirst ? Index : Index + 1;
    if (!Data.isValid() || b <= 0 || b >= Data.count() || !Data.startsPara(b))
        return false;
    auto fullWidth = [&](int i) {
        const RichItemKind k = Data.kind(i);
        return k == RichItemKind::Table || k == RichItemKind::Break;
    };
    // Tables and breaks span the full width and cannot share a line.
    if (fullWidth(b) || fullWidth(b - 1))
        return false;
    // An empty paragraph joined to an empty one keeps the joined item's style.
    const bool bothEmpty = Data.kind(b) == RichItemKind::Text && Data.kind(b - 1) == RichItemKind::Text
        && Data.itemLength(b) == 0 && Data.itemLength(b - 1) == 0;
    const int style = Data.textStyle(b);
    const QString tag = Data.tag(b);
    RichData d = Data;
    if (!d.setStartsPara(b, false))
        return false;
    if (bothEmpty) {
        d.setTextStyle(b - 1, style);
        if (!tag.isEmpty())
            d.setTag(b - 1, tag);
    }
    NormalizeRichData(Data);
    return true;
}

void NormalizeRichData(const RichData &Data)
{
    RichData d = Data;
    for (int i = 0; i < d.count(); ++i) {
        if (d.kind(i) == RichItemKind::Table) {
            const RichTable t = d.table(i);
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c) {
                    const RichData cell = t.cell(r, c);
                    if (cell.isValid())
                        NormalizeRichData(cell);
                }
            continue;
        }
        // Only two text items that are neighbours inside one paragraph are considered.
        if (i == 0 || d.startsPara(i) || d.kind(i) != RichItemKind::Text || d.kind(i - 1) != RichItemKind::Text)
            continue;
        const int s = d.textStyle(i);
        if (s != d.textStyle(i - 1) || d.tag(i) != d.tag(i - 1))
            continue;
        // Equal styles, different formats: give both the style's own format.
        const int before = d.count();
        d.setTextStyle(i - 1, s);
        d.setTextStyle(i, s);
        // Setting the style can merge the two items, so the index steps back to check the merged
        // item against the next one.
        if (d.count() < before)
            --i;
    }
}

void MoveCaretToEnd(RichDocument &Editor)
{
    Editor.moveCaretToEnd();
}

bool FindText(RichDocument &Doc, const QString &What, int From, const RichData &Within)
{
    if (What.isEmpty())
        return false;
    // Without a cell the whole document is searched; with one, only the cell's positions are.
    int lo = 0, hi = Doc.qt()->characterCount();
    if (Within.isCell()) {
        const QTextTableCell cell = Within.qtTable()->cellAt(Within.cellRow(), Within.cellCol());
        lo = cell.firstPosition();
        hi = cell.lastPosition();
    }
    int pos = qMax(From, lo);
    for (;;) {
        const QTextCursor c = Doc.qt()->find(What, pos);
        if (c.isNull())
            return false;
        const int s = c.selectionStart(), e = c.selectionEnd();
        // Later matches lie further on, so one past the bound ends the search.
        if (e > hi)
            return false;
        const RichData d = Doc.dataAt(s);
        for (const RichData::Entry &en : d.entries())
            if (en.kind == RichItemKind::Text && en.pos <= s && e <= en.pos + en.len) {
                Doc.setCursor(c);
                return true;
            }
        // A match that crosses item boundaries is retried one position later.
        pos = s + 1;
    }
}
