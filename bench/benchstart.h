#pragma once
// The program's start as the start benchmarks make it.
#include "ufMain.h"

#include <QCoreApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The window as a start makes it, shown and its first screen painted (all of a
// small plan, the first screen of a large one).
[[maybe_unused]] std::unique_ptr<TfMain> startAndPaint()
{
    auto window = std::make_unique<TfMain>(nullptr, true);
    window->resize(1280, 800);
    window->show();
    QCoreApplication::processEvents(); // the window is exposed and painted
    QPixmap screen = window->grab();
    benchmark::DoNotOptimize(screen);
    return window;
}

// Then its start work done (the rest of a large plan read) and painted again.
[[maybe_unused]] void finishStart(TfMain &window)
{
    window.tmrStartTimer();
    QPixmap screen = window.grab();
    benchmark::DoNotOptimize(screen);
}

} // namespace
