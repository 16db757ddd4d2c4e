// Loading 10,000 plan rows into the main window and painting its first screen:
// from a tree in memory, and from the database as the window does at start;
// the whole start at 10,000 and 100,000 rows, and with the attach of the
// database file and the start's checks for an empty file, 10,000 and 100,000 rows.
#include "benchdb.h"
#include "benchstart.h"
#include "uDBUser.h"
#include "uPlanElement.h"
#include "ufMain.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
// 20 programmes of 10 sections of 49 topics: 10,000 rows.
void fillPlan(TPlanElement *root)
{
    int id = 1;
    auto add = [&id](TPlanElement *parent, uint8_t kind, const QString &title, int hours) {
        auto *e = new TPlanElement;
        e->Id = id++;
        e->Kind = kind;
        e->Title = title;
        e->Hours = hours;
        parent->Children.Add(e);
        return e;
    };
    for (int p = 0; p < 20; ++p) {
        TPlanElement *programme = add(root, pekProgramme, QStringLiteral("Рабочая программа %1").arg(p + 1), 0);
        for (int s = 0; s < 10; ++s) {
            TPlanElement *section = add(programme, pekSection, QStringLiteral("Раздел %1").arg(s + 1), 0);
            for (int t = 0; t < 49; ++t)
                add(section, pekTopic, QStringLiteral("Тема урока номер %1 раздела %2").arg(t + 1).arg(s + 1), 1 + t % 3);
        }
    }
}

void BM_LoadAndPaintFirstScreen(benchmark::State &state)
{
    for (auto _ : state) {
        TfMain window(nullptr, false);
        fillPlan(window.RootElement);
        window.resize(1280, 800);
        window.vst->BeginUpdate();
        window.AddElementNodes(window.RootElement, nullptr);
        window.vst->EndUpdate();
        window.show();
        QPixmap screen = window.grab();
        benchmark::DoNotOptimize(screen);
    }
}
BENCHMARK(BM_LoadAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// 200 programmes x 5 sections x 10 topics (11,200 rows) read from the file by the window itself.
void BM_ReadLoadAndPaintFirstScreen(benchmark::State &state)
{
    bigDatabase();
    for (auto _ : state) {
        TfMain window(nullptr, true);
        window.resize(1280, 800);
        window.show();
        QPixmap screen = window.grab();
        benchmark::DoNotOptimize(screen);
        if (window.RootElement->Children.Count() != 200)
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadLoadAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program's start: the window reads the plan of the given number of rows,
// shows itself, does its start work and paints its first screen.
void BM_StartToPaintedWindow(benchmark::State &state)
{
    planDatabase(int(state.range(0)));
    for (auto _ : state) {
        auto window = startAndPaint();
        finishStart(*window);
        if (window->tmrStart->isActive() || window->RootElement->Children.Count() != int(state.range(0)) / 100)
            state.SkipWithError("start failed");
        state.PauseTiming(); // closing the window is no part of the start
        window.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_StartToPaintedWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The start as the program makes it: the database file attached, the generators
// checked, the card read, the window shown with its rows and painted: up to its
// first screen (Whole 0) or up to the whole plan read and painted again (1).
void BM_StartWithAttach(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool whole = state.range(1) != 0;
    static EmptyDatabase *empty = nullptr;
    if (!rows && !empty)
        empty = new EmptyDatabase; // kept to the end of the run
    FbDatabase &made = rows ? planDatabase(rows).db : empty->db;
    const QString file = made.DatabaseName;
    made.Disconnect();
    for (auto _ : state) {
        FbDatabase db;
        db.DatabaseName = file;
        db.Connect();
        SetDatabase(&db);
        RepairGenerators();
        ReadUser(CurrentUser);
        auto window = startAndPaint();
        if (whole)
            finishStart(*window);
        if (window->RootElement->Children.Count() != rows / 100 || (whole && window->PlanTreePartial()))
            state.SkipWithError("start failed");
        state.PauseTiming(); // closing is no part of the start
        window.reset();
        SetDatabase(nullptr);
        db.Disconnect();
        state.ResumeTiming();
    }
    made.Connect();
    SetDatabase(&made);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StartWithAttach)
    ->ArgNames({"rows", "whole"})
    ->ArgsProduct({{0, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
} // namespace
