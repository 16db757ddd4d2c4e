#pragma once
// printf-like formatting of a text with a list of values: "%s", "%d", "%u", "%x",
// "%f", "%e", "%g", "%%", with an optional argument index ("%1:s"), "-" for left
// alignment, a width and a precision ("%-10s", "%5.2f"). A missing value or one
// of another kind never fails: it is formatted as well as it goes.
#include <QString>
#include <QVariantList>

namespace TextFormat {
QString format(const QString &fmt, const QVariantList &args);
}
