#pragma once
// Reading a file whole, safely: only a regular file (a symbolic link to one is
// followed), never more than a limit. Devices, pipes and folders are refused
// without blocking; the size is checked before reading, and a file that grows
// past the limit while it is read is refused too.
#include <QByteArray>
#include <QString>

// The most a file read whole may hold.
constexpr qint64 WholeFileLimit = 64LL * 1024 * 1024;

// Reads the file into Bytes. On failure Bytes is empty and Error (when given)
// holds the reason in Russian, e.g. "Файл слишком большой: 100 МБ, а читаются
// файлы не больше 64 МБ.".
bool ReadWholeFile(const QString &FileName, QByteArray &Bytes, QString *Error = nullptr,
                   qint64 Limit = WholeFileLimit);
