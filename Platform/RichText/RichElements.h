#pragma once
// The elements of one container (the document or a cell) as Qt holds them:
// blocks and tables in order, plain frames looked through.
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace RichElements {

struct Element {
    QTextBlock block;
    QTextTable *table = nullptr;
};

inline void collect(QTextFrame::iterator it, std::vector<Element> &out)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *f = it.currentFrame()) {
            if (auto *t = qobject_cast<QTextTable *>(f))
                out.push_back({QTextBlock(), t});
            else
                collect(f->begin(), out);
        } else {
            out.push_back({it.currentBlock(), nullptr});
        }
    }
}

// The last n elements of [begin, it) put before those already in out, until out
// holds n (fewer when the container holds fewer): the tail without the whole list.
inline void collectTail(QTextFrame::iterator begin, QTextFrame::iterator it, std::vector<Element> &out, size_t n)
{
    while (out.size() < n && it != begin) {
        --it;
        if (QTextFrame *f = it.currentFrame()) {
            if (auto *t = qobject_cast<QTextTable *>(f))
                out.insert(out.begin(), {QTextBlock(), t});
            else
                collectTail(f->begin(), f->end(), out, n);
        } else {
            out.insert(out.begin(), {it.currentBlock(), nullptr});
        }
    }
}

inline bool isBreakBlock(const QTextBlock &b)
{
    return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

// Qt's structural blocks: empty blocks beside tables at the edges or between tables.
inline bool isStructural(const std::vector<Element> &el, size_t i)
{
    const Element &e = el[i];
    if (e.table || e.block.length() != 1 || isBreakBlock(e.block))
        return false;
    const bool prevTable = i > 0 && el[i - 1].table;
    const bool nextTable = i + 1 < el.size() && el[i + 1].table;
    return (i == 0 && nextTable) || (i + 1 == el.size() && prevTable) || (prevTable && nextTable);
}

}
