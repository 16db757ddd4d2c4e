#pragma once
// Windows-1251, the code page of ini files, run logs and exchange texts (and
// of database files made by older installations). In memory the program holds QString.
#include <QByteArray>
#include <QString>

namespace Cp1251 {
// Characters the code page lacks become '?'.
QByteArray encode(const QString &s);
QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);
// True when every character of s has a code in Windows-1251.
bool canEncode(const QString &s);
}
