#pragma once
// Tables built inside one edit block (Qt rescans its frames once for the block,
// not after every table) take their looks and merges after it: the looks of single
// cells in a second block, then the merges one by one (Qt finds cells by a grid
// that a merge inside a block leaves stale), then the merged cells' looks, so that
// their widths become no column's width.
// A table whose cells' looks are given before insert() is made with them where a
// column's cells share one: that look is then set once for the column, not per cell.
#include "RichDocument.h"

#include <array>
#include <vector>

class TableLooks {
public:
    // Returns the table's number for the calls below.
    int addTable(const RichTableProps &props, bool pageBreak, int rows, int cols);
    void merge(int table, int row, int col, int rowSpan, int colSpan);
    void cell(int table, int row, int col, const RichCellProps &props);
    // Makes the table at the cursor, as QTextCursor::insertTable does.
    QTextTable *insert(int table, QTextCursor &c);
    void apply(RichDocument &doc);

private:
    struct CellLook {
        int row, col;
        RichCellProps props;
    };
    struct TableLook {
        QTextTable *table;
        RichTableProps props;
        bool pageBreak;
        int rows, cols;
        std::vector<std::array<int, 4>> merges;
        std::vector<CellLook> cells; // those not of the plain look
        std::vector<char> plain;     // per column: a cell of the plain look in it
        std::vector<int> made;       // per column: the cell whose look its cells were made with, or -1
        bool spans(int r, int c) const;
    };
    struct Made { // a new cell's format of a look in tables of a border
        RichCellProps look;
        double borderWidth;
        QColor borderColor;
        QTextCharFormat format;
    };
    static bool madeWith(const TableLook &l, const std::vector<int> &made, const CellLook &c);
    static std::vector<int> columnLooks(const TableLook &l);
    const QTextCharFormat &newCellFormat(const RichCellProps &p, const RichTableProps &tp);
    // The looks of the cells that spans (or not), in their order.
    static void setLooks(RichTable &rt, const TableLook &l, bool spanning);
    std::vector<TableLook> m_tables;
    std::vector<Made> m_formats;
};
