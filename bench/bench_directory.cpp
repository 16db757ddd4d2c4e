// The reference book: importing a large exchange text, opening and filtering a large folder.
#include "benchdb.h"
#include "uDBDirectory.h"

#include <benchmark/benchmark.h>

namespace {


// 10,000 lines: 100 folders of 99 texts each, below one top folder.
QStringList exchangeLines()
{
    QStringList lines{DirectoryExchangeHeader};
    TDirectory d;
    d.IsFolder = true;
    d.Title = QStringLiteral("Импорт");
    lines << d.ExportLine(0);
    for (int f = 0; f < 100; ++f) {
        d.IsFolder = true;
        d.Title = QStringLiteral("Папка %1").arg(f);
        lines << d.ExportLine(1);
        d.IsFolder = false;
        for (int k = 0; k < 98; ++k) {
            d.Title = QStringLiteral("Запись %1 о явлении \"электризации\"").arg(k);
            d.Description = QStringLiteral("Описание\r\nв две строки");
            lines << d.ExportLine(2);
        }
    }
    return lines;
}

void BM_ImportText10000(benchmark::State &state)
{
    EmptyDatabase db;
    const QStringList lines = exchangeLines();
    for (auto _ : state) {
        const TDirectoryImportResult r = ImportDirectoryText(lines, 0);
        if (!r.Ok())
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * (lines.size() - 1));
}
BENCHMARK(BM_ImportText10000)->Unit(benchmark::kMillisecond);

} // namespace
