// Tables as drawn, and pages laid out off-screen.
#include "RichText/RichPages.h"
#include "RichText/RtfReader.h"
#include "richtext_util.h"
#include "testutil.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// Page 1 drawn at 96 dpi.
QImage drawFirstPage(RichDocument &d)
{
    // The page is laid out at 96 dpi, so paperSize() is in pixels at that resolution; qCeil keeps
    // a fractional last row or column of the paper inside the image.
    RichPages pages(d, 96);
    const QSizeF paper = pages.paperSize();
    QImage img(qCeil(paper.width()), qCeil(paper.height()), QImage::Format_RGB32);
    // A white fill means only what drawPage paints can count as dark in lines().
    img.fill(Qt::white);
    QPainter p(&img);
    // Pages are numbered from 1, as pageStart() also numbers them.
    pages.drawPage(&p, 1, QRectF(QPointF(0, 0), paper));
    return img;
}

// Positions of lines at least minLength pixels long: x of vertical lines, or y of
// horizontal ones; neighbouring pixel rows or columns count as one line.
std::vector<int> lines(const QImage &img, Qt::Orientation o, int minLength)
{
    std::vector<int> at;
    // For vertical lines each column is scanned down its height; for horizontal ones each row is
    // scanned along its width.
    const int across = o == Qt::Vertical ? img.width() : img.height();
    const int along = o == Qt::Vertical ? img.height() : img.width();
    for (int i = 0; i < across; ++i) {
        int run = 0, best = 0;
        for (int j = 0; j < along; ++j) {
            const QRgb px = o == Qt::Vertical ? img.pixel(i, j) : img.pixel(j, i);
            // A pixel counts as ink when its grey is below 200. best keeps the longest unbroken
            // dark run, so a column with 20 dark pixels, a gap, then 5 more gives 20.
            run = qGray(px) < 200 ? run + 1 : 0;
            best = qMax(best, run);
        }
        // A position is kept only when it lies more than 2 past the last kept one. A line drawn at
        // x 100 and 101 gives 100 alone, but one spanning 100 to 103 also gives 103.
        if (best >= minLength && (at.empty() || i - at.back() > 2))
            at.push_back(i);
    }
    return at;
}

// An empty table of two 100 pt columns with borders twips wide.
void borderedTable(RichDocument &d, int twips)
{
    RichTable t = d.root().addTable(1, 2);
    RichTableProps tp;
    // Twips become points: 15 twips gives 0.75 pt, and 0 gives a width of zero.
    tp.borderWidth = twips / 20.0;
    t.setProps(tp);
    RichCellProps cp;
    cp.bestWidth = 100;
    for (int c = 0; c < 2; ++c)
        t.setCellProps(0, c, cp);
}

TEST(TableBorders, EveryBorderWiderThanZeroIsDrawn)
{
    // Expected positions at 96 dpi: the left edge 20 mm in, about 75.6 px rounded to 76, and each
    // 100 pt column 133 px wide, so lines at 76, 209 and 342.
    const int left = qRound(mmToPx(20, 96)), step = qRound(100 * 96 / 72.0);
    for (int twips : {0, 5, 10, 15}) {
        RichDocument d;
        borderedTable(d, twips);
        const QImage img = drawFirstPage(d);
        // Horizontal lines must span nearly both columns (262 px), so short marks and glyphs are
        // not counted.
        const std::vector<int> v = lines(img, Qt::Vertical, 15), h = lines(img, Qt::Horizontal, 2 * step - 4);
        if (twips == 0) {
            EXPECT_TRUE(v.empty() && h.empty()) << twips;
            continue;
        }
        // Three vertical lines: the outer edges and the line between the two columns, each within
        // 2 px of its place.
        ASSERT_EQ(v.size(), 3u) << twips;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v[k], left + k * step, 2) << twips << " line " << k;
        // The top and bottom of the single row.
        EXPECT_EQ(h.size(), 2u) << twips;
    }
}

// A table whose cells have no borders, as word processors write it, is drawn
// without any line; so is one built in the model with its borders switched off.
TEST(TableBorders, BorderlessTableHasNoGrid)
{
    RichDocument read;
    // Neither cell carries a border word, only its right edge in twips.
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\ansi\\trowd\\trgaph108\\trleft-108\\clvertalt\\cellx4569"
                                "\\clvertalt\\cellx9246\\pard\\intbl\\cell\\cell\\row\\pard\\par}",
                                read));
    RichDocument built;
    RichTable t = built.root().addTable(2, 2);
    RichCellProps none;
    // All four sides of each cell are switched off.
    std::fill(none.visibleBorders, none.visibleBorders + 4, false);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            t.setCellProps(r, c, none);
    for (RichDocument *d : {&read, &built}) {
        const QImage img = drawFirstPage(*d);
        // The lower lengths here, 8 and 40 px, catch even short pieces of a grid.
        EXPECT_TRUE(lines(img, Qt::Vertical, 8).empty());
        EXPECT_TRUE(lines(img, Qt::Horizontal, 40).empty());
    }
}

// Headings, text and a long thin-bordered table: several pages of text.
void longDocument(RichDocument &d)
{
    RichTextStyle big;
    big.size = 14;
    big.bold = true;
    const int head = d.addTextStyle(big);
    RichData r = d.root();
    for (int part = 0; part < 3; ++part) {
        // Each part starts with a heading in the bold 14 pt style, so every part begins on a text
        // that no other paragraph has.
        r.addText(QStringLiteral("Раздел %1").arg(part + 1), head, 0);
        for (int k = 0; k < 8; ++k)
            r.addText(QStringLiteral("Абзац %1.%2: ").arg(part + 1).arg(k + 1)
                          + QStringLiteral("текст, который занимает несколько строк на странице. ").repeated(6),
                      0, 0);
        // Forty rows per part make the table run over pages, so page breaks fall inside tables as
        // well as between paragraphs.
        RichTable t = r.addTable(40, 3);
        RichTableProps tp;
        tp.borderWidth = 0.5;
        // A negative width is a percent, so -100 makes the table as wide as the text.
        tp.width = -100;
        t.setProps(tp);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 3; ++c)
                t.cell(row, c).setText(0, QStringLiteral("Строка %1, графа %2").arg(row + 1).arg(c + 1));
    }
}

// The text of the line a document position starts.
QString lineAt(RichDocument &d, int pos)
{
    QTextCursor c(d.qt());
    c.setPosition(pos);
    // From the position to the end of its block; the first 20 characters are enough to tell the
    // labelled paragraphs and cells apart.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    return c.selectedText().left(20);
}

TEST(RichPages, PagesAreTheSameAtEveryResolution)
{
    RichDocument d;
    longDocument(d);
    RichPages screen(d, 96);
    const int count = screen.pageCount();
    ASSERT_GE(count, 4);
    QStringList starts;
    for (int n = 1; n <= count; ++n) {
        // pageStart gives -1 past the last page, so every real page must have a start of 0 or
        // more.
        ASSERT_GE(screen.pageStart(n), 0) << n;
        starts << lineAt(d, screen.pageStart(n));
    }
    EXPECT_EQ(starts.front(), QStringLiteral("Раздел 1"));
    // removeDuplicates returns how many entries it dropped; 0 means no two pages start on the same
    // text.
    EXPECT_EQ(starts.removeDuplicates(), 0);
    EXPECT_EQ(screen.pageStart(count + 1), -1);
    for (double dpi : {72.0, 300.0, 600.0}) {
        RichPages pages(d, dpi);
        EXPECT_EQ(pages.pageCount(), count) << dpi;
        EXPECT_NEAR(pages.paperSize().width(), mmToPx(210, dpi), 0.01);
        // qMin keeps starts from being indexed past its end when a resolution gives a different
        // page count, so the mismatch is reported instead.
        for (int n = 1; n <= qMin(count, pages.pageCount()); ++n)
            EXPECT_EQ(lineAt(d, pages.pageStart(n)), starts[n - 1]) << dpi << " page " << n;
    }
}

} // namespace

namespace {

// A table as wide as the text, as word processors write it, fits the page
// editor's line (no horizontal scroll bar) and the printed page shows all its
// vertical borders.
TEST(TableBorders, FullWidthTableFitsTheLine)
{
    struct Case {
        int paperW, marginL, marginR, border; // twips
    };
    for (const Case &c : std::vector<Case>{{11906, 1701, 850, 10}, {11906, 1701, 850, 30}, {11906, 1134, 567, 0},
                                           {16838, 1134, 1134, 10}, {16838, 1134, 1134, 30}, {11906, 1700, 850, 15}}) {
        // The text width in twips, for example 11906 - 1701 - 850 = 9355.
        const int text = c.paperW - c.marginL - c.marginR;
        QByteArray rtf = "{\\rtf1\\ansi\\paperw" + QByteArray::number(c.paperW) + "\\paperh"
                         + QByteArray::number(c.paperW == 11906 ? 16838 : 11906) + "\\margl" + QByteArray::number(c.marginL)
                         + "\\margr" + QByteArray::number(c.marginR) + "\\trowd";
        for (int k = 1; k <= 3; ++k) {
            for (const char *side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"})
                rtf += QByteArray(side) + (c.border ? "\\brdrs\\brdrw" + QByteArray::number(c.border) : QByteArray("\\brdrnone"));
            // Right edges are cumulative. With 9355 they are 2338, 4677 and exactly 9355, so the
            // last cell ends at the text width.
            rtf += "\\cellx" + QByteArray::number(k == 3 ? text : k * text / 4);
        }
        rtf += "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard\\par}";
        const std::string what = "paper " + std::to_string(c.paperW) + " border " + std::to_string(c.border);
        PageEditor e;
        ASSERT_TRUE(e.loadBytes(rtf)) << what;
        // Hands the editor the page set-up read from the RTF, so that its line width follows that
        // page.
        e.setPageSetup(e.doc().pageSetup());
        EXPECT_LE(e.document()->size().width(), e.printableWidthPx()) << what;
        const RichTable t = e.doc().root().table(0);
        ASSERT_TRUE(t.isValid()) << what;
        // The table must fill the line to within 6 px, not merely fit inside it.
        EXPECT_GE(e.document()->documentLayout()->frameBoundingRect(t.qtTable()).width(), e.printableWidthPx() - 6) << what;
        if (!c.border)
            continue;
        const QImage img = drawFirstPage(e.doc());
        const std::vector<int> v = lines(img, Qt::Vertical, 15);
        // Three cells give four vertical borders.
        ASSERT_EQ(v.size(), 4u) << what;
        const QRectF text96 = RichPages(e.doc(), 96).printableRect();
        EXPECT_GE(v.front(), qFloor(text96.left()) - 1) << what;
        // The outer borders lie inside the printable area at 96 dpi, with 1 px of slack on the
        // left.
        EXPECT_LE(v.back(), qCeil(text96.right())) << what;
    }
    // A table of relative widths fits whatever page the editor shows it on.
    PageEditor e;
    ASSERT_TRUE(e.loadBytes(testutil::readFile(testutil::dataPath("lo_relative.rtf"))));
    for (double margin : {10.0, 20.0, 30.0}) {
        RichPageSetup p;
        // Margins are in millimetres, so the line narrows as the margin grows.
        p.marginLeft = p.marginRight = margin;
        e.setPageSetup(p);
        EXPECT_LE(e.document()->size().width(), e.printableWidthPx()) << margin;
        const RichTable t = e.doc().root().table(1);
        EXPECT_GE(e.document()->documentLayout()->frameBoundingRect(t.qtTable()).width(), e.printableWidthPx() - 6) << margin;
    }
}

} // namespace

TEST(ParagraphBorders, SideLinesOfAParagraphAtTheMarginShowInTheEditor)
{
    PageEditor e;
    // "1111" sets all four sides of the paragraph's border.
    richtest::paraWithBorder(e.doc(), richtest::border(1.5, Qt::blue, "1111", 4), QStringLiteral("рамка"));
    // The widget is 40 px wider than the line, so any ink beyond the line would show in the grab.
    e.resize(e.printableWidthPx() + 40, 200);
    e.show();
    // Lets the shown widget paint before its viewport is grabbed.
    QApplication::processEvents();
    const QImage img = e.viewport()->grab().toImage();
    const int width = qRound(e.document()->textWidth());
    auto blueIn = [&](int x0, int x1) {
        for (int x = qMax(0, x0); x <= x1 && x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                // Only strongly blue pixels count, which leaves black text and grey anti-aliasing
                // out.
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(blueIn(0, 2));
    // The right side line must fall within the last three pixels of the text width.
    EXPECT_TRUE(blueIn(width - 3, width - 1));
    EXPECT_FALSE(blueIn(width + 1, img.width()));
}
