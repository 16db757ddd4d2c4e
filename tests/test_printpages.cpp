// Pages printed to PDF: table rows whole on a page, heading rows on top of every
// page, borders closed at the page edges, page breaks; read back with pdftotext
// and pdftoppm.
#include "RichText/RichPages.h"
#include "testutil.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct Word {
    int page;
    double top;
    QString text;
};

struct Printed {
    int pages = 0;
    std::vector<Word> words;
    std::vector<QImage> images; // each page at 96 dpi
};

// The document drawn page by page into a PDF, read back.
Printed print(RichDocument &d, QTemporaryDir &dir)
{
    Printed out;
    const QString pdfFile = dir.filePath(QStringLiteral("out.pdf"));
    testutil::printToPdf(d, pdfFile);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfFile, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\" xMax=\"[^\"]*\" yMax=\"[^\"]*\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page")))
            ++out.pages;
        else
            out.words.push_back({out.pages, m.captured(1).toDouble(), m.captured(2)});
    }
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdfFile,
                                           dir.filePath(QStringLiteral("page"))});
    ppm.waitForFinished(60000);
    for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        out.images.push_back(QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32));
    return out;
}

bool dark(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }

// x of the left and right borders of the page's table: the outermost columns with
// a dark run of at least minLength pixels.
std::pair<int, int> tableSides(const QImage &img, int minLength)
{
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x) {
        int run = 0, best = 0;
        for (int y = 0; y < img.height(); ++y) {
            run = dark(img, x, y) ? run + 1 : 0;
            best = qMax(best, run);
        }
        if (best >= minLength) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    return {left, right};
}

// A horizontal line from left to right within two pixel rows of y.
bool lineAcross(const QImage &img, int y, int left, int right)
{
    for (int yy = qMax(0, y - 2); yy <= qMin(img.height() - 1, y + 2); ++yy) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += dark(img, x, yy);
        if (n >= (right - left + 1) * 97 / 100)
            return true;
    }
    return false;
}

// The table's left border ends at a line across the table, at its top and its foot.
// A last page may hold the heading and one row only.
void expectClosedTable(const QImage &img, int page)
{
    const auto [left, right] = tableSides(img, 30);
    ASSERT_GT(right - left, 200) << "page " << page;
    // The longest run of the left border.
    int top = -1, bottom = -1;
    for (int y = 0, start = -1; y < img.height(); ++y) {
        if (!dark(img, left, y)) {
            start = -1;
            continue;
        }
        if (start < 0)
            start = y;
        if (y - start > bottom - top) {
            top = start;
            bottom = y;
        }
    }
    EXPECT_TRUE(lineAcross(img, top, left, right)) << "page " << page << " top " << top << " x " << left << "-" << right;
    EXPECT_TRUE(lineAcross(img, bottom, left, right)) << "page " << page << " bottom " << bottom << " x " << left << "-" << right;
}

// A table of four columns with a heading row, bordered, as wide as the text.
RichTable headedTable(RichDocument &d, int rows)
{
    RichTable t = d.root().addTable(rows + 1, 4);
    RichTableProps tp;
    tp.borderWidth = 1;
    t.setProps(tp);
    const double widths[] = {40, 280, 50, 70};
    const char *heads[] = {"№", "Тема урока", "Часы", "Дата"};
    for (int c = 0; c < 4; ++c) {
        RichCellProps cp;
        cp.bestWidth = widths[c];
        t.setCellProps(0, c, cp);
        t.cell(0, c).setText(0, QString::fromUtf8(heads[c]));
    }
    t.setHeadingRows(1);
    return t;
}

// Every page has the heading row, whose word "Тема" is there once; every page
// after the first starts with it.
void expectHeadingOnEveryPage(const Printed &p)
{
    for (int page = 1; page <= p.pages; ++page) {
        double first = 1e9, heading = -1;
        int count = 0;
        for (const Word &w : p.words)
            if (w.page == page) {
                first = qMin(first, w.top);
                if (w.text == QStringLiteral("Тема")) {
                    heading = w.top;
                    ++count;
                }
            }
        EXPECT_EQ(count, 1) << "page " << page;
        if (page > 1)
            EXPECT_NEAR(heading, first, 1) << "page " << page;
    }
}

TEST(PrintedPages, CalendarPlanRowsStayWholeUnderTheirHeading)
{
    RichDocument d;
    d.root().addText(QStringLiteral("Календарно-тематический план"), 0, 0);
    const int lessons = 70;
    RichTable t = headedTable(d, lessons);
    for (int i = 1; i <= lessons; ++i) {
        QStringList words;
        for (int k = 1; k <= 4 + (i % 5) * 9; ++k)
            words << QStringLiteral("r%1w%2").arg(i).arg(k);
        t.cell(i, 0).setText(0, QString::number(i));
        t.cell(i, 1).setText(0, words.join(QLatin1Char(' ')));
        t.cell(i, 2).setText(0, QStringLiteral("1"));
        t.cell(i, 3).setText(0, QStringLiteral("d%1").arg(i));
    }
    QTemporaryDir dir;
    const Printed p = print(d, dir);
    ASSERT_GE(p.pages, 3); // two page breaks or more
    ASSERT_EQ(int(p.images.size()), p.pages);
    // Each lesson's words once, all on one page.
    std::map<int, std::set<int>> pagesOf;
    std::map<int, int> seen;
    static const QRegularExpression lessonWord(QStringLiteral("^(?:r(\\d+)w\\d+|d(\\d+))$"));
    for (const Word &w : p.words) {
        const QRegularExpressionMatch m = lessonWord.match(w.text);
        if (!m.hasMatch())
            continue;
        const int i = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
        pagesOf[i].insert(w.page);
        ++seen[i];
    }
    for (int i = 1; i <= lessons; ++i) {
        EXPECT_EQ(pagesOf[i].size(), 1u) << "lesson " << i;
        EXPECT_EQ(seen[i], 4 + (i % 5) * 9 + 1) << "lesson " << i;
    }
    expectHeadingOnEveryPage(p);
    for (int page = 1; page <= p.pages; ++page)
        expectClosedTable(p.images[size_t(page - 1)], page);
}

// A row taller than a page breaks between its lines, closed by a line on both
// pages; no line is lost or printed twice.
TEST(PrintedPages, RowTallerThanAPageBreaksBetweenLines)
{
    RichDocument d;
    RichTable t = headedTable(d, 2);
    RichData tall = t.cell(1, 1);
    const int lines = 130;
    for (int k = 0; k < lines; ++k)
        tall.addText(QStringLiteral("t%1").arg(k), 0, 0);
    t.cell(2, 1).setText(0, QStringLiteral("после"));
    QTemporaryDir dir;
    const Printed p = print(d, dir);
    ASSERT_GE(p.pages, 3);
    std::map<QString, int> count;
    for (const Word &w : p.words)
        ++count[w.text];
    for (int k = 0; k < lines; ++k)
        EXPECT_EQ(count[QStringLiteral("t%1").arg(k)], 1) << k;
    EXPECT_EQ(count[QStringLiteral("после")], 1);
    expectHeadingOnEveryPage(p);
    for (int page = 1; page <= p.pages; ++page)
        expectClosedTable(p.images[size_t(page - 1)], page);
}

// The ink of the table's top line on a page: the darkness of the pixel rows at
// the top of its left border, averaged across the table.
double topLineInk(const RichPages &pages, int page)
{
    const double scale = 2;
    QImage img((pages.paperSize() * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    pages.drawPage(&p, page, QRectF(QPointF(0, 0), pages.paperSize() * scale));
    p.end();
    const auto [left, right] = tableSides(img, 200);
    if (right - left < 20)
        return -1;
    // The top of the left border's longest run.
    int top = -1, best = 0;
    for (int y = 0, start = -1; y < img.height(); ++y) {
        start = dark(img, left, y) ? (start < 0 ? y : start) : -1;
        if (start >= 0 && y - start >= best) {
            best = y - start;
            top = start;
        }
    }
    // The rows of the line across: from where the border starts, while they are dark.
    auto rowInk = [&](int y) {
        double row = 0;
        for (int x = left + 4; x <= right - 4; ++x)
            row += 255 - qGray(img.pixel(x, y));
        return row / (right - left - 7);
    };
    double ink = 0;
    for (int y = qMax(0, top - 3); y < img.height() && (y < top || rowInk(y) > 40); ++y)
        ink += rowInk(y);
    return ink;
}

// A table that starts a page keeps its whole top border: the line at its top is
// as strong as where the table starts within a page (antialiased, its ink does
// not depend on where it falls between pixels), on the page it starts and under
// the heading row repeated on the next one.
TEST(PrintedPages, TableAtAPageTopKeepsItsTopBorder)
{
    struct Case {
        const char *name;
        int spacing;    // of the paragraphs before the table
        double before;  // space before the second: leaves no room for the table
        bool pageBreak;
    };
    auto build = [](RichDocument &d, const Case &c, bool atTop) {
        RichParaStyle ps;
        ps.lineSpacing = c.spacing;
        RichParaStyle far = ps;
        far.spaceBefore = atTop ? c.before : 0;
        RichData root = d.root();
        root.addText(QStringLiteral("первый абзац"), 0, d.addParaStyle(ps));
        root.addText(QStringLiteral("второй абзац"), 0, d.addParaStyle(far));
        const int rows = 60;
        RichTable t = root.addTable(rows, 2);
        RichTableProps tp;
        tp.borderWidth = 1;
        t.setProps(tp);
        t.setHeadingRows(1);
        for (int r = 0; r < rows; ++r)
            t.cell(r, 1).setText(0, QStringLiteral("строка %1").arg(r));
        root.setPageBreak(root.count() - 1, atTop && c.pageBreak);
    };
    for (const Case &c : std::vector<Case>{{"page break", 100, 0, true},
                                           {"page break after spaced lines", 150, 0, true},
                                           {"pushed over", 100, 690, false}}) {
        SCOPED_TRACE(c.name);
        RichDocument within, atTop;
        build(within, c, false);
        build(atTop, c, true);
        const RichPages reference(within, 96), pages(atTop, 96);
        const double ink = topLineInk(reference, 1);
        ASSERT_GT(ink, 100);
        ASSERT_GE(pages.pageCount(), 3);
        for (int n = 2; n <= 3; ++n)
            EXPECT_NEAR(topLineInk(pages, n), ink, ink * 0.015) << "page " << n;
    }
}

// Page breaks before a paragraph or a table start a page; one before the first
// paragraph gives no empty page.
TEST(PrintedPages, PageBreaks)
{
    struct Case {
        const char *name;
        int breakAt;    // item index with a page break
        bool table;     // the third item is a table
        int pages;
        const char *secondStart;
    };
    for (const Case &c : std::vector<Case>{{"first paragraph", 0, false, 1, nullptr},
                                           {"third paragraph", 2, false, 2, "p2"},
                                           {"table", 2, true, 2, "ячейка"}}) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        RichData root = d.root();
        for (int k = 0; k < 5; ++k) {
            if (k == 2 && c.table)
                root.addTable(1, 1).cell(0, 0).setText(0, QStringLiteral("ячейка"));
            else
                root.addText(QStringLiteral("p%1").arg(k), 0, 0);
        }
        root.setPageBreak(c.breakAt, true);
        const RichPages pages(d, 96);
        ASSERT_EQ(pages.pageCount(), c.pages);
        EXPECT_EQ(pages.pageStart(1), 0);
        if (c.secondStart) {
            QTextCursor at(d.qt());
            at.setPosition(pages.pageStart(2));
            at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            EXPECT_EQ(at.selectedText(), QString::fromUtf8(c.secondStart));
        }
    }
}

} // namespace
