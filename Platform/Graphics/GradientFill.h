#pragma once
// A vertical gradient drawn as ten horizontal bands of solid colour.
#include <QColor>
#include <QRect>

#include <vector>

class QPainter;

struct GradientBand {
    QRect Rect; // may be empty for a rectangle lower than ten pixels
    QColor Color;
};

// Band i covers the pixel rows round(i*h/10) .. round((i+1)*h/10) - 1 of r and has
// start + (i+1)*(end-start)/10 per channel, rounded; the last band is end itself.
std::vector<GradientBand> GradientBands(const QRect &r, const QColor &start, const QColor &end);
void GradientFillRect(QPainter &painter, const QRect &r, const QColor &start, const QColor &end);
