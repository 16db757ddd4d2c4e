// Printing a programme: one part of a word processor's table-heavy document of 20
// or 200 printed pages laid out and written to PDF, and the preview's repaint of
// one page of it.
#include "RichText/NativeStream.h"
#include "RichText/RtfReader.h"
#include "uPlanElement.h"
#include "uPrintUMK.h"
#include "benchdata.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

namespace {

// A programme whose study plan (kind 3) is the table-heavy document.
struct Programme {
    TPlanElement element;
    explicit Programme(int pages)
    {
        RichDocument plan;
        RtfReader::read(tableHeavyRtf(pages), plan);
        RichDocument empty;
        for (int k = 1; k <= PrintPartCount; ++k) {
            auto *s = new TRVFMemoryStream;
            s->Kind = uint8_t(k);
            s->Data = NativeStream::write(k == 3 ? plan : empty);
            element.RVFs.Add(s);
        }
    }
};

void BM_PrintPartToPdf(benchmark::State &state)
{
    Programme p(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        TUMKPrintBook book;
        book.Load(&p.element, nullptr);
        QTemporaryFile out; // a file, as the program writes
        out.open();
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF());
        QPainter painter(&pdf);
        pages = book.PageCount(3);
        const QRectF sheet(QPointF(0, 0), pdf.pageLayout().fullRectPixels(pdf.resolution()).size());
        for (int n = 1; n <= pages; ++n) {
            if (n > 1)
                pdf.newPage();
            book.DrawPage(&painter, 3, n, sheet);
        }
        painter.end();
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintPartToPdf)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One repaint of the preview at 100 %: the middle page of the part.
void BM_PreviewRepaint(benchmark::State &state)
{
    Programme p(int(state.range(0)));
    TUMKPrintBook book;
    book.Load(&p.element, nullptr);
    const int page = qMax(1, book.PageCount(3) / 2);
    QImage screen(900, 1200, QImage::Format_RGB32);
    const QRectF sheet(10, 10, 794, 1123);
    for (auto _ : state) {
        QPainter painter(&screen);
        book.DrawPage(&painter, 3, page, sheet);
    }
}
BENCHMARK(BM_PreviewRepaint)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
