#pragma once
// Readers of generated tables shared by the generator tests.
#include "RichText/RichDocument.h"

#include <QStringList>

namespace gentest {

// A cell's text, paragraphs joined by "|"; "<covered>" for a covered position.
inline QString cellText(const RichTable &t, int r, int c)
{
    const RichData d = t.cell(r, c);
    if (!d.isValid())
        return QStringLiteral("<covered>");
    QString s;
    for (int i = 0; i < d.count(); ++i) {
        if (i > 0 && d.startsPara(i))
            s += QLatin1Char('|');
        s += d.text(i);
    }
    return s;
}

inline QStringList rowTexts(const RichTable &t, int r)
{
    QStringList l;
    for (int c = 0; c < t.cols(); ++c)
        l << cellText(t, r, c);
    return l;
}

} // namespace gentest
