#pragma once
// The native document stream: our own versioned, lossless format.
//
//   "WPRTF\x1A\r\n" (8 bytes)  magic
//   quint32 version             1 to 4
//   quint64 payload length
//   quint32 CRC-32 of the payload
//   payload (QDataStream, Qt 6.4, big-endian): page set-up, background, text and
//   paragraph styles, lists, pictures (bytes once each), then the document's
//   blocks and tables as Qt holds them, cells recursively.
//
// Version 2 adds the overline of text styles, the border of paragraph styles and
// the padding of single cells. The writer writes version 1 whenever the document
// holds none of them, byte for byte as before, so that such pages stay readable
// by builds that know only version 1. Version 3 adds the number of heading rows
// of every table; it is written only when some table has heading rows. Version 4
// adds the direction (right to left) of text and paragraph styles, written
// likewise only when some style is right to left.
//
// Reading builds a fresh document and hands it over only when everything was
// read: an unknown version or a damaged stream leaves the target untouched.
#include <QByteArray>
#include <QString>

class RichDocument;

namespace NativeStream {

constexpr quint32 Version = 4; // the newest this build reads and writes

bool isNative(const QByteArray &bytes);
QByteArray write(RichDocument &doc);
// On failure returns false, leaves doc as it was and sets *error.
bool read(const QByteArray &bytes, RichDocument &doc, QString *error = nullptr);

}
