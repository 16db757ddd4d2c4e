#pragma once
// RichPages: the document laid out on pages off-screen, for counting and drawing
// them (preview, printing, thumbnails).
#include "PageEditor.h"

#include <memory>

class QImage;
class QPainter;

class RichPages {
public:
    // A copy of the document laid out on its page set-up in the paper's own units,
    // the same for every device: the page count and the page breaks do not depend on
    // dpi, which gives only the unit of paperSize() and printableRect().
    explicit RichPages(RichDocument &doc, double dpi = 96);
    ~RichPages();
    int pageCount() const;
    QSizeF paperSize() const;        // the whole sheet, pixels
    QRectF printableRect() const;    // the text area on the sheet, pixels
    // Document position of the first character laid out on page n (1-based);
    // -1 for a page without text.
    int pageStart(int n) const;
    // Draws page n (1-based) as a whole sheet scaled into target.
    void drawPage(QPainter *p, int n, const QRectF &target) const;

    static constexpr double kLayoutDpi = 1200; // resolution of the layout

private:
    double pageHeight() const;       // layout units
    std::unique_ptr<QImage> m_device;
    std::unique_ptr<QTextDocument> m_layout;
    double m_dpi;
    RichPageSetup m_page;
};
