#pragma once
// Files read and written whole, safely.
// Reading: only a regular file (a symbolic link to one is followed), never more
// than a limit. Devices, pipes and folders are refused without blocking; the size
// is checked before reading, and a file that grows past the limit while it is
// read is refused too.
// Writing: all of it or nothing; a failed write leaves the old file as it was.
#include "Files/FailureCause.h"

#include <QByteArray>
#include <QString>

// The most a file read whole may hold.
constexpr qint64 WholeFileLimit = 64LL * 1024 * 1024;

// Reads the file into Bytes. On failure Bytes is empty and Error (when given)
// holds the reason in Russian, e.g. "Файл слишком большой: 100 МБ, а читаются
// файлы не больше 64 МБ.".
bool ReadWholeFile(const QString &FileName, QByteArray &Bytes, QString *Error = nullptr,
                   qint64 Limit = WholeFileLimit);

enum class TWholeFileWrite {
    Replace,      // a new file beside the old one, renamed over it
    InPlaceToo,   // and, when the folder takes no new file, an existing writable file is rewritten in place
};

// Writes Bytes as the whole content of FileName (a symbolic link is followed):
// into a temporary file beside it, synced to the disk, then renamed over the old
// file. Any failure of a step (writing, syncing, closing, renaming) returns false
// and leaves the old file byte for byte and no temporary file. In place, a failed
// write puts the old bytes back. Error: "Не удалось записать файл <path>: <the
// system's text>"; Cause: by the error number of the step that failed.
bool WriteWholeFile(const QString &FileName, const QByteArray &Bytes, QString *Error = nullptr,
                    TFailureCause *Cause = nullptr, TWholeFileWrite Mode = TWholeFileWrite::Replace);

// Appends Bytes to the end of FileName, made when missing: all of them or none.
// What a failed append wrote is cut off again, so the file keeps what it held (a
// file this call made is removed again). Error and Cause as above.
bool AppendToFile(const QString &FileName, const QByteArray &Bytes, QString *Error = nullptr,
                  TFailureCause *Cause = nullptr);
