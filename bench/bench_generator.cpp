// Page generation of a large work programme.
#include "benchplan.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uUser.h"

#include <benchmark/benchmark.h>

namespace {

// Joins a template's file name to the Resources/Templates folder under WP_SOURCE_DIR, which is
// fixed at build time; the name is read as UTF-8 because the template names are Cyrillic.
QString shipped(const char *name)
{
    return QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/") + QString::fromUtf8(name);
}

void BM_CalendarPlan(benchmark::State &state)
{
    auto plan = makePlan(int(state.range(0)), 10, 3);
    // The generator is built once, outside the timed loop, with no user, so each iteration runs
    // only the page generation on the same object.
    TRvUMKGenerator g(nullptr, plan.get());
    const QString file = shipped("Календарно-тематический план.rtf");
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GenerateCalendarPlan(file));
    // This counter counts 30 lessons per unit of the argument, so 34 gives 1,020 lessons and 67
    // gives 2,010.
    state.counters["lessons"] = double(int(state.range(0)) * 30);
}
// 1,020 and 2,010 lessons: the time should grow about twofold.
BENCHMARK(BM_CalendarPlan)->Arg(34)->Arg(67)->Unit(benchmark::kMillisecond);

void BM_PlaceholderTable(benchmark::State &state)
{
    auto plan = makePlan(int(state.range(0)), 10, 3);
    TRvUMKGenerator g(nullptr, plan.get());
    const QString file = shipped("Пояснительная записка.rtf");
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GeneratePlaceholderTable(file));
}
BENCHMARK(BM_PlaceholderTable)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_StudyPlan(benchmark::State &state)
{
    auto plan = makePlan(int(state.range(0)), 10, 3);
    TRvUMKGenerator g(nullptr, plan.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GenerateStudyPlan());
}
BENCHMARK(BM_StudyPlan)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_TitlePage(benchmark::State &state)
{
    // This is the only case that passes a user, whose last name is set, and it uses the smallest
    // plan.
    auto plan = makePlan(1, 1, 1);
    TUser u;
    u.LastName = QStringLiteral("Иванова");
    TRvUMKGenerator g(&u, plan.get());
    const QString file = shipped("Tituls/Титульный лист.rtf");
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GenerateTitlePage(plan.get(), nullptr, nullptr, file));
}
BENCHMARK(BM_TitlePage)->Unit(benchmark::kMillisecond);

} // namespace
