#pragma once
// Tables built inside one edit block (Qt rescans its frames once for the block,
// not after every table) take their looks and merges after it: the looks of single
// cells in a second block, then the merges one by one (Qt finds cells by a grid
// that a merge inside a block leaves stale), then the merged cells' looks, so that
// their widths become no column's width.
#include "RichDocument.h"

#include <array>
#include <vector>

class TableLooks {
public:
    // Returns the table's number for the two calls below.
    int addTable(QTextTable *t, const RichTableProps &props, bool pageBreak);
    void merge(int table, int row, int col, int rowSpan, int colSpan);
    void cell(int table, int row, int col, const RichCellProps &props);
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
        std::vector<std::array<int, 4>> merges;
        std::vector<CellLook> cells;
        bool spans(int r, int c) const;
    };
    // The looks of the cells that spans (or not), in their order.
    static void setLooks(RichTable &rt, const TableLook &l, bool spanning);
    std::vector<TableLook> m_tables;
};
