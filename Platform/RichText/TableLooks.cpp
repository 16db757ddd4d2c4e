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

// Whether the cell has the look its column's cells were made with (made: per
// column, the cell of that look, or -1).
bool TableLooks::madeWith(const TableLook &l, const std::vector<int> &made, const CellLook &c)
{
    const int m = size_t(c.col) < made.size() ? made[size_t(c.col)] : -1;
    return m >= 0 && RichCellLooks::sameFormat(l.cells[size_t(m)].props, c.props);
}

int TableLooks::addTable(const RichTableProps &props, bool pageBreak, int rows, int cols)
{
    m_tables.push_back(TableLook{nullptr, props, pageBreak, rows, cols, {}, {}, std::vector<char>(size_t(cols), 0), {}});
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
    TableLook &l = m_tables.at(size_t(table));
    if (props == plain)
        l.plain.at(size_t(col)) = 1;
    else
        l.cells.push_back({row, col, props});
}

// Each split has Qt work out the table's grid again, and each cell it makes
// moves Qt's list of the cells after it.
constexpr int kMaxMadeColumns = 32, kMaxMadeCells = 4096;

// The look that most of a column's cells have (by a majority vote), none for a
// column with a cell of the plain look: only a new cell has Qt's own format.
// Empty where a table made of plain cells costs less.
std::vector<int> TableLooks::columnLooks(const TableLook &l)
{
    if (l.rows < 2 || l.cols > kMaxMadeColumns || qint64(l.rows) * l.cols > kMaxMadeCells || l.cells.empty())
        return {};
    std::vector<int> made(size_t(l.cols), -1), votes(size_t(l.cols), 0);
    for (size_t i = 0; i < l.cells.size(); ++i) {
        const CellLook &c = l.cells[i];
        int &v = votes[size_t(c.col)];
        if (v == 0) {
            made[size_t(c.col)] = int(i);
            v = 1;
        } else {
            v += madeWith(l, made, c) ? 1 : -1;
        }
    }
    for (size_t col = 0; col < made.size(); ++col) {
        int &m = made[col];
        const int before = col > 0 ? made[col - 1] : -1;
        if (l.plain[col])
            m = -1;
        else if (m >= 0 && before >= 0 && RichCellLooks::sameFormat(l.cells[size_t(m)].props, l.cells[size_t(before)].props))
            m = before; // the look of the column before, by the same cell
    }
    int saved = 0;
    for (const CellLook &c : l.cells)
        saved += madeWith(l, made, c);
    // A column costs about three cells' looks, a cell made a tenth of one.
    if (saved < 3 * l.cols + l.rows * l.cols / 10)
        return {};
    return made;
}

QTextTable *TableLooks::insert(int table, QTextCursor &c)
{
    TableLook &l = m_tables.at(size_t(table));
    l.made = columnLooks(l);
    if (l.made.empty())
        return l.table = c.insertTable(l.rows, l.cols);
    // One row whose cells span the table, each with its columns' look, then split:
    // Qt gives the cells a split makes the format of the cell split, and places
    // them in their rows while the columns not yet split still span. Columns of
    // one look side by side are one cell of the row.
    l.table = c.insertTable(1, l.cols);
    std::vector<std::pair<int, int>> groups; // first column, columns
    for (int col = 0; col < l.cols; ++col)
        if (!groups.empty() && l.made[size_t(groups.back().first)] == l.made[size_t(col)])
            ++groups.back().second;
        else
            groups.push_back({col, 1});
    QTextCursor k(c.document());
    for (const auto &[col, n] : groups) {
        if (n > 1)
            l.table->mergeCells(0, col, 1, n);
        k.setPosition(l.table->cellAt(0, col).firstPosition());
        const int m = l.made[size_t(col)];
        QTextCharFormat f = m >= 0 ? newCellFormat(l.cells[size_t(m)].props, l.props) : QTextCharFormat();
        f.setTableCellRowSpan(l.rows);
        if (m >= 0) {
            f.setTableCellColumnSpan(n);
            k.setBlockCharFormat(f);
        } else {
            k.mergeBlockCharFormat(f); // Qt's own format, spanning
        }
    }
    for (const auto &g : groups)
        l.table->splitCell(0, g.first, 1, 1);
    return l.table;
}

// Tables mostly repeat the looks of the table before.
const QTextCharFormat &TableLooks::newCellFormat(const RichCellProps &p, const RichTableProps &tp)
{
    const auto same = [&](const Made &m) {
        return RichCellLooks::sameFormat(m.look, p) && m.borderWidth == tp.borderWidth && m.borderColor == tp.borderColor;
    };
    auto it = std::find_if(m_formats.begin(), m_formats.end(), same);
    if (it == m_formats.end()) {
        if (m_formats.size() >= 16)
            m_formats.erase(m_formats.begin());
        m_formats.push_back({p, tp.borderWidth, tp.borderColor, RichCellLooks::newCellFormat(p, tp)});
        it = m_formats.end() - 1;
    }
    return it->format;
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
    // The cells made with a look have it from Qt's format of a new cell; the others
    // keep what their format holds besides.
    RichCellLooks looks(rt, !l.made.empty());
    for (const CellLook &c : l.cells) {
        if (l.spans(c.row, c.col) != spanning)
            continue;
        if (!spanning && madeWith(l, l.made, c))
            looks.setWidth(c.col, c.props, widths);
        else
            looks.set(c.row, c.col, c.props, widths);
    }
    if (widths != before)
        rt.setColumnWidths(widths);
}
