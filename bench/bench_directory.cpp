// The reference book: importing a large exchange text, opening and filtering a large folder.
#include "benchdb.h"
#include "uDBDirectory.h"
#include "VirtualTree/VirtualTree.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QKeyEvent>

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

namespace {

// One folder of 10,000 entries, opened in the window and filtered by one letter.
struct BigFolder {
    EmptyDatabase db;
    BigFolder()
    {
        QStringList lines{DirectoryExchangeHeader};
        TDirectory d;
        for (int k = 0; k < 10000; ++k) {
            d.IsFolder = k % 10 == 0;
            d.Title = QStringLiteral("Запись %1 об опыте").arg(k);
            d.OrderPosition = k * 100;
            lines << d.ExportLine(0);
        }
        ImportDirectoryText(lines, 0);
    }
};

void BM_OpenFolder10000(benchmark::State &state)
{
    BigFolder folder;
    for (auto _ : state) {
        ShowDirectoryForm(nullptr, false, false, nullptr);
        fDirectory->PrepareShow(nullptr, nullptr);
        benchmark::DoNotOptimize(fDirectory->View.Entries.Count());
    }
    FreeDirectoryForm();
}
BENCHMARK(BM_OpenFolder10000)->Unit(benchmark::kMillisecond);

void BM_FilterFolder10000(benchmark::State &state)
{
    BigFolder folder;
    ShowDirectoryForm(nullptr, false, true, nullptr);
    for (auto _ : state) {
        QKeyEvent letter(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(fDirectory->vst, &letter);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(fDirectory->vst, &back);
    }
    FreeDirectoryForm();
}
BENCHMARK(BM_FilterFolder10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
void BM_ReadFolderRows10000(benchmark::State &state)
{
    BigFolder folder;
    for (auto _ : state) {
        TDirectoryList list;
        ReadDirectoryFolder(&list, 0);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_ReadFolderRows10000)->Unit(benchmark::kMillisecond);
} // namespace
