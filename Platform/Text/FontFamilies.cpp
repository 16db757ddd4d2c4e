/*
 * Turns Qt family names into the plain names a document uses: plainName cuts a trailing bracketed
 * tag, and plainNames collects those names without duplicates and sorts them.
 */
#include "FontFamilies.h"

#include <algorithm>

QString FontFamilies::plainName(const QString &family)
{
    const QString name = family.trimmed();
    if (!name.endsWith(QLatin1Char(']')))
        return name;
    const qsizetype open = name.lastIndexOf(QLatin1Char('['));
    // The tag is kept when "[" opens the name or a "]" comes before the last one, as in "A [b]c]".
    if (open <= 0 || name.indexOf(QLatin1Char(']'), open) != name.size() - 1)
        return name;
    const QString base = name.left(open).trimmed();
    return base.isEmpty() ? name : base;
}

QStringList FontFamilies::plainNames(const QStringList &families)
{
    QStringList out;
    for (const QString &family : families) {
        const QString name = plainName(family);
        // When names differ only in case, the first spelling is the one kept.
        if (!name.isEmpty() && !out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return out;
}
