// The please-wait window over a large calendar plan (a landscape table of about 30
// printed pages, generated from the shipped template): the longest time the window
// goes without a repaint while the pages are prepared for printing, and while the
// document window opens on them from the database.
#include "RichText/NativeStream.h"
#include "RichText/RichPages.h"
#include "benchplan.h"
#include "uGlobals.h"
#include "uPlanElement.h"
#include "uRVGenerators.h"
#include "uZvFormInfoThreaded.h"
#include "ufPrintUMK.h"
#include "ufUMK.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// Sections of ten one-hour lessons: about 30 landscape pages of the calendar plan.
constexpr int PlanSections = 22;

// The calendar plan as the generator makes it, in landscape, and its printed pages.
QByteArray calendarPlan(int *pages)
{
    auto year = makePlan(PlanSections, 10, 1);
    TRvUMKGenerator g(nullptr, year.get());
    g.GenerateCalendarPlan(QStringLiteral(WP_SOURCE_DIR "/Resources/Templates/Календарно-тематический план.rtf"));
    RichPageSetup ps = g.Editor->pageSetup();
    ps.landscape = true;
    g.Editor->setPageSetup(ps);
    *pages = RichPages(*g.Editor).pageCount();
    return NativeStream::write(*g.Editor);
}

QByteArray emptyPage()
{
    RichDocument none;
    return NativeStream::write(none);
}

// Times of the wait window's paints, from its showing to its hiding.
struct PaintClock : QObject {
    QElapsedTimer clock;
    QList<qint64> at;
    PaintClock() { clock.start(); }
    void watch(QWidget *w)
    {
        at << clock.elapsed();
        if (w)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            at << clock.elapsed();
        return false;
    }
    qint64 longestGap()
    {
        at << clock.elapsed();
        qint64 gap = 0;
        for (qsizetype i = 1; i < at.size(); ++i)
            gap = qMax(gap, at[i] - at[i - 1]);
        return gap;
    }
};

void BM_PleaseWaitPreparingToPrint(benchmark::State &state)
{
    int pages = 0;
    const QByteArray plan = calendarPlan(&pages);
    const QByteArray empty = emptyPage();
    TPlanElement programme;
    programme.Title = QStringLiteral("История России. 9 класс");
    for (int k = 1; k <= 5; ++k) {
        auto *s = new TRVFMemoryStream;
        s->Kind = uint8_t(k);
        s->Id = k;
        s->Data = k == dpkCalendarPlan ? plan : empty;
        programme.RVFs.Add(s);
    }
    qint64 longest = 0;
    for (auto _ : state) {
        PaintClock paints;
        // As the preview opens: the wait window, the window, every part laid out.
        ZvFormInfo()->Show(QStringLiteral("Подготовка к печати"), QStringLiteral("Пожалуйста, подождите..."), true);
        paints.watch(ZvFormInfo()->Window());
        {
            TfPrintUMK form;
            form.SetSource(&programme, dpkCalendarPlan);
            form.CountPages();
            longest = qMax(longest, paints.longestGap());
            ZvFormInfo()->Hide();
        }
    }
    state.counters["pages"] = pages;
    state.counters["longest_gap_ms"] = double(longest);
}
BENCHMARK(BM_PleaseWaitPreparingToPrint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PleaseWaitOpeningDocuments(benchmark::State &state)
{
    int pages = 0;
    const QByteArray plan = calendarPlan(&pages);
    const QByteArray empty = emptyPage();
    ProgrammeDatabase base([&](int kind) { return kind == dpkCalendarPlan ? plan : empty; });
    TPlanElement &programme = base.programme;
    qint64 longest = 0;
    for (auto _ : state) {
        PaintClock paints;
        // As the main window opens the document window.
        ZvFormInfo()->Show(QStringLiteral("Открытие рабочей программы"), QStringLiteral("Пожалуйста, подождите..."),
                           true);
        paints.watch(ZvFormInfo()->Window());
        {
            TfUMK w;
            w.SetPlanElement(&programme);
            longest = qMax(longest, paints.longestGap());
            ZvFormInfo()->Hide();
        }
        programme.RVFs.Clear();
    }
    state.counters["pages"] = pages;
    state.counters["longest_gap_ms"] = double(longest);
}
BENCHMARK(BM_PleaseWaitOpeningDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
