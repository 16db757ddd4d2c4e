// Speed of the blob cipher, of blobs through the command framework and of the
// plan tree read and a single saved edit on a database of realistic size.
#include "benchdb.h"
#include "uDB.h"
#include "uDBPlanElement.h"
#include "uXXTEA.h"


#include <benchmark/benchmark.h>

namespace {

// Every cipher benchmark uses this one copy of the default blob key.
const QByteArray Key = DefaultBlobKey;

void BM_Encipher(benchmark::State &state)
{
    const QByteArray plain(int(state.range(0)), 'x');
    // The plain text is copied on each pass so every pass enciphers the same bytes; the copy is
    // timed along with the cipher.
    for (auto _ : state) {
        QByteArray s = plain;
        XXTEAEncryptStream(s, Key);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Encipher)->Arg(4096)->Arg(1 << 20);

void BM_Decipher(benchmark::State &state)
{
    // The data is enciphered once before timing, so only deciphering and the copy are measured.
    QByteArray c(int(state.range(0)), 'x');
    XXTEAEncryptStream(c, Key);
    for (auto _ : state) {
        QByteArray s = c;
        XXTEADecryptStream(s, Key);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Decipher)->Arg(4096)->Arg(1 << 20);

void BM_ReadWholeTree(benchmark::State &state)
{
    bigDatabase();
    for (auto _ : state) {
        TPlanElement root;
        // The pass fails unless exactly 200 top-level elements are read.
        if (!ReadPlanElements(&root.Children, 0) || root.Children.Count() != 200)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadWholeTree)->Unit(benchmark::kMillisecond);

void BM_SaveOneElement(benchmark::State &state)
{
    bigDatabase();
    TPlanElement e;
    e.Id = 5;
    e.Title = QStringLiteral("Изменённая тема");
    e.Kind = pekTopic;
    e.OrderPosition = 300;
    int n = 0;
    for (auto _ : state) {
        // Hours runs 1, 2 … 9, 0, so each save writes a value different from the last.
        e.Hours = ++n % 10;
        if (!SavePlanElement(&e, 3))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneElement)->Unit(benchmark::kMillisecond);

void BM_PagesWriteRead(benchmark::State &state)
{
    bigDatabase();
    TRVFMemoryStream page;
    page.Id = 1;
    page.Kind = 1;
    page.Data = QByteArray(int(state.range(0)), 'r');
    TPlanElement prog;
    prog.Id = 1;
    for (auto _ : state) {
        // The list is emptied on each pass so the pages read do not pile up in prog.
        prog.RVFs.Clear();
        if (!SavePlanElementRVF(&page, 1) || !ReadPlanElementRVFs(&prog))
            state.SkipWithError("page failed");
    }
    // The page size is counted once per pass, although each page is both written and read.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PagesWriteRead)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
