/*
 * Splits a rectangle into ten horizontal bands whose colours step from start to end, then fills
 * each band that is not empty.
 */
#include "GradientFill.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kBands = 10;

int channel(int start, int end, int band)
{
    // Band i takes (i+1)/10 of the way, so even band 0 differs from start: from 0 to 255, band 0
    // gets 26 and band 8 gets 230.
    return static_cast<int>(std::lround(start + (band + 1) * (end - start) / double(kBands)));
}
} // namespace

std::vector<GradientBand> GradientBands(const QRect &r, const QColor &start, const QColor &end)
{
    std::vector<GradientBand> bands;
    bands.reserve(kBands);
    const int h = r.height();
    for (int i = 0; i < kBands; ++i) {
        // Neighbouring bands share the same rounded edge, so they tile r exactly: for h = 15, band
        // 0 covers rows 0–1 and band 1 covers row 2.
        const int top = static_cast<int>(std::lround(i * h / double(kBands)));
        const int bottom = static_cast<int>(std::lround((i + 1) * h / double(kBands)));
        GradientBand b;
        b.Rect = QRect(r.left(), r.top() + top, r.width(), bottom - top);
        b.Color = i == kBands - 1 ? end
                                  : QColor(channel(start.red(), end.red(), i), channel(start.green(), end.green(), i),
                                           channel(start.blue(), end.blue(), i));
        bands.push_back(b);
    }
    return bands;
}

void GradientFillRect(QPainter &painter, const QRect &r, const QColor &start, const QColor &end)
{
    for (const GradientBand &b : GradientBands(r, start, end))
        if (!b.Rect.isEmpty())
            painter.fillRect(b.Rect, b.Color);
}
