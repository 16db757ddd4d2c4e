#pragma once
// The program's start as the start benchmarks make it.
#include "ufMain.h"

#include <QCoreApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The window as a start makes it: shown, its start work done, its first screen painted.
[[maybe_unused]] std::unique_ptr<TfMain> startAndPaint()
{
    auto window = std::make_unique<TfMain>(nullptr, true);
    window->resize(1280, 800);
    window->show();
    QCoreApplication::processEvents(); // the window is exposed
    window->tmrStartTimer();
    QPixmap screen = window->grab();
    benchmark::DoNotOptimize(screen);
    return window;
}

} // namespace
