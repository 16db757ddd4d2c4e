#pragma once
// What an RTF save and reload must keep: every paragraph's text, list numbers,
// pictures and rules in place, and every table's rows, columns and spans with
// each cell's content, nested tables included. Looks are left out.
#include "RichText/RichDocument.h"

#include <QString>
#include <QTextListFormat>

#include <vector>

namespace rtfshape {

inline void container(const RichData &d, QString &out, int depth)
{
    const QString pad(depth * 2, QLatin1Char(' '));
    for (int i = 0; i < d.count(); ++i) {
        const RichItemKind kind = d.kind(i);
        if (d.startsPara(i) || kind == RichItemKind::Table) {
            out += QLatin1Char('\n') + pad + QStringLiteral("¶");
            bool inList = false;
            const RichListInfo li = d.listInfo(i, &inList);
            if (inList && kind != RichItemKind::Table)
                out += li.style >= QTextListFormat::ListSquare ? QStringLiteral("[bullet] ") // no prefix or suffix shown
                                    : QStringLiteral("[list %1 '%2' '%3'] ").arg(li.style).arg(li.prefix, li.suffix);
        }
        switch (kind) {
        case RichItemKind::Text:
            out += d.text(i);
            break;
        case RichItemKind::Picture:
            out += QStringLiteral("[picture]");
            break;
        case RichItemKind::Break:
            out += QStringLiteral("[rule]");
            break;
        case RichItemKind::Table: {
            // Columns by the cell edges that are used: a boundary that every row
            // spans over draws nothing (RTF may give such a row as one wide cell).
            const RichTable t = d.table(i);
            std::vector<int> edge(size_t(t.cols()) + 1, 0);
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c)
                    if (!t.isCovered(r, c)) {
                        int rs = 1, cs = 1;
                        t.spanOf(r, c, &rs, &cs);
                        edge[size_t(c)] = edge[size_t(qMin(c + cs, t.cols()))] = 1;
                    }
            std::vector<int> at(edge.size(), 0); // used edges before each boundary
            for (size_t k = 1; k < edge.size(); ++k)
                at[k] = at[k - 1] + edge[k];
            out += QStringLiteral("[table %1x%2]").arg(t.rows()).arg(at.back());
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c) {
                    if (t.isCovered(r, c))
                        continue;
                    int rs = 1, cs = 1;
                    t.spanOf(r, c, &rs, &cs);
                    const int c1 = qMin(c + cs, t.cols());
                    out += QLatin1Char('\n') + pad + QStringLiteral("  cell %1,%2 %3x%4").arg(r).arg(at[size_t(c)]).arg(rs).arg(at[size_t(c1)] - at[size_t(c)]);
                    container(t.cell(r, c), out, depth + 2);
                }
            break;
        }
        }
    }
}

inline QString of(RichDocument &doc)
{
    QString out;
    container(doc.root(), out, 0);
    return out;
}

}
