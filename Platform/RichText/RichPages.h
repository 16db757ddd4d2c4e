#pragma once
// RichPages: the document laid out on pages off-screen, for counting and drawing
// them (preview, printing, thumbnails).
//
// The document is laid out once as one long sheet of the text area's width and
// cut into pages: a paragraph breaks between lines; a table row that does not fit
// the rest of a page goes whole to the next one (a row taller than a page breaks
// between lines, a line closing it on both pages); the table's heading rows come
// again on top of every page the table goes on to; page breaks start new pages.
// Drawing a page draws its bands of the sheet from that one layout, each text
// line on its own page only (a PDF holds it once), a table that starts a page
// with its whole top border.
#include "PageEditor.h"

#include <QLineF>

#include <functional>

#include <memory>
#include <vector>

class QImage;
class QPainter;

class RichPages {
public:
    // A copy of the document laid out on its page set-up in the paper's own units,
    // the same for every device: the page count and the page breaks do not depend on
    // dpi, which gives only the unit of paperSize() and printableRect().
    //
    // Progress, when given, is called on this thread again and again while a long
    // document is laid out, with how far the work has gone of its whole (a table
    // is laid out by Qt in one go): a caller's window can repaint in between.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    explicit RichPages(RichDocument &doc, double dpi = 96, const Progress &progress = {});
    ~RichPages();
    int pageCount() const;
    QSizeF paperSize() const { return paperSize(m_dpi); }      // the whole sheet, pixels
    QRectF printableRect() const { return printableRect(m_dpi); } // the text area on the sheet
    QSizeF paperSize(double dpi) const;
    QRectF printableRect(double dpi) const;
    // Document position of the first character laid out on page n (1-based);
    // -1 for a page without text.
    int pageStart(int n) const;
    // Draws page n (1-based) as a whole sheet scaled into target.
    void drawPage(QPainter *p, int n, const QRectF &target) const;

    static constexpr double kLayoutDpi = 1200; // resolution of the layout

private:
    // A band of the sheet, top to bottom, in layout units.
    struct Band {
        double top = 0, bottom = 0;
        double height() const { return bottom - top; }
    };
    // A line that closes a table row cut between pages, in sheet x and pen width.
    struct Closing {
        double left = 0, right = 0, width = 0;
        QColor color;
    };
    struct Page {
        Band body;               // the sheet's band shown on the page
        Band heading;            // heading rows repeated above it (empty: none)
        int start = -1;          // document position of its first text
        Closing top, bottom;     // lines closing a row split at the body's edges
        std::vector<QTextBlock> cut; // paragraphs the body's top or foot cuts
    };
    class Paginator;
    void findCutBlocks();
    void drawBand(QPainter *p, const Band &band, double y, const std::vector<QTextBlock> &cut) const;

    std::unique_ptr<QImage> m_device;
    std::unique_ptr<QTextDocument> m_layout;
    double m_dpi;
    RichPageSetup m_page;
    std::vector<Page> m_pages;
    QList<QTextBlock> m_bordered; // blocks with a paragraph border
};
