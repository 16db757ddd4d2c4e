#include "TableLooks.h"

#include <QTextTable>

bool TableLooks::TableLook::spans(int r, int c) const
{
    for (const auto &m : merges)
        if (m[0] == r && m[1] == c)
            return true;
    return false;
}

// Qt's merge gives the anchor's first paragraph the format of a covered cell's:
// an empty anchor would lose its paragraph mark's format.
static void mergeKeepingAnchor(QTextTable *t, const std::array<int, 4> &m)
{
    QTextCursor first = t->cellAt(m[0], m[1]).firstCursorPosition();
    const QTextBlockFormat keep = first.blockFormat();
    t->mergeCells(m[0], m[1], m[2], m[3]);
    first = t->cellAt(m[0], m[1]).firstCursorPosition();
    if (first.blockFormat() != keep)
        first.setBlockFormat(keep);
}

int TableLooks::addTable(QTextTable *t, const RichTableProps &props, bool pageBreak)
{
    m_tables.push_back(TableLook{t, props, pageBreak, {}, {}});
    return int(m_tables.size()) - 1;
}

void TableLooks::merge(int table, int row, int col, int rowSpan, int colSpan)
{
    m_tables.at(size_t(table)).merges.push_back({row, col, rowSpan, colSpan});
}

void TableLooks::cell(int table, int row, int col, const RichCellProps &props)
{
    // A cell of the default look keeps Qt's default format, as a new one has.
    static const RichCellProps plain;
    if (!(props == plain))
        m_tables.at(size_t(table)).cells.push_back({row, col, props});
}

void TableLooks::apply(RichDocument &doc)
{
    {
        QTextCursor block(doc.qt());
        block.beginEditBlock();
        for (const TableLook &l : m_tables) {
            RichTable rt(&doc, l.table);
            rt.setProps(l.props, l.pageBreak);
            setLooks(rt, l, false);
        }
        block.endEditBlock();
    }
    {
        QTextCursor block(doc.qt());
        block.beginEditBlock();
        for (const TableLook &l : m_tables)
            for (const auto &m : l.merges)
                mergeKeepingAnchor(l.table, m);
        block.endEditBlock();
    }
    for (const TableLook &l : m_tables) {
        if (l.merges.empty())
            continue;
        RichTable rt(&doc, l.table);
        setLooks(rt, l, true);
    }
    m_tables.clear();
}

void TableLooks::setLooks(RichTable &rt, const TableLook &l, bool spanning)
{
    // The table's format once, after its cells.
    const QList<QTextLength> before = rt.columnWidths();
    QList<QTextLength> widths = before;
    RichCellLooks looks(rt);
    for (const CellLook &c : l.cells)
        if (l.spans(c.row, c.col) == spanning)
            looks.set(c.row, c.col, c.props, widths);
    if (widths != before)
        rt.setColumnWidths(widths);
}
