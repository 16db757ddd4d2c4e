// libFuzzer target for RTF saved and read back: whatever the reader makes of an
// input, the writer must give RTF that reads back with the same text, the same
// cells in the same order and the same table shapes. Built and run by
// scripts/fuzz_rtf.sh 60 roundtrip.
#include "RichText/RichDocument.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "rtf_shape.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

// Control characters shown as ^X, for the report of a failure.
static QByteArray shown(const QString &s)
{
    QString r;
    for (QChar c : s)
        r += c.unicode() < 0x20 && c != QLatin1Char('\n') ? QStringLiteral("^%1").arg(QChar(c.unicode() + 0x40)) : QString(c);
    return r.toUtf8();
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    RichDocument d;
    if (!RtfReader::read(bytes, d))
        return 0;
    const QString before = rtfshape::of(d);
    const QByteArray rtf = RtfWriter::write(d);
    RichDocument e;
    RtfReader::read(rtf, e);
    const QString after = rtfshape::of(e);
    if (before != after) {
        std::fprintf(stderr, "read:%s\n\nread back:%s\n\nwritten:\n%s\n", shown(before).constData(), shown(after).constData(), rtf.constData());
        std::abort();
    }
    return 0;
}
