// libFuzzer target for the RTF reader: every input must give a document (or a
// clean failure) that the native stream writes and reads back exactly. Built and
// run by scripts/fuzz_rtf.sh.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "RichText/RtfReader.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    RichDocument d;
    RtfReader::read(bytes, d);
    RichDocument e;
    if (!NativeStream::read(NativeStream::write(d), e) || richDump(d) != richDump(e))
        std::abort();
    return 0;
}
