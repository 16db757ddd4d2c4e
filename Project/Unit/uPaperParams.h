#pragma once
// Paper formats of the A series and the two margin presets of a document page.
#include <QString>

#include <array>
#include <cstdint>

struct TPaperFormat {
    QString Name;
    int32_t Width = 0;  // mm, portrait
    int32_t Height = 0; // mm, portrait
};

// A0 .. A5; the documents use entry 4 (A4).
extern const std::array<TPaperFormat, 6> PaperFormats;
constexpr int PaperFormatA4 = 4;

class TPaperParams {
public:
    int32_t LeftMargin = 0; // mm
    int32_t TopMargin = 0;
    int32_t RightMargin = 0;
    int32_t BottomMargin = 0;
    bool Landscape = false;
    QString FormatName;
    int32_t Width = 0;  // mm, as the page lies
    int32_t Height = 0;

    // Binding margins (setting "PageMarginMode" 1).
    void AssignBound(TPaperFormat Format, bool Landscape);
    // 20 mm on every side (any other "PageMarginMode").
    void AssignEven(TPaperFormat Format, bool Landscape);

private:
    void assignFormat(const TPaperFormat &Format, bool Landscape);
};
