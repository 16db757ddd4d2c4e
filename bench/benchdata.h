#pragma once
// The fixtures under bench/data.
#include <QByteArray>

#include <zlib.h>

// A word processor's table-heavy document of the given pages, as RTF (empty when
// the fixture is missing).
inline QByteArray tableHeavyRtf(int pages)
{
    QByteArray bytes;
    const QByteArray file = WP_BENCH_DATA "/table_heavy_" + QByteArray::number(pages) + ".rtf.gz";
    if (gzFile f = gzopen(file.constData(), "rb")) {
        char buf[65536];
        for (int n; (n = gzread(f, buf, sizeof buf)) > 0;)
            bytes.append(buf, n);
        gzclose(f);
    }
    return bytes;
}
