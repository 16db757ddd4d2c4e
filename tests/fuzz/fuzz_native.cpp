// libFuzzer target for the native stream reader: the input is a payload, given
// a good header of each version so that the reader works on it. Every input must be read or
// refused without a crash, within the fuzzer's time and memory limits; what is
// read must write back and read again as it was. Built and run by
// scripts/fuzz_native.sh; inputs that found faults go to tests/data/native_cases.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RichDump.h"
#include "native_payload.h"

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
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    for (quint32 version = 1; version <= NativeStream::Version; ++version) {
        RichDocument d;
        if (!NativeStream::read(nativeStreamOf(payload, version), d))
            continue;
        RichDocument e;
        if (!NativeStream::read(NativeStream::write(d), e) || richDump(d) != richDump(e))
            std::abort();
    }
    return 0;
}
