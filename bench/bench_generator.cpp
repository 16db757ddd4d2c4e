// Page generation of a large work programme.
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uUser.h"

#include <benchmark/benchmark.h>

namespace {

// Sections × topics, each topic with the given hours.
std::unique_ptr<TPlanElement> makePlan(int sections, int topics, int hours)
{
    auto prog = std::make_unique<TPlanElement>();
    prog->Kind = pekProgramme;
    prog->Level = 1;
    prog->Title = QStringLiteral("Программа");
    for (int s = 0; s < sections; ++s) {
        auto *sec = new TPlanElement;
        sec->Kind = pekSection;
        sec->Level = 2;
        sec->Parent = prog.get();
        sec->Index = s + 1;
        sec->Title = QStringLiteral("Раздел %1").arg(s + 1);
        prog->Children.Add(sec);
        for (int t = 0; t < topics; ++t) {
            auto *top = new TPlanElement;
            top->Kind = pekTopic;
            top->Level = 3;
            top->Parent = sec;
            top->Index = t + 1;
            top->Title = QStringLiteral("Тема %1.%2 с длинным названием урока").arg(s + 1).arg(t + 1);
            top->Description = QStringLiteral("Описание темы");
            top->Hours = hours;
            sec->Children.Add(top);
        }
    }
    return prog;
}

QString shipped(const char *name)
{
    return QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/") + QString::fromUtf8(name);
}

void BM_CalendarPlan(benchmark::State &state)
{
    auto plan = makePlan(int(state.range(0)), 10, 3);
    TRvUMKGenerator g(nullptr, plan.get());
    const QString file = shipped("Календарно-тематический план.rtf");
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GenerateCalendarPlan(file));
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
