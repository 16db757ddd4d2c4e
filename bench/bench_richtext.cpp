// Reading and writing RTF and the native stream for a document of about 100 pages
// with tables, and reading a word processor's table-heavy document of 20 and 200
// pages; the figures are bytes per second of the RTF or native form.
#include "RichText/NativeStream.h"
#include "RichText/RichDocument.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "benchdata.h"

#include <benchmark/benchmark.h>

namespace {

// Built on the first call and shared by every read and write case. The pointer is never deleted,
// so the document lasts until the process ends, and the initialising lambda runs only once.
RichDocument &bigDocument()
{
    static RichDocument *doc = [] {
        auto *d = new RichDocument;
        RichTextStyle bold;
        bold.bold = true;
        bold.size = 12;
        // tb is the index of the bold 12-point style, used below for the run after each paragraph.
        const int tb = d->addTextStyle(bold);
        RichData r = d->root();
        const QString words = QStringLiteral("Рабочая программа по предмету составлена на основе примерной программы, "
                                             "учебного плана и требований к результатам освоения (ΔΩ №%1). ");
        for (int page = 0; page < 100; ++page) {
            r.addText(QStringLiteral("Раздел %1. Тематическое планирование").arg(page + 1), 1, 1);
            // Every heading except the first starts a new page; count() - 1 is the heading just
            // added, so the 100 sections give about 100 pages.
            if (page > 0)
                r.setPageBreak(r.count() - 1, true);
            for (int p = 0; p < 6; ++p) {
                QString text;
                // Each paragraph joins four copies of the sentence with distinct numbers. For
                // example, page 2, paragraph 3, k 1 gives 231, so no two runs repeat their text.
                for (int k = 0; k < 4; ++k)
                    text += words.arg(page * 100 + p * 10 + k);
                r.addText(text, 0, 0);
                r.addText(QStringLiteral(" выделено"), tb, 0, false);
            }
            RichTable t = r.addTable(8, 4);
            // After the merge, some cells report isValid() as false, and the loop below skips
            // them.
            t.merge(0, 0, 1, 2);
            for (int row = 0; row < 8; ++row)
                for (int c = 0; c < 4; ++c)
                    if (RichData cell = t.cell(row, c); cell.isValid())
                        cell.setText(0, QStringLiteral("Тема %1.%2, %3 ч").arg(row).arg(c).arg(row + c));
        }
        return d;
    }();
    return *doc;
}

// Reads bytes into a fresh document per iteration.
template <class Read>
void measureRead(benchmark::State &state, const QByteArray &bytes, Read read)
{
    for (auto _ : state) {
        // A fresh document in each iteration means a read never adds to the content of an earlier
        // pass. DoNotOptimize on d.qt() keeps the read from being optimised away.
        RichDocument d;
        read(bytes, d);
        benchmark::DoNotOptimize(d.qt());
    }
    // The throughput is iterations times the input size, so the figure is bytes of RTF or native
    // form read per second. KB shows the input size.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["KB"] = double(bytes.size()) / 1024;
}

// Writes the big document per iteration.
template <class Write>
void measureWrite(benchmark::State &state, Write write)
{
    RichDocument &d = bigDocument();
    // Every iteration writes the same document, so the size kept from the last pass stands for all
    // of them.
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = write(d);
        size = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_RtfRead(benchmark::State &state)
{
    // The RTF is written once, before measureRead starts its loop, so only the reading is timed.
    measureRead(state, RtfWriter::write(bigDocument()), [](const QByteArray &b, RichDocument &d) { RtfReader::read(b, d); });
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

void BM_RtfWrite(benchmark::State &state) { measureWrite(state, [](RichDocument &d) { return RtfWriter::write(d); }); }
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

void BM_NativeRead(benchmark::State &state)
{
    measureRead(state, NativeStream::write(bigDocument()),
                [](const QByteArray &b, RichDocument &d) { NativeStream::read(b, d); });
}
BENCHMARK(BM_NativeRead)->Unit(benchmark::kMillisecond);

void BM_NativeWrite(benchmark::State &state) { measureWrite(state, [](RichDocument &d) { return NativeStream::write(d); }); }
BENCHMARK(BM_NativeWrite)->Unit(benchmark::kMillisecond);

void BM_RtfReadTableHeavy(benchmark::State &state)
{
    const QByteArray rtf = tableHeavyRtf(int(state.range(0)));
    // With no fixture the bytes are empty, and the case is skipped rather than timing an empty
    // read.
    if (rtf.isEmpty())
        return state.SkipWithError("no fixture");
    measureRead(state, rtf, [](const QByteArray &b, RichDocument &d) { RtfReader::read(b, d); });
}
BENCHMARK(BM_RtfReadTableHeavy)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The same document read as RTF once and kept in the native stream, read back.
void BM_NativeReadTableHeavy(benchmark::State &state)
{
    RichDocument d;
    // The RTF is parsed once and untimed, and its native form is what gets read back in each
    // iteration.
    if (!RtfReader::read(tableHeavyRtf(int(state.range(0))), d))
        return state.SkipWithError("no fixture");
    measureRead(state, NativeStream::write(d), [](const QByteArray &b, RichDocument &d) { NativeStream::read(b, d); });
}
BENCHMARK(BM_NativeReadTableHeavy)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// A page built paragraph by paragraph, as the generators build theirs.
void BM_AppendParagraphs(benchmark::State &state)
{
    const QString text = QStringLiteral("Тема урока: повторение пройденного, решение задач и работа с текстом.");
    for (auto _ : state) {
        RichDocument d;
        RichData r = d.root();
        for (int p = 0; p < state.range(0); ++p) {
            // The third argument is 1 on paragraphs 0, 5, 10 and so on, and 0 on the rest.
            r.addText(text, 0, p % 5 == 0 ? 1 : 0);
            r.addText(QStringLiteral(" 2 ч"), 1, 0, false);
        }
        benchmark::DoNotOptimize(d.qt());
    }
    state.counters["paragraphs"] = double(state.range(0));
}
BENCHMARK(BM_AppendParagraphs)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
