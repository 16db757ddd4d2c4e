#include "RichPages.h"

#include "RichPictureDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>

namespace {

// The sheet and its text area at a resolution.
QSizeF sheetSize(const RichPageSetup &p, double dpi)
{
    return QSizeF(mmToPx(p.pageWidth(), dpi), mmToPx(p.pageHeight(), dpi));
}

QRectF textArea(const RichPageSetup &p, double dpi)
{
    const QSizeF s = sheetSize(p, dpi);
    const double l = mmToPx(p.marginLeft, dpi), t = mmToPx(p.marginTop, dpi);
    const double r = mmToPx(p.marginRight, dpi), b = mmToPx(p.marginBottom, dpi);
    const double least = mmToPx(2.5, dpi);
    return QRectF(l, t, qMax(least, s.width() - l - r), qMax(least, s.height() - t - b));
}

constexpr double kPt = RichPages::kLayoutDpi / 72; // layout units per point
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kLayoutStep = 1000; // characters laid out between two progress calls

// Where a text line lies on the sheet.
struct Line {
    double top, bottom;
    int pos;
    int length; // characters
};

template <class F> void forEachLine(QAbstractTextDocumentLayout *l, const QTextBlock &b, F f)
{
    const QTextLayout *tl = b.layout();
    if (!tl || tl->lineCount() == 0)
        return;
    const double top = l->blockBoundingRect(b).top() - tl->boundingRect().top();
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        f(Line{top + line.y(), top + line.y() + line.height(), b.position() + line.textStart(), line.textLength()});
    }
}

// Every line of the cell's text, nested tables included.
template <class F> void forEachCellLine(QAbstractTextDocumentLayout *l, QTextDocument &doc, const QTextTableCell &cell,
                                        F f)
{
    const int end = cell.lastPosition();
    for (QTextBlock b = doc.findBlock(cell.firstPosition()); b.isValid() && b.position() <= end; b = b.next())
        forEachLine(l, b, f);
}

} // namespace

// Cuts the long sheet into pages.
class RichPages::Paginator {
public:
    Paginator(RichPages &pages, double pageHeight, const std::function<void(int)> &progress)
        : m_pages(pages.m_pages), m_doc(*pages.m_layout), m_l(m_doc.documentLayout()), m_height(pageHeight),
          m_progress(progress)
    {
    }

    void run()
    {
        walk(m_doc.rootFrame());
        m_page.body.bottom = qMax(m_lastBottom, m_page.body.top + m_height);
        // A last page of empty paragraphs only (after a table that filled the
        // page before) is not printed.
        if ((m_used && m_shows) || m_pages.empty())
            m_pages.push_back(m_page);
    }

private:
    void walk(QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *f = it.currentFrame()) {
                if (auto *t = qobject_cast<QTextTable *>(f))
                    table(t);
                else
                    walk(f);
            } else {
                block(it.currentBlock());
            }
            if (m_progress)
                m_progress(it.currentFrame() ? it.currentFrame()->lastPosition() : it.currentBlock().position());
        }
    }

    // The lowest sheet position the current page holds.
    double limit() const { return m_page.body.top + m_height - m_page.heading.height(); }

    // Ends the page at end; the next one starts at start, under heading.
    void cut(double end, double start, Band heading = Band())
    {
        m_page.body.bottom = end;
        m_pages.push_back(m_page);
        m_page = Page();
        m_page.body.top = start;
        m_page.heading = heading;
        m_used = false;
        m_shows = false;
    }

    void place(int pos, double bottom, bool shows = true)
    {
        if (m_page.start < 0)
            m_page.start = pos;
        m_used = true;
        m_shows = m_shows || shows;
        m_lastBottom = qMax(m_lastBottom, bottom);
    }

    void block(const QTextBlock &b)
    {
        bool first = true;
        const bool breakBefore = b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        forEachLine(m_l, b, [&](const Line &line) {
            // A line that reaches below the page goes to the next one, unless
            // it is the page's first (then nothing would be gained).
            // Qt may lay an empty paragraph over the table before it: the cut
            // stays below what is placed.
            const double top = qMax(line.top, qMin(m_lastBottom, line.bottom));
            if (m_used && ((first && breakBefore) || line.bottom > limit() + 0.5))
                cut(top, top);
            first = false;
            place(line.pos, line.bottom, line.length > 0);
        });
    }

    // A table's rows: tops and bottoms of their text, the first text position.
    struct Row {
        double textTop = kInf, textBottom = -kInf;
        int pos = -1;
        int groupEnd = 0;      // rows joined to this one by row spans end before it
    };

    void table(QTextTable *t)
    {
        const int rows = t->rows(), cols = t->columns();
        if (rows == 0)
            return;
        std::vector<Row> row(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            if (m_progress)
                m_progress(t->cellAt(r, 0).firstPosition());
            row[r].groupEnd = qMax(r + 1, r > 0 ? row[r - 1].groupEnd : 0);
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                row[r].groupEnd = qMax(row[r].groupEnd, r + cell.rowSpan());
                const QTextBlock b = m_doc.findBlock(cell.firstPosition());
                forEachLine(m_l, b, [&](const Line &line) {
                    if (line.top < row[r].textTop) {
                        row[r].textTop = line.top;
                        row[r].pos = line.pos;
                    }
                });
                if (cell.rowSpan() == 1)
                    forEachLine(m_l, m_doc.findBlock(qMax(cell.firstPosition(), cell.lastPosition())),
                                [&](const Line &line) { row[r].textBottom = qMax(row[r].textBottom, line.bottom); });
            }
        }
        // Row bottoms come from cells of one row; a row spanned over takes its
        // neighbours' positions.
        for (int r = 0; r < rows; ++r) {
            if (row[r].textTop == kInf)
                row[r].textTop = r > 0 ? row[r - 1].textBottom : m_lastBottom;
            if (row[r].textBottom == -kInf)
                row[r].textBottom = row[r].textTop;
        }
        // The gap between a cell's text and its grid line (padding and half the
        // border), the narrowest between rows; the half border's share of it from
        // the format's lengths.
        const QTextTableFormat tf = t->format();
        const double pad = tf.cellPadding(), half = tf.border() / 2;
        double gap = kInf;
        for (int r = 1; r < rows; ++r)
            gap = qMin(gap, (row[r].textTop - row[r - 1].textBottom) / 2);
        if (gap == kInf || gap < 0)
            gap = (pad + half) * RichPages::kLayoutDpi / 96;
        // Bands end this far beyond a grid line: the whole line, no more.
        const double reach = pad + half > 0 ? gap * half / (pad + half) * 1.2 : 0;
        auto grid = [&](int r) { // the grid line above row r, or the table's foot
            return r == rows ? row[rows - 1].textBottom + gap : row[r].textTop - gap;
        };
        Closing closing = closingLine(t);
        const QTextBlock firstCell = m_doc.findBlock(t->cellAt(0, 0).firstPosition());
        const QTextTableCell lastCell = t->cellAt(0, cols - 1);
        const QTextBlock last = m_doc.findBlock(lastCell.firstPosition());
        closing.left = m_l->blockBoundingRect(firstCell).left() - gap;
        closing.right = last.layout() && last.layout()->lineCount() > 0
                            ? m_l->blockBoundingRect(last).left() + last.layout()->lineAt(0).width() + gap
                            : m_l->frameBoundingRect(t).right();

        // The sheet above the table, and where the table's band starts: at its
        // outer edge, so that a page it starts holds its whole top border. Qt may
        // lay a table over an empty paragraph before it.
        const double edge = qMin(grid(0) - reach, outerTop(firstCell, grid(0)));
        const double top = m_lastBottom <= grid(0) ? qMax(m_lastBottom, edge) : edge;
        const double before = qMin(m_lastBottom, top);
        const int headRows = qBound(0, tf.headerRowCount(), rows - 1);
        Band heading;
        if (headRows > 0) {
            heading = Band{top, grid(headRows) - reach};
            if (heading.height() > m_height / 2)
                heading = Band();
        }
        const bool breakBefore = tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        if (m_used && (breakBefore || grid(row[0].groupEnd) + reach > limit() + 0.5))
            cut(before, top);
        const bool usedBefore = m_used;
        const Page pageBefore = m_page;
        bool restarted = false;
        for (int r = 0; r < rows;) {
            const int end = row[r].groupEnd;
            if (grid(end) + reach <= limit() + 0.5) {
                place(row[r].pos, grid(end) + reach);
                r = end;
                continue;
            }
            const Band next = r >= headRows ? heading : Band();
            if (r <= headRows && usedBefore && !restarted && m_page.start == pageBefore.start
                && grid(end) - grid(0) + 2 * reach <= m_height) {
                // The heading would stay alone at the page's foot: the table starts anew.
                m_page = pageBefore;
                restarted = true;
                cut(before, top);
                r = 0;
                continue;
            }
            if (m_used && grid(end) - grid(r) + 2 * reach <= m_height - next.height()) {
                cut(grid(r) + reach, grid(r) - reach, next);
                continue;
            }
            split(t, r, end, grid(end) + reach, next, closing);
            r = end;
        }
        m_lastBottom = qMax(m_lastBottom, grid(rows) + reach);
    }

    // Rows from..end-1 (down to bottom), taller than a page, broken between text lines.
    void split(QTextTable *t, int from, int end, double bottom, const Band &heading, const Closing &closing)
    {
        std::vector<Line> lines;
        for (int r = from; r < end; ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    forEachCellLine(m_l, m_doc, cell, [&](const Line &l) { lines.push_back(l); });
            }
        std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.top < b.top; });
        if (!lines.empty())
            place(lines.front().pos, lines.front().bottom);
        while (bottom > limit() + 0.5) {
            // The lowest line top above the limit that no line crosses; with none,
            // a cut through at the limit.
            const double lim = limit();
            double at = lim, reach = -kInf; // reach: the lowest bottom of the lines before
            int pos = -1;
            for (const Line &l : lines) {
                if (l.top > lim)
                    break;
                if (l.top > m_page.body.top + 0.5 && l.top >= reach - 0.5) {
                    at = l.top;
                    pos = l.pos;
                }
                reach = qMax(reach, l.bottom);
            }
            m_page.bottom = closing;
            cut(at, at, heading);
            m_page.top = closing;
            place(pos, at);
        }
        m_lastBottom = qMax(m_lastBottom, bottom);
    }

    // Where Qt put the table whose first cell starts with first: under the block
    // before it, past that block's own line spacing (its space after is not
    // kept); the table's first grid line (grid) when that block lies over it.
    double outerTop(const QTextBlock &first, double grid) const
    {
        const QTextBlock before = first.previous();
        const QTextLayout *tl = before.layout();
        if (!before.isValid() || !tl || tl->lineCount() == 0)
            return grid;
        const QTextBlockFormat f = before.blockFormat();
        double bottom = m_l->blockBoundingRect(before).bottom();
        if (f.lineHeightType() == QTextBlockFormat::ProportionalHeight && f.lineHeight() > 100) {
            const QTextLine last = tl->lineAt(tl->lineCount() - 1);
            bottom += last.height() * (f.lineHeight() - 100) / 100;
        }
        return bottom <= grid ? bottom : grid;
    }

    // The pen of the line that closes a broken row: the table's border.
    static Closing closingLine(QTextTable *t)
    {
        Closing c;
        const QTextTableCellFormat f = t->cellAt(0, 0).format().toTableCellFormat();
        if (f.bottomBorderStyle() == QTextFrameFormat::BorderStyle_None)
            return c;
        const double w = f.hasProperty(RichProp::CellBorderWidth) ? f.doubleProperty(RichProp::CellBorderWidth)
                                                                  : t->format().doubleProperty(RichProp::TableBorderWidth);
        c.width = w * kPt;
        c.color = f.bottomBorderBrush().style() != Qt::NoBrush ? f.bottomBorderBrush().color()
                                                               : t->format().borderBrush().color();
        return c;
    }

    std::vector<Page> &m_pages;
    QTextDocument &m_doc;
    QAbstractTextDocumentLayout *m_l;
    const double m_height;
    Page m_page;
    bool m_used = false;       // the page holds something
    bool m_shows = false;      // ... that is more than empty paragraphs
    double m_lastBottom = 0;   // the sheet's lowest placed text
    const std::function<void(int)> &m_progress; // with the document position reached
};

RichPages::RichPages(RichDocument &doc, double dpi, const Progress &progress)
    : m_device(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)), m_layout(doc.qt()->clone()), m_dpi(dpi),
      m_page(doc.pageSetup())
{
    // Laid out for a device of a fixed fine resolution with unhinted metrics: the
    // layout's lengths are the document's own, scaled by Qt to that device.
    const int dpm = qRound(kLayoutDpi / 0.0254);
    m_device->setDotsPerMeterX(dpm);
    m_device->setDotsPerMeterY(dpm);
    m_layout->setDocumentMargin(0);
    m_layout->setUseDesignMetrics(true);
    m_layout->documentLayout()->setPaintDevice(m_device.get());
    RichPictureDrawing::install(m_layout.get());
    const QRectF text = textArea(m_page, kLayoutDpi);
    m_layout->setTextWidth(text.width()); // one long sheet
    // Laid out, then cut into pages: each half of the work.
    const qint64 length = m_layout->characterCount();
    std::function<void(int)> step;
    if (progress) {
        // Qt lays the text out a thousand characters at a time up to the block asked for.
        QAbstractTextDocumentLayout *l = m_layout->documentLayout();
        for (QTextBlock b = m_layout->begin(), next = b; b.isValid(); b = b.next())
            if (b.position() >= next.position()) {
                l->blockBoundingRect(b);
                progress(b.position(), 2 * length);
                next = m_layout->findBlock(b.position() + kLayoutStep);
                if (!next.isValid())
                    break;
            }
        step = [&](int pos) { progress(length + pos, 2 * length); };
    }
    m_layout->documentLayout()->documentSize(); // lays it all out
    m_bordered = borderedBlocks(m_layout.get());
    Paginator(*this, text.height(), step).run();
    findCutBlocks();
    if (progress)
        progress(2 * length, 2 * length);
}

// Every block that a page's top or foot cuts, at that page; but a list item at
// the page that holds its first line, where Qt draws its number.
void RichPages::findCutBlocks()
{
    std::vector<double> tops, bottoms;
    for (const Page &page : m_pages) {
        tops.push_back(page.body.top);
        bottoms.push_back(page.body.bottom);
    }
    QAbstractTextDocumentLayout *l = m_layout->documentLayout();
    for (QTextBlock b = m_layout->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *tl = b.layout();
        if (!tl || tl->lineCount() == 0)
            continue;
        const double origin = l->blockBoundingRect(b).top() - tl->boundingRect().top();
        const QTextLine first = tl->lineAt(0), last = tl->lineAt(tl->lineCount() - 1);
        const double top = origin + first.y() + 0.5, bottom = origin + last.y() + last.height() - 0.5;
        const double firstFoot = origin + first.y() + first.height();
        if (top >= bottom)
            continue;
        std::vector<size_t> cut;
        for (const std::vector<double> *edges : {&tops, &bottoms})
            for (auto it = std::upper_bound(edges->begin(), edges->end(), top);
                 it != edges->end() && *it < bottom; ++it)
                cut.push_back(size_t(it - edges->begin()));
        std::sort(cut.begin(), cut.end());
        cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
        for (size_t n : cut)
            if (!b.textList() || firstFoot <= tops[n] + 0.5 || firstFoot > bottoms[n] + 0.5)
                m_pages[n].cut.push_back(b);
    }
}

RichPages::~RichPages() = default;

int RichPages::pageCount() const { return int(m_pages.size()); }

QSizeF RichPages::paperSize(double dpi) const { return sheetSize(m_page, dpi); }

QRectF RichPages::printableRect(double dpi) const { return textArea(m_page, dpi); }

int RichPages::pageStart(int n) const { return n >= 1 && n <= pageCount() ? m_pages[size_t(n - 1)].start : -1; }

namespace {

// The lines of a block that end within the band (top, bottom], drawn as Qt draws
// them, block background included.
void drawLines(QPainter *p, QAbstractTextDocumentLayout *l, const QTextBlock &b, double top, double bottom)
{
    const QTextLayout *tl = b.layout();
    const QRectF box = l->blockBoundingRect(b);
    const QPointF origin = box.topLeft() - tl->boundingRect().topLeft();
    const QBrush back = b.blockFormat().background();
    if (back.style() != Qt::NoBrush)
        p->fillRect(box, back);
    p->save();
    p->setPen(Qt::black);
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const double foot = origin.y() + line.y() + line.height();
        if (foot > top + 0.5 && foot <= bottom + 0.5)
            line.draw(p, origin);
    }
    p->restore();
}

} // namespace

void RichPages::drawBand(QPainter *p, const Band &band, double y, const std::vector<QTextBlock> &cut) const
{
    p->save();
    p->translate(0, y - band.top);
    const double w = textArea(m_page, kLayoutDpi).width();
    const QRectF clip(-w, band.top, 3 * w, band.height());
    p->setClipRect(clip, Qt::IntersectClip);
    // Lines that only touch the band's edges belong to the pages beside it: not
    // drawn, so that no text of them reaches a PDF either.
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip.adjusted(0, 0.5, 0, -0.5);
    ctx.palette.setColor(QPalette::Text, Qt::black);
    // Of a paragraph cut by the band's edges Qt also draws lines of the pages
    // beside, out of sight but into a PDF: such paragraphs are drawn here, each
    // line on the page where it ends.
    for (QTextBlock b : cut)
        b.setVisible(false);
    m_layout->documentLayout()->draw(p, ctx);
    for (QTextBlock b : cut) {
        b.setVisible(true);
        drawLines(p, m_layout->documentLayout(), b, band.top, band.bottom);
    }
    drawParagraphBorders(p, m_layout.get(), m_bordered, clip);
    p->restore();
}

void RichPages::drawPage(QPainter *p, int n, const QRectF &target) const
{
    if (n < 1 || n > pageCount() || target.isEmpty())
        return;
    const Page &page = m_pages[size_t(n - 1)];
    const QSizeF paper = sheetSize(m_page, kLayoutDpi);
    const QRectF text = textArea(m_page, kLayoutDpi);
    p->save();
    p->translate(target.topLeft());
    p->scale(target.width() / paper.width(), target.height() / paper.height());
    p->fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    p->translate(text.topLeft());
    p->setClipRect(QRectF(0, 0, text.width(), text.height()));
    const double head = page.heading.height();
    if (head > 0)
        drawBand(p, page.heading, 0, {});
    drawBand(p, page.body, head, page.cut);
    auto close = [&](const Closing &c, double y) {
        if (c.width <= 0)
            return;
        p->setPen(QPen(c.color, c.width, Qt::SolidLine, Qt::FlatCap));
        p->drawLine(QPointF(c.left, y), QPointF(c.right, y));
    };
    close(page.top, head + page.top.width / 2);
    close(page.bottom, head + page.body.height() - page.bottom.width / 2);
    p->restore();
}
