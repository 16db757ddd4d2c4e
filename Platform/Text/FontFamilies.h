#pragma once
// Font family names as documents and word processors know them. Qt names a
// family that several foundries make "Family [Foundry]"; a document names only
// the family.
#include <QString>
#include <QStringList>

namespace FontFamilies {
// The family without a trailing foundry tag: "Nimbus Sans [urw]" gives "Nimbus Sans".
QString plainName(const QString &family);
// The names, each without its foundry tag, once each (compared without regard
// to case), sorted without regard to case.
QStringList plainNames(const QStringList &families);
} // namespace FontFamilies
