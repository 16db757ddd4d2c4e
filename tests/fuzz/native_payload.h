#pragma once
// A native stream around a payload: the header with the payload's own length
// and check sum, so that the reader gets past them to the payload itself.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

// CRC-32 (the zlib polynomial), a bit at a time.
inline quint32 nativeCrc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray nativeStreamOf(const QByteArray &payload, quint32 version = 1)
{
    QByteArray out;
    QDataStream h(&out, QIODevice::WriteOnly);
    h.writeRawData("WPRTF\x1A\r\n", 8);
    h << version << quint64(payload.size())
      << nativeCrc32(payload);
    out.append(payload);
    return out;
}

// The payload of a native stream (what follows its 24-byte header).
inline QByteArray nativePayloadOf(const QByteArray &stream) { return stream.mid(24); }
