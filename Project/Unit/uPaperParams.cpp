/*
 * Fills a page's paper size and margins from an A-series format. Both presets first copy the
 * format through assignFormat and then set all four margins in millimetres.
 */
#include "uPaperParams.h"

#include <utility>

const std::array<TPaperFormat, 6> PaperFormats = {{
    {QStringLiteral("A0"), 841, 1189},
    {QStringLiteral("A1"), 594, 841},
    {QStringLiteral("A2"), 420, 594},
    {QStringLiteral("A3"), 297, 420},
    {QStringLiteral("A4"), 210, 297},
    {QStringLiteral("A5"), 148, 210},
}};

void TPaperParams::assignFormat(const TPaperFormat &Format, bool landscape)
{
    Landscape = landscape;
    FormatName = Format.Name;
    Width = Format.Width;
    Height = Format.Height;
    // For landscape, an A4 of 210 x 297 becomes Width 297 and Height 210.
    if (landscape)
        std::swap(Width, Height);
}

void TPaperParams::AssignBound(TPaperFormat Format, bool landscape)
{
    assignFormat(Format, landscape);
    if (landscape) {
        LeftMargin = 21;
        TopMargin = 33;
        RightMargin = 22;
        BottomMargin = 15;
    } else {
        LeftMargin = 33;
        TopMargin = 25;
        RightMargin = 16;
        BottomMargin = 25;
    }
}

void TPaperParams::AssignEven(TPaperFormat Format, bool landscape)
{
    assignFormat(Format, landscape);
    // 20 mm on every side, whatever the orientation.
    LeftMargin = TopMargin = RightMargin = BottomMargin = 20;
}
