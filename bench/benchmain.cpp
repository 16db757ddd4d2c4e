// The main block of every benchmark: an off-screen application around Google Benchmark.
#include "Firebird/FbClient.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FbDatabase::ShutdownEngine(); // before the benchmark databases are left behind
    return 0;
}
